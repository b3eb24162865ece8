/*
 * Checks how the command line is read into an outcome (run, exit with success, exit with a usage
 * error), the options of a run and the message of an exit. Each test prepends the program's name
 * and calls parseCommandLine. Tests driven by data tables cover the tray and print modes, search,
 * the change and history exports, workloads and the addresses the program reaches. Refusals are
 * checked by their outcome and by text that the message has to contain.
 */
#include "app/common/CommandLine.h"
#include "support/TestEnv.h"

#include <QtTest>

using app::OutputFormat;
using app::ParsedCommandLine;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // The outcome column holds the enum cast to int, and parse casts parsed.outcome the same way
    // before comparing them.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("print");
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<bool>("watch");
        QTest::addColumn<bool>("open");
        const int run = int(ParsedCommandLine::Outcome::Run);
        const int ok = int(ParsedCommandLine::Outcome::ExitOk);
        const int usage = int(ParsedCommandLine::Outcome::ExitUsage);
        // Splitting with SkipEmptyParts makes args("") an empty list, so the tray row passes only
        // the program's name.
        const auto args = [](const char* line) {
            return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        const OutputFormat text = OutputFormat::Text;
        // No options at all is a run of the tray, with every flag off and the text format.
        QTest::newRow("tray") << args("") << run << false << text << false << false;
        QTest::newRow("print") << args("--print") << run << true << text << false << false;
        QTest::newRow("print json")
            << args("--print --json") << run << true << OutputFormat::Json << false << false;
        QTest::newRow("json format")
            << args("--print --format json") << run << true << OutputFormat::Json << false << false;
        // --json and --format json name the same format and are accepted together, while --json
        // with --format polybar below is refused.
        QTest::newRow("json both ways") << args("--print --json --format json") << run << true
                                        << OutputFormat::Json << false << false;
        QTest::newRow("waybar") << args("--print --format waybar") << run << true
                                << OutputFormat::Waybar << false << false;
        QTest::newRow("i3blocks, watching") << args("--print --watch --format i3blocks") << run
                                            << true << OutputFormat::I3blocks << true << false;
        // The --format=name form reads like --format name, and the order of the options does not
        // matter.
        QTest::newRow("polybar, watching") << args("--format=polybar --print --watch") << run
                                           << true << OutputFormat::Polybar << true << false;
        QTest::newRow("text, watching")
            << args("--print --watch") << run << true << text << true << false;
        // --json, --format and --watch without --print are all usage errors.
        QTest::newRow("json alone") << args("--json") << usage << false << text << false << false;
        QTest::newRow("format alone")
            << args("--format waybar") << usage << false << text << false << false;
        QTest::newRow("watch alone") << args("--watch") << usage << false << text << false << false;
        QTest::newRow("unknown format")
            << args("--print --format lemonbar") << usage << false << text << false << false;
        // An option that needs a value is refused when the value is missing, as --catalogue-url is
        // further down.
        QTest::newRow("format without a name")
            << args("--print --format") << usage << false << text << false << false;
        QTest::newRow("json and another format")
            << args("--print --json --format polybar") << usage << false << text << false << false;
        QTest::newRow("unknown option")
            << args("--frobnicate") << usage << false << text << false << false;
        QTest::newRow("stray argument")
            << args("extra") << usage << false << text << false << false;
        QTest::newRow("missing value")
            << args("--catalogue-url") << usage << false << text << false << false;
        QTest::newRow("open") << args("--open") << run << false << text << false << true;
        // --open goes with an address option but not with --print, whether or not a bar format is
        // asked for.
        QTest::newRow("open with an address") << args("--catalogue-url ./models.json --open") << run
                                              << false << text << false << true;
        QTest::newRow("open and print")
            << args("--open --print") << usage << false << text << false << false;
        QTest::newRow("open, printing for a bar")
            << args("--print --format genmon --open") << usage << false << text << false << false;
        // --help and --version end the program with success and a message rather than running.
        QTest::newRow("help") << args("--help") << ok << false << text << false << false;
        QTest::newRow("version") << args("--version") << ok << false << text << false << false;
    }

    void parse() {
        QFETCH(QStringList, args);
        QFETCH(int, outcome);
        QFETCH(bool, print);
        QFETCH(OutputFormat, format);
        QFETCH(bool, watch);
        QFETCH(bool, open);
        // parseCommandLine takes the whole argument list, program name first, so the rows leave it
        // out and it is added here.
        args.prepend(QStringLiteral("pricelark"));
        const ParsedCommandLine parsed = app::parseCommandLine(args);
        QCOMPARE(int(parsed.outcome), outcome);
        // Options are checked only for a run; for an exit the message must be non-empty and show
        // the program's name in place of the "<executable_name>" placeholder.
        if (parsed.outcome == ParsedCommandLine::Outcome::Run) {
            QCOMPARE(parsed.options.print, print);
            QCOMPARE(parsed.options.format, format);
            QCOMPARE(parsed.options.watch, watch);
            QCOMPARE(parsed.options.open, open);
        } else {
            QVERIFY(!parsed.message.isEmpty());
            QVERIFY(!parsed.message.contains(QLatin1String("<executable_name>")));
        }
    }

    // --version says the project's version, not a copy of it written somewhere else.
    void versionIsTheProjects() {
        // The short form -v, which answers with exactly the name, a space, the version macro and a
        // newline.
        const ParsedCommandLine parsed =
            app::parseCommandLine({QStringLiteral("pricelark"), QStringLiteral("-v")});
        QCOMPARE(parsed.message, QStringLiteral("pricelark " PRICELARK_PROJECT_VERSION "\n"));
    }

    // Every format has a name that reads back as itself, and only the bars' formats are bars'.
    void formatNames() {
        // Names are gathered in the enum's order, so names.size() counts the formats seen so far.
        QStringList names;
        for (const OutputFormat format :
             {OutputFormat::Text, OutputFormat::Json, OutputFormat::Waybar, OutputFormat::I3blocks,
              OutputFormat::Polybar}) {
            names << app::outputFormatName(format);
            QCOMPARE(app::outputFormatNamed(names.last()), format);
            // After Text and Json the size is 1 and 2, so isBarFormat must be false; from Waybar
            // on it is 3 or more and must be true.
            QCOMPARE(app::isBarFormat(format), names.size() > 2);
        }
        // Pins the spelling of every name, which the round trip above alone would not catch.
        QCOMPARE(names.join(QLatin1Char(' ')), QStringLiteral("text json waybar i3blocks polybar"));
    }

    // The text is kept as typed (the search trims and folds case itself); it needs --print and
    // something to look for.
    void searchOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("search"); // empty: refused
        QTest::newRow("print") << QStringList{QStringLiteral("--print"), QStringLiteral("--search"),
                                              QStringLiteral("deepseek")}
                               << QStringLiteral("deepseek");
        // The --search=text form keeps the trailing blank, since trimming is the search's own job.
        QTest::newRow("json, blanks kept")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--json"),
                           QStringLiteral("--search=Claude Opus ")}
            << QStringLiteral("Claude Opus ");
        QTest::newRow("without print")
            << QStringList{QStringLiteral("--search"), QStringLiteral("deepseek")} << QString();
        // Text made only of blanks counts as nothing to look for and is refused.
        QTest::newRow("only blanks")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--search"),
                           QStringLiteral(" \t")}
            << QString();
        QTest::newRow("no text") << QStringList{QStringLiteral("--print"),
                                                QStringLiteral("--search")}
                                 << QString();
        // A search is refused with a bar format and with --watch, even though --print is given.
        QTest::newRow("with a bar format")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--format=waybar"),
                           QStringLiteral("--search"), QStringLiteral("deepseek")}
            << QString();
        QTest::newRow("with watch")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--watch"),
                           QStringLiteral("--search"), QStringLiteral("deepseek")}
            << QString();
    }

    void searchOption() {
        QFETCH(QStringList, args);
        QFETCH(QString, search);
        args.prepend(QStringLiteral("pricelark"));
        const ParsedCommandLine parsed = app::parseCommandLine(args);
        // An empty expected search means refused: the outcome must be a usage error and the
        // message must carry the usage text.
        if (search.isEmpty()) {
            QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::ExitUsage));
            QVERIFY(parsed.message.contains(QLatin1String("Usage:")));
            return;
        }
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        QCOMPARE(parsed.options.search, search);
    }

    // --changes and --history read what the tray keeps: each with its own formats and
    // defaults, --since with --changes and a model id with --history only, and neither with
    // another mode. The period itself is read against the clock when the log is.
    void exportOptions_data() {
        QTest::addColumn<QString>("line");
        // With no model id the expected text has two spaces in a row, and "-" stands for no
        // --since.
        QTest::addColumn<QString>("expected"); // "changes|history format id since", or "usage"
        // Defaults differ by mode: --changes alone exports text, --history alone exports CSV.
        QTest::newRow("changes") << "--changes"
                                 << "changes text  -";
        QTest::newRow("changes as atom, for a week") << "--changes --format atom --since 7d"
                                                     << "changes atom  7d";
        QTest::newRow("changes since a day, as CSV") << "--since=2026-11-01 --changes --format csv"
                                                     << "changes csv  2026-11-01";
        // A period that cannot be read is still accepted here and kept as typed; only the reading
        // of the log rejects it.
        QTest::newRow("changes since a bad period") << "--changes --since 7x"
                                                    << "changes text  7x";
        QTest::newRow("history") << "--history"
                                 << "history csv  -";
        QTest::newRow("history of a model, as JSON") << "--history openai/gpt-5 --format json"
                                                     << "history json openai/gpt-5 -";
        // Formats are checked per mode: a bar's format is refused for the changes, text and atom
        // for the history.
        QTest::newRow("changes in a bar's format") << "--changes --format waybar"
                                                   << "usage";
        QTest::newRow("history as text") << "--history --format text"
                                         << "usage";
        QTest::newRow("history as atom") << "--history --format atom"
                                         << "usage";
        QTest::newRow("two models") << "--history a/b c/d"
                                    << "usage";
        QTest::newRow("a model for the changes") << "--changes a/b"
                                                 << "usage";
        QTest::newRow("since alone") << "--since 7d"
                                     << "usage";
        QTest::newRow("since for the history") << "--history --since 7d"
                                               << "usage";
        QTest::newRow("json for the changes") << "--changes --json"
                                              << "usage";
        QTest::newRow("watching the changes") << "--changes --watch"
                                              << "usage";
        QTest::newRow("changes and print") << "--changes --print"
                                           << "usage";
        QTest::newRow("changes and history") << "--changes --history"
                                             << "usage";
        QTest::newRow("history and open") << "--open --history"
                                          << "usage";
    }

    void exportOptions() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Plain splitting on single spaces is enough, as no row holds two spaces in a row.
        const ParsedCommandLine parsed = app::parseCommandLine(
            QStringList{QStringLiteral("pricelark")} + line.split(QLatin1Char(' ')));
        if (expected == QLatin1String("usage")) {
            QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::ExitUsage));
            QVERIFY(parsed.message.contains(QLatin1String("Usage:")));
            return;
        }
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        const app::Options& o = parsed.options;
        // An export run is its own mode, so print and open stay off.
        QVERIFY(!o.print && !o.open);
        QCOMPARE(QStringList({o.changes ? QStringLiteral("changes") : QStringLiteral("history"),
                              o.exportFormat, o.historyId, o.since.value_or(QStringLiteral("-"))})
                     .join(QLatin1Char(' ')),
                 expected);
        // Exactly one of changes and history is set in an accepted export run.
        QCOMPARE(o.changes, !o.history);
    }

    // A workload for one run needs --print, reads as catalogue::parseWorkload reads it, and
    // text that does not read is refused with a message naming the part at fault.
    void workloadOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("workload"); // as workloadText writes it; empty: refused
        QTest::addColumn<QString>("why");      // the first line of a refusal contains it
        const QString print = QStringLiteral("--print");
        // Builds --print --workload followed by the text, so each row gives only the workload
        // text.
        const auto with = [&](const char* text) {
            return QStringList{print, QStringLiteral("--workload"), QString::fromUtf8(text)};
        };
        QTest::newRow("print") << with("in=50k,out=2k,cached=80")
                               << QStringLiteral("in=50k,out=2k,cached=80") << QString();
        // Shows how a workload is written back: the key's case is folded, blanks are dropped, a
        // missing cached share is written as 0, the percent sign goes and the ttl stays.
        QTest::newRow("json, written share")
            << QStringList{print, QStringLiteral("--json"),
                           QStringLiteral("--workload=IN=1.5M, out=500, write=10%, ttl=1h")}
            << QStringLiteral("in=1.5M,out=500,cached=0,write=10,ttl=1h") << QString();
        // The refusal quotes the key=value pair that did not read, prefixed with the option's
        // name.
        QTest::newRow("bad count")
            << with("in=50k,out=2x") << QString() << QStringLiteral("--workload: \"out=2x\"");
        QTest::newRow("unknown key")
            << with("in=50k,temp=3") << QString() << QStringLiteral("unknown key \"temp\"");
        // A cached share of 90 plus a written share of 20 makes 110 per cent, more than the whole
        // input.
        QTest::newRow("shares above the input") << with("cached=90,write=20,ttl=5m") << QString()
                                                << QStringLiteral("more than the whole input");
        QTest::newRow("empty") << with("") << QString() << QStringLiteral("is empty");
        QTest::newRow("without print")
            << QStringList{QStringLiteral("--workload"), QStringLiteral("in=1k")} << QString()
            << QStringLiteral("--workload goes with --print");
        // The parentheses append --watch to the argument list; without them the operator would put
        // it in the next column, the expected workload.
        QTest::newRow("with watch")
            << (with("in=1k") << QStringLiteral("--watch")) << QString()
            << QStringLiteral("--watch follows the workload saved in Preferences");
    }

    void workloadOption() {
        QFETCH(QStringList, args);
        QFETCH(QString, workload);
        QFETCH(QString, why);
        args.prepend(QStringLiteral("pricelark"));
        const ParsedCommandLine parsed = app::parseCommandLine(args);
        if (workload.isEmpty()) {
            QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::ExitUsage));
            // Only the refusal's first line is checked; QVERIFY2 prints it when it lacks the
            // expected reason.
            const QString first = parsed.message.section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(first.contains(why), qPrintable(first));
            return;
        }
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        QVERIFY(parsed.options.workload);
        QCOMPARE(catalogue::workloadText(*parsed.options.workload), workload);
    }

    // Address options override the defaults one by one; the second parse shows the defaults with
    // none given.
    void addresses() {
        const ParsedCommandLine parsed = app::parseCommandLine(
            {QStringLiteral("pricelark"), QStringLiteral("--catalogue-url"),
             QStringLiteral("http://127.0.0.1:9/api/v1/models"), QStringLiteral("--config-url"),
             QStringLiteral("/tmp/config.json"), QStringLiteral("--site-root"),
             QStringLiteral("https://mirror.example")});
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        QCOMPARE(parsed.options.endpoints.catalogue,
                 QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/models")));
        // A plain path given to --config-url becomes a local file URL.
        QCOMPARE(parsed.options.endpoints.config,
                 QUrl::fromLocalFile(QStringLiteral("/tmp/config.json")));
        // The site root comes back with a trailing slash added.
        QCOMPARE(parsed.options.endpoints.siteRoot, QStringLiteral("https://mirror.example/"));

        const ParsedCommandLine defaults = app::parseCommandLine({QStringLiteral("pricelark")});
        QCOMPARE(defaults.options.endpoints.catalogue.path(), QStringLiteral("/api/v1/models"));
        QCOMPARE(defaults.options.endpoints.config.path(), QStringLiteral("/config.json"));
        QCOMPARE(defaults.options.endpoints.siteRoot, QStringLiteral("https://openrouter.ai/"));
    }

    // An https address is taken, and plain http only to the loopback host; a file URL or a
    // relative path is refused.
    void apiAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("api"); // empty: refused
        QTest::newRow("https") << QStringLiteral("https://api.mirror.example/api/v1")
                               << QStringLiteral("https://api.mirror.example/api/v1");
        QTest::newRow("http on this machine") << QStringLiteral("http://127.0.0.1:9/api/v1")
                                              << QStringLiteral("http://127.0.0.1:9/api/v1");
        QTest::newRow("plain http to another host")
            << QStringLiteral("http://api.mirror.example/api/v1") << QString();
        QTest::newRow("a file") << QStringLiteral("file:///tmp/api") << QString();
        QTest::newRow("a path") << QStringLiteral("./api") << QString();
    }

    // The address the key goes to is given on its own, and only where a key may travel.
    void apiAddress() {
        QFETCH(QString, url);
        QFETCH(QString, api);
        const ParsedCommandLine parsed =
            app::parseCommandLine({QStringLiteral("pricelark"), QStringLiteral("--api-url"), url});
        if (api.isEmpty()) {
            QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::ExitUsage));
            QVERIFY2(parsed.message.startsWith(QLatin1String("--api-url needs an https address")),
                     qPrintable(parsed.message));
            return;
        }
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        // apiModels() is the API address with "/models" appended.
        QCOMPARE(parsed.options.endpoints.api, QUrl(api));
        QCOMPARE(parsed.options.endpoints.apiModels(), QUrl(api + QStringLiteral("/models")));
        // The catalogue's address is its own business.
        QCOMPARE(parsed.options.endpoints.catalogue, platform::defaultCatalogueUrl());
    }

    // The help text names the --api-url option with its argument, --open, and the default API
    // address.
    void helpNamesTheApiAddress() {
        const ParsedCommandLine parsed =
            app::parseCommandLine({QStringLiteral("pricelark"), QStringLiteral("--help")});
        QVERIFY(parsed.message.contains(QLatin1String("--api-url <url>")));
        QVERIFY(parsed.message.contains(QLatin1String("--open")));
        QVERIFY(parsed.message.contains(QLatin1String("https://openrouter.ai/api/v1")));
    }
};

PRICELARK_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
