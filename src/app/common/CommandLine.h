#pragma once

#include "catalogue/models/Workload.h"
#include "platform/core/Endpoints.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the print mode writes: its own text or JSON, or a status bar's protocol.
enum class OutputFormat { Text, Json, Waybar, I3blocks, Polybar, Genmon };

// "text", "json", "waybar", "i3blocks", "polybar", "genmon".
QString outputFormatName(OutputFormat format);
std::optional<OutputFormat> outputFormatNamed(const QString& name);
// Whether `format` is a status bar's: those always exit 0, since bars hide a failing module.
bool isBarFormat(OutputFormat format);

struct Options {
    // Open the popover once the tray app runs (a bar's click); a running instance is asked to
    // do what a click on its item does.
    bool open = false;
    bool print = false;
    OutputFormat format = OutputFormat::Text;
    bool watch = false; // keep printing a line whenever what the bar shows changes
    QString search;     // with print: the models matching it, the catalogue's too; empty: none
    // Print what the tray keeps, then exit, fetching nothing: the catalogue's change log
    // (--changes), or the price history (--history) of `historyId` (empty: every model).
    bool changes = false;
    bool history = false;
    QString historyId;
    std::optional<QString> since; // with changes: as given; read against the clock when used
    QString exportFormat; // with changes or history: "text" or "atom" (changes), "json", "csv"
    // With print: the workload this run prices for, whatever the settings say.
    std::optional<catalogue::Workload> workload;
    platform::Endpoints endpoints;
};

struct ParsedCommandLine {
    enum class Outcome { Run, ExitOk, ExitUsage };
    Outcome outcome = Outcome::Run;
    Options options;
    QString message; // usage, version or the reason the arguments were refused
};

// Parses the arguments (argv[0] first). Unknown options and malformed addresses are refused
// with a usage message (exit status 2).
ParsedCommandLine parseCommandLine(const QStringList& arguments);

} // namespace app
