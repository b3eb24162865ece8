// The one-shot print mode as a program of its own, linked against the terminal library alone.
// That it links at all shows the terminal modes use nothing of the tray's or the views';
// check-terminal-alone.sh then checks it loads no Qt Quick, QML or Widgets library, and runs it.
#include "app/common/CommandLine.h"
#include "app/terminal/PrintMode.h"
#include "platform/core/Settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // As the program's own print mode: one clear line on stderr, not the stores' log.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const app::ParsedCommandLine parsed = app::parseCommandLine(QCoreApplication::arguments());
    if (parsed.outcome != app::ParsedCommandLine::Outcome::Run || !parsed.options.print) {
        std::fputs("usage: terminal_alone --print [options]\n", stderr);
        return 2;
    }
    const app::PrintResult result = app::runPrintMode(parsed.options, platform::appSettings());
    std::fwrite(result.out.constData(), 1, size_t(result.out.size()), stdout);
    std::fwrite(result.err.constData(), 1, size_t(result.err.size()), stderr);
    return result.exitCode;
}
