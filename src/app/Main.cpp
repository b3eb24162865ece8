#include "app/Main.h"

#include "app/common/CommandLine.h"
#include "app/common/Version.h"
#include "app/terminal/ExportModes.h"
#include "app/terminal/PrintMode.h"
#include "app/terminal/WatchMode.h"
#include "app/tray/TrayApp.h"
#include "platform/core/InheritedDescriptors.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ApplicationService.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace app {

namespace {

void write(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int runPrint(int argc, char** argv, const Options& options) {
    QCoreApplication application(argc, argv);
    // Scripts and bars read stdout and one clear line on stderr; the stores' own log lines stay
    // quiet, and so do Qt's (a settings file holding a value of a type Qt cannot load makes it
    // warn). QT_LOGGING_RULES still turns them back on.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    if (options.watch)
        return runWatchMode(options, platform::appSettings());
    const PrintResult result = runPrintMode(options, platform::appSettings());
    write(stdout, result.out);
    write(stderr, result.err);
    return result.exitCode;
}

// --changes and --history: the tray's files, read once.
int runExport(int argc, char** argv, const Options& options) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const PrintResult result =
        options.changes
            ? runChangesMode(options, platform::changeLogPath(), QDateTime::currentDateTimeUtc(),
                             QTimeZone::systemTimeZone())
            : runHistoryMode(options, platform::historyFilePath(), platform::changeLogPath(),
                             platform::catalogueCachePath(), QTimeZone::systemTimeZone());
    write(stdout, result.out);
    write(stderr, result.err);
    return result.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // When the click that started this process was made, near enough, for a running instance
    // to judge a hand-over by (see runTray()).
    const qint64 launchedAtMs = platform::ApplicationService::monotonicNowMs();
    QCoreApplication::setOrganizationName(QStringLiteral("Pricelark"));
    QCoreApplication::setApplicationName(QStringLiteral("Pricelark"));
    QCoreApplication::setApplicationVersion(appVersion());

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::ExitOk:
        write(stdout, parsed.message.toUtf8());
        return 0;
    case ParsedCommandLine::Outcome::ExitUsage:
        write(stderr, parsed.message.toUtf8());
        return 2;
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    // The tray and --watch run for the whole session: neither may keep a pipe of the bar or
    // launcher that started it open. The one-shot modes end within seconds and let go anyway.
    const bool oneShot = parsed.options.print || parsed.options.changes || parsed.options.history;
    if (!oneShot || parsed.options.watch)
        platform::closeInheritedDescriptors();
    if (parsed.options.print)
        return runPrint(argc, argv, parsed.options);
    if (parsed.options.changes || parsed.options.history)
        return runExport(argc, argv, parsed.options);
    return runTray(argc, argv, parsed.options, launchedAtMs);
}

} // namespace app
