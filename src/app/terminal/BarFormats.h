#pragma once

#include "app/common/BarState.h"
#include "app/common/CommandLine.h"
#include "catalogue/models/Freshness.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What status bars show, and how each bar wants to be told. Catalogue strings reach three
// parsers here: waybar reads Pango markup, polybar reads %{…} tags, and i3blocks reads one
// property per line. None of them may take a model's name for anything but text.
namespace app {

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
