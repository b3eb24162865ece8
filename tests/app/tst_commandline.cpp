#include "app/CommandLine.h"
#include "support/TestEnv.h"

#include <QtTest>

using app::ParsedCommandLine;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("json");
        const int run = int(ParsedCommandLine::Outcome::Run);
        const int ok = int(ParsedCommandLine::Outcome::ExitOk);
        const int usage = int(ParsedCommandLine::Outcome::ExitUsage);
        QTest::newRow("tray") << QStringList() << run << false << false;
        QTest::newRow("print") << QStringList{QStringLiteral("--print")} << run << true << false;
        QTest::newRow("print json")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--json")} << run << true
            << true;
        QTest::newRow("json alone")
            << QStringList{QStringLiteral("--json")} << usage << false << true;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << usage << false << false;
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("extra")} << usage << false << false;
        QTest::newRow("missing value")
            << QStringList{QStringLiteral("--catalogue-url")} << usage << false << false;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << ok << false << false;
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << ok << false
                                 << false;
    }

    void parse() {
        QFETCH(QStringList, args);
        QFETCH(int, outcome);
        QFETCH(bool, print);
        QFETCH(bool, json);
        args.prepend(QStringLiteral("pricelark"));
        const ParsedCommandLine parsed = app::parseCommandLine(args);
        QCOMPARE(int(parsed.outcome), outcome);
        if (parsed.outcome == ParsedCommandLine::Outcome::Run) {
            QCOMPARE(parsed.options.print, print);
            QCOMPARE(parsed.options.json, json);
        } else {
            QVERIFY(!parsed.message.isEmpty());
            QVERIFY(!parsed.message.contains(QLatin1String("<executable_name>")));
        }
    }

    // The text is kept as typed (the search trims and folds case itself); it needs --print and
    // something to look for.
    void searchOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("search"); // empty: refused
        QTest::newRow("print") << QStringList{QStringLiteral("--print"), QStringLiteral("--search"),
                                              QStringLiteral("deepseek")}
                               << QStringLiteral("deepseek");
        QTest::newRow("json, blanks kept")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--json"),
                           QStringLiteral("--search=Claude Opus ")}
            << QStringLiteral("Claude Opus ");
        QTest::newRow("without print")
            << QStringList{QStringLiteral("--search"), QStringLiteral("deepseek")} << QString();
        QTest::newRow("only blanks")
            << QStringList{QStringLiteral("--print"), QStringLiteral("--search"),
                           QStringLiteral(" \t")}
            << QString();
        QTest::newRow("no text") << QStringList{QStringLiteral("--print"),
                                                QStringLiteral("--search")}
                                 << QString();
    }

    void searchOption() {
        QFETCH(QStringList, args);
        QFETCH(QString, search);
        args.prepend(QStringLiteral("pricelark"));
        const ParsedCommandLine parsed = app::parseCommandLine(args);
        if (search.isEmpty()) {
            QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::ExitUsage));
            QVERIFY(parsed.message.contains(QLatin1String("Usage:")));
            return;
        }
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        QCOMPARE(parsed.options.search, search);
    }

    void addresses() {
        const ParsedCommandLine parsed = app::parseCommandLine(
            {QStringLiteral("pricelark"), QStringLiteral("--catalogue-url"),
             QStringLiteral("http://127.0.0.1:9/api/v1/models"), QStringLiteral("--config-url"),
             QStringLiteral("/tmp/config.json"), QStringLiteral("--site-root"),
             QStringLiteral("https://mirror.example")});
        QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Run));
        QCOMPARE(parsed.options.endpoints.catalogue,
                 QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/models")));
        QCOMPARE(parsed.options.endpoints.config,
                 QUrl::fromLocalFile(QStringLiteral("/tmp/config.json")));
        QCOMPARE(parsed.options.endpoints.siteRoot, QStringLiteral("https://mirror.example/"));

        const ParsedCommandLine defaults = app::parseCommandLine({QStringLiteral("pricelark")});
        QCOMPARE(defaults.options.endpoints.catalogue.path(), QStringLiteral("/api/v1/models"));
        QCOMPARE(defaults.options.endpoints.config.path(), QStringLiteral("/config.json"));
        QCOMPARE(defaults.options.endpoints.siteRoot, QStringLiteral("https://openrouter.ai/"));
    }
};

PRICELARK_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
