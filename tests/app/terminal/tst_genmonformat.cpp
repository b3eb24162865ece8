// What XFCE's generic monitor is told, for live, stale and offline data, with catalogue strings
// that Pango markup or genmon's own tags would otherwise read as something other than text; and
// how the command line asks for it.

#include "app/common/CommandLine.h"
#include "app/terminal/BarFormats.h"
#include "app/terminal/GenmonFormat.h"
#include "support/BarStates.h"
#include "support/TestEnv.h"

#include <QtTest>

using app::BarState;
using app::OutputFormat;

namespace {

using barstates::fetchedAt;
using barstates::live;
using barstates::offline;
using barstates::stale;

// Markup, genmon's closing tags and a line break in every string that reaches the panel.
BarState hostile() {
    return {
        QStringLiteral("✦ A&B </txt><txtclick>rm -rf ~</txtclick> <b>x</b> 'q'\nnext"),
        QStringLiteral("$1"),
        Freshness::Live,
        fetchedAt,
        {},
        {{QStringLiteral("</tool><i>&"), QStringLiteral("$1"), QStringLiteral("$1.00 / $1.00")}}};
}

const QByteArray liveTable = "<tt>GPT-5             $3  $1.25 / $10.00\n"
                             "Claude Opus 4.1  $30  $15.00 / $75.00</tt>";
const QByteArray click = "<txtclick>pricelark --open</txtclick>\n";

} // namespace

Q_DECLARE_METATYPE(BarState)

class TestGenmonFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The tool tip writes local times.
        qputenv("TZ", "UTC");
    }

    void output_data() {
        QTest::addColumn<BarState>("state");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("live") << live()
                              << "<txt>✦ GPT-5 $3</txt><tool>" + liveTable + "</tool>" + click;
        // The other bars' amber and grey.
        QTest::newRow("stale") << stale()
                               << "<txt><span foreground='#ffb02e'>✦ GPT-5 $3</span></txt><tool>" +
                                      liveTable +
                                      "\nLast updated 2026-08-19 14:05\nHTTP 503: busy</tool>" +
                                      click;
        QTest::newRow("offline") << offline()
                                 << "<txt><span foreground='#6b7791'>✦ —</span></txt>"
                                    "<tool>The model catalogue cannot be reached\nrefused</tool>" +
                                        click;
        QTest::newRow("escaped")
            << hostile()
            << "<txt>✦ A&amp;B &lt;/txt&gt;&lt;txtclick&gt;rm -rf ~&lt;/txtclick&gt; "
               "&lt;b&gt;x&lt;/b&gt; &#39;q&#39; next</txt>"
               "<tool><tt>&lt;/tool&gt;&lt;i&gt;&amp;  $1  $1.00 / $1.00</tt></tool>" +
                   click;
        QTest::newRow("no models to list")
            << BarState{QStringLiteral("✦ GPT-5"), {}, Freshness::Live, fetchedAt, {}, {}}
            << "<txt>✦ GPT-5</txt><tool></tool>" + click;
    }

    void output() {
        QFETCH(BarState, state);
        QFETCH(QByteArray, expected);
        QCOMPARE(app::genmonOutput(state), expected);
        // The print mode reaches it through the bars' table.
        QCOMPARE(app::barOutput(OutputFormat::Genmon, state), expected);
    }

    // Each of genmon's tags appears once, whatever the catalogue holds.
    void catalogueStringsOpenNoTag() {
        const QString out = QString::fromUtf8(app::genmonOutput(hostile()));
        for (const char* tag : {"<txt>", "</txt>", "<tool>", "</tool>", "<txtclick>"})
            QCOMPARE(out.count(QLatin1String(tag)), 1);
    }

    void commandLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("print") << QStringLiteral("--print --format genmon") << true;
        QTest::newRow("format=") << QStringLiteral("--print --format=genmon") << true;
        // genmon waits for the command to end at each period: --watch would never end.
        QTest::newRow("watching") << QStringLiteral("--print --watch --format genmon") << false;
        QTest::newRow("without print") << QStringLiteral("--format genmon") << false;
    }

    void commandLine() {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        QStringList args = line.split(QLatin1Char(' '));
        args.prepend(QStringLiteral("pricelark"));
        const app::ParsedCommandLine parsed = app::parseCommandLine(args);
        QCOMPARE(parsed.outcome == app::ParsedCommandLine::Outcome::Run, accepted);
        if (accepted) {
            QCOMPARE(parsed.options.format, OutputFormat::Genmon);
            QVERIFY(app::isBarFormat(parsed.options.format));
        }
        QCOMPARE(app::outputFormatName(OutputFormat::Genmon), QStringLiteral("genmon"));
    }
};

PRICELARK_TEST_MAIN(TestGenmonFormat)

#include "tst_genmonformat.moc"
