#pragma once

#include "app/CommandLine.h"
#include "catalogue/AIModel.h"
#include "catalogue/Freshness.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What status bars show, and how each bar wants to be told. Catalogue strings reach three
// parsers here: waybar reads Pango markup, polybar reads %{…} tags, and i3blocks reads one
// property per line. None of them may take a model's name for anything but text.
namespace app {

// The label of a bar while there is no data at all.
inline const QString noDataLabel = QStringLiteral("✦ —");

// How many of the top models the tool tip lists.
inline constexpr qsizetype barTopRows = 5;

// One line of the tool tip's table.
struct BarRow {
    QString name;   // the short name: "GPT-5"
    QString price;  // the blended price as the label writes it: "$3", "varies", "free"
    QString prices; // input / output as the popover's row writes them: "$1.25 / $10.00"

    friend bool operator==(const BarRow&, const BarRow&) = default;
};

// What a bar shows: worked out from the stores, or as the running tray publishes it.
struct BarState {
    QString label; // the panel label as the tray shows it
    QString price; // the price at the end of the label; empty when the label shows none
    Freshness freshness = Freshness::Offline;
    QDateTime fetchedAt; // when the data on show was fetched; invalid with none
    QString error;       // why the last fetch failed; empty when it did not
    QList<BarRow> top;   // the top models by score, at most barTopRows

    friend bool operator==(const BarState&, const BarState&) = default;
};

BarState barState(const QString& label, const QList<AIModel>& models, Freshness freshness,
                  const QDateTime& fetchedAt, const QString& error);

// The price `label` ends with: that of the model it names, as the label writes it. Empty for
// a label without a price (the "name" and icon-only styles, or no model).
QString labelPrice(const QString& label, const QList<AIModel>& models);

// One update of a bar in `format`, ending with a newline (nothing for text and json, which the
// print mode writes itself):
//   waybar    one JSON object for a custom module with "return-type": "json": "text" (the
//             label), "tooltip" (the top models as a table, and how old the data is when it is
//             not live), "alt" and "class" (the freshness); text and tool tip are Pango markup
//   i3blocks  three lines: full text (the label), short text (its price) and a colour (empty
//             while the data is live)
//   polybar   the label, between %{F#…} and %{F-} while the data is not live
QByteArray barOutput(OutputFormat format, const BarState& state);

// What the watching mode prints in `format` on each change, one line with its newline: the
// label for text; {"label", "fresh", "fetchedAt", "error"} for json (the print mode's object
// without its lists); for i3blocks, whose persistent blocks take one line per update, the same
// properties as one JSON object (the block reads it with format=json); the bar output for the
// others.
QByteArray watchLine(OutputFormat format, const BarState& state);

// What decides whether the watching mode prints a new line in `format`: two states with the
// same key print the same news. It is the line leaving out when the data was fetched, so a line
// follows a change of the label, the freshness or the error, as far as the format shows them
// (the label alone for text; label and freshness for i3blocks and polybar; label, freshness
// and error for json; for waybar also the top models of its tool tip), and never a refresh
// that changed nothing else.
QByteArray watchChangeKey(OutputFormat format, const BarState& state);

// The colour of a bar's label: none while live, the palette's warn while stale, its faint while
// offline (dark variants: bars are usually dark). "#rrggbb", or empty.
QString barColour(Freshness freshness);

} // namespace app
