#pragma once

#include "platform/Endpoints.h"

#include <QString>
#include <QStringList>

namespace app {

struct Options {
    bool print = false;
    bool json = false;
    QString search; // with print: the models matching it, the catalogue's too; empty: none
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
