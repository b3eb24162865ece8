// What each status bar is told, for live, stale and offline data, with catalogue strings that
// each bar's parser would otherwise read as something other than text; and what the tray
// publishes for the bars on the bus.

#include "app/common/BarStateBus.h"
#include "app/terminal/BarFormats.h"
#include "support/BarStates.h"
#include "support/TestEnv.h"
#include "text/StatusLabel.h"

#include <QtTest>

using app::BarRow;
using app::BarState;
using app::OutputFormat;

namespace {

using barstates::fetchedAt;
using barstates::live;
using barstates::offline;
using barstates::stale;

// Markup, quotes, polybar tags (an action tag runs a command when clicked) and line breaks, in
// every string that reaches a bar.
BarState hostile() {
    // The fields, in order, are the label, a price ending in a line break, stale freshness, the
    // shared fetch time, an error holding a CR LF pair, and one tool-tip row whose name carries a
    // polybar action tag. The expected outputs below turn each line break into a space, so CR LF
    // becomes two spaces.
    return {QStringLiteral("✦ A&B <i>x</i> \"q\" 'a' 50% %{F#f00}red\nnext"),
            QStringLiteral("$1\n"),
            Freshness::Stale,
            fetchedAt,
            QStringLiteral("bad <html> & %{F-}\r\nline"),
            {{QStringLiteral("A&B <b>\n%{A1:xterm:}"), QStringLiteral("$1"),
              QStringLiteral("$1.00 / $1.00")}}};
}

// Empty parts are skipped, so list("") is an empty list, which the bus test uses for "nothing
// changed".
QStringList list(const char* commaSeparated) {
    return QString::fromUtf8(commaSeparated).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The tool tip body that live() gives. The escaped \n between rows is how the JSON encoder writes
// a line break. Name and price fill one width with the price right-aligned, so "$3" and "$30" end
// in the same column before the input and output prices.
const QByteArray liveTable = "<tt>GPT-5             $3  $1.25 / $10.00\\n"
                             "Claude Opus 4.1  $30  $15.00 / $75.00</tt>";

} // namespace

// addColumn<BarState> and QFETCH both need BarState known to the meta-type system.
Q_DECLARE_METATYPE(BarState)

class TestBarFormats : public QObject {
    Q_OBJECT

private slots:
    // Set before any test runs, so the "Last updated" line in the waybar tool tip matches the
    // expected text on any machine.
    void initTestCase() {
        // The tool tip writes local times.
        qputenv("TZ", "UTC");
    }

    // The one-shot output of each bar. Waybar gets one JSON object with its keys in alphabetical
    // order, and both alt and class name the freshness.
    void barOutput_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<BarState>("state");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("waybar, live")
            << OutputFormat::Waybar << live()
            << "{\"alt\":\"live\",\"class\":\"live\",\"text\":\"✦ GPT-5 $3\",\"tooltip\":\"" +
                   liveTable + "\"}\n";
        // A stale tool tip keeps the model table and adds the last update time and the error as
        // two more lines.
        QTest::newRow("waybar, stale")
            << OutputFormat::Waybar << stale()
            << "{\"alt\":\"stale\",\"class\":\"stale\",\"text\":\"✦ GPT-5 $3\",\"tooltip\":\"" +
                   liveTable + "\\nLast updated 2026-08-19 14:05\\nHTTP 503: busy\"}\n";
        // Offline shows only the icon and a dash. The tool tip replaces the table with the
        // unreachable-catalogue message followed by the error.
        QTest::newRow("waybar, offline")
            << OutputFormat::Waybar << offline()
            << QByteArray("{\"alt\":\"offline\",\"class\":\"offline\",\"text\":\"✦ —\",\"tooltip\":"
                          "\"The model catalogue cannot be reached\\nrefused\"}"
                          "\n");
        // Waybar gets HTML entities for &, <, >, double and single quotes. Polybar tags pass
        // through untouched, since only the polybar output escapes them.
        QTest::newRow("waybar, escaped")
            << OutputFormat::Waybar << hostile()
            << QByteArray("{\"alt\":\"stale\",\"class\":\"stale\","
                          "\"text\":\"✦ A&amp;B &lt;i&gt;x&lt;/i&gt; &quot;q&quot; &#39;a&#39; "
                          "50% %{F#f00}red next\","
                          "\"tooltip\":\"<tt>A&amp;B &lt;b&gt; %{A1:xterm:}  $1  $1.00 / $1.00</tt>"
                          "\\nLast updated 2026-08-19 14:05\\nbad &lt;html&gt; &amp; %{F-}  line\"}"
                          "\n");

        // i3blocks prints three lines: full text, short text (the price) and colour. Live leaves
        // the colour line empty.
        QTest::newRow("i3blocks, live")
            << OutputFormat::I3blocks << live() << QByteArray("✦ GPT-5 $3\n$3\n\n");
        QTest::newRow("i3blocks, stale")
            << OutputFormat::I3blocks << stale() << QByteArray("✦ GPT-5 $3\n$3\n#ffb02e\n");
        QTest::newRow("i3blocks, offline")
            << OutputFormat::I3blocks << offline() << QByteArray("✦ —\n—\n#6b7791\n");
        // i3blocks gets no entity escaping. Line breaks still become spaces, so the price's
        // trailing break ends up as a trailing space.
        QTest::newRow("i3blocks, escaped")
            << OutputFormat::I3blocks << hostile()
            << QByteArray("✦ A&B <i>x</i> \"q\" 'a' 50% %{F#f00}red next\n$1 \n#ffb02e\n");
        // With no price in the label, the short text falls back to ✦ rather than an empty line.
        QTest::newRow("i3blocks, no price in the label")
            << OutputFormat::I3blocks
            << BarState{QStringLiteral("✦ GPT-5"), {}, Freshness::Live, fetchedAt, {}, {}}
            << QByteArray("✦ GPT-5\n✦\n\n");

        // Live polybar output carries no colour tag. Stale and offline are wrapped in %{F…} and
        // %{F-}.
        QTest::newRow("polybar, live")
            << OutputFormat::Polybar << live() << QByteArray("✦ GPT-5 $3\n");
        QTest::newRow("polybar, stale")
            << OutputFormat::Polybar << stale() << QByteArray("%{F#ffb02e}✦ GPT-5 $3%{F-}\n");
        QTest::newRow("polybar, offline")
            << OutputFormat::Polybar << offline() << QByteArray("%{F#6b7791}✦ —%{F-}\n");
        // A word joiner after each "%": no "%{" of the catalogue's starts a tag, and its last
        // "%" does not run into the closing tag.
        BarState percentAtTheEnd = live();
        // A label that ends in "%", so the escaping must also keep it from joining the "%{F-}"
        // that follows.
        percentAtTheEnd.label = QStringLiteral("✦ Up 5%");
        percentAtTheEnd.freshness = Freshness::Stale;
        // Every "%" is followed by U+2060, including the one in "50%". Markup and quotes stay as
        // they are.
        QTest::newRow("polybar, escaped")
            << OutputFormat::Polybar << hostile()
            << QByteArray("%{F#ffb02e}✦ A&B <i>x</i> \"q\" 'a' 50%\u2060 %\u2060{F#f00}red "
                          "next%{F-}\n");
        // The word joiner sits between the label's last "%" and the closing tag. Without it, the
        // "%%" there would not be read as plain text followed by "%{F-}".
        QTest::newRow("polybar, percent before the closing tag")
            << OutputFormat::Polybar << percentAtTheEnd
            << QByteArray("%{F#ffb02e}✦ Up 5%\u2060%{F-}\n");
    }

    void barOutput() {
        QFETCH(OutputFormat, format);
        QFETCH(BarState, state);
        QFETCH(QByteArray, expected);
        // An exact byte comparison, trailing newline included.
        QCOMPARE(app::barOutput(format, state), expected);
    }

    // Watching prints one line per change, whatever the format.
    void watchLine_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<BarState>("state");
        QTest::addColumn<QByteArray>("expected");

        // Text is the label alone, with its line breaks turned into spaces.
        QTest::newRow("text, live") << OutputFormat::Text << live() << QByteArray("✦ GPT-5 $3\n");
        QTest::newRow("text, offline") << OutputFormat::Text << offline() << QByteArray("✦ —\n");
        QTest::newRow("text, escaped")
            << OutputFormat::Text << hostile()
            << QByteArray("✦ A&B <i>x</i> \"q\" 'a' 50% %{F#f00}red next\n");

        // JSON keys come out in alphabetical order, and fetchedAt is written as an ISO UTC time
        // ending in Z. The error key appears only when there is an error.
        QTest::newRow("json, live")
            << OutputFormat::Json << live()
            << QByteArray("{\"fetchedAt\":\"2026-08-19T14:05:00Z\",\"fresh\":\"live\","
                          "\"label\":\"✦ GPT-5 $3\"}"
                          "\n");
        // Offline has no valid fetch time, so fetchedAt is written as null.
        QTest::newRow("json, offline")
            << OutputFormat::Json << offline()
            << QByteArray("{\"error\":\"refused\",\"fetchedAt\":null,\"fresh\":\"offline\","
                          "\"label\":\"✦ —\"}"
                          "\n");
        // JSON escapes quotes and CR LF as \" and \r\n, not with HTML entities. It is the one
        // watch format that keeps the line breaks, as escapes.
        QTest::newRow("json, escaped")
            << OutputFormat::Json << hostile()
            << QByteArray("{\"error\":\"bad <html> & %{F-}\\r\\nline\",\"fetchedAt\":"
                          "\"2026-08-19T14:05:00Z\",\"fresh\":\"stale\",\"label\":\"✦ A&B <i>x</i> "
                          "\\\"q\\\" 'a' 50% %{F#f00}red\\nnext\"}"
                          "\n");

        // While watching, i3blocks gets one JSON object per line instead of its three-line form.
        // The color key is left out when live.
        QTest::newRow("i3blocks, live")
            << OutputFormat::I3blocks << live()
            << QByteArray("{\"full_text\":\"✦ GPT-5 $3\",\"short_text\":\"$3\"}"
                          "\n");
        QTest::newRow("i3blocks, stale")
            << OutputFormat::I3blocks << stale()
            << QByteArray(
                   "{\"color\":\"#ffb02e\",\"full_text\":\"✦ GPT-5 $3\",\"short_text\":\"$3\"}"
                   "\n");
        QTest::newRow("i3blocks, offline")
            << OutputFormat::I3blocks << offline()
            << QByteArray("{\"color\":\"#6b7791\",\"full_text\":\"✦ —\",\"short_text\":\"—\"}"
                          "\n");

        // Polybar and waybar watch lines are the same as their one-shot output.
        QTest::newRow("polybar, stale")
            << OutputFormat::Polybar << stale() << QByteArray("%{F#ffb02e}✦ GPT-5 $3%{F-}\n");
        QTest::newRow("waybar, offline")
            << OutputFormat::Waybar << offline()
            << QByteArray("{\"alt\":\"offline\",\"class\":\"offline\",\"text\":\"✦ —\",\"tooltip\":"
                          "\"The model catalogue cannot be reached\\nrefused\"}"
                          "\n");
    }

    void watchLine() {
        QFETCH(OutputFormat, format);
        QFETCH(BarState, state);
        QFETCH(QByteArray, expected);
        const QByteArray line = app::watchLine(format, state);
        QCOMPARE(line, expected);
        // The hostile rows prove that no string in the state can split one update across two
        // lines.
        QCOMPARE(line.count('\n'), 1);
    }

    // Watching prints a new line when the label, the freshness or the error changes, as far as
    // the format shows them (and, for waybar, the models of its tool tip), and never for a
    // refresh that brought nothing but a new fetch time.
    void watchPrintsOnlyNews_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<BarState>("before");
        QTest::addColumn<BarState>("after");
        QTest::addColumn<bool>("printed");

        // Half an hour later, with all else the same.
        BarState refreshed = live();
        refreshed.fetchedAt = fetchedAt.addSecs(1800);
        BarState relabelled = live();
        relabelled.label = QStringLiteral("✦ GPT-5 $4");
        relabelled.price = QStringLiteral("$4");
        BarState otherError = stale();
        otherError.error = QStringLiteral("HTTP 429: slow down");
        BarState staleLater = stale();
        staleLater.fetchedAt = fetchedAt.addSecs(60);
        // Only the second tool-tip row changes, from "$30" to "$20". The label still names the
        // first.
        BarState cheaperSecond = live();
        cheaperSecond.top[1].price = QStringLiteral("$20");

        const std::pair<OutputFormat, const char*> formats[] = {
            {OutputFormat::Text, "text"},
            {OutputFormat::Json, "json"},
            {OutputFormat::Waybar, "waybar"},
            {OutputFormat::I3blocks, "i3blocks"},
            {OutputFormat::Polybar, "polybar"}};
        // Six rows for each of the five formats, all keyed by the format's name.
        for (const auto& [format, name] : formats) {
            QTest::addRow("%s, nothing new", name) << format << live() << live() << false;
            QTest::addRow("%s, a new fetch time alone", name)
                << format << live() << refreshed << false;
            QTest::addRow("%s, stale with another fetch time", name)
                << format << stale() << staleLater << false;
            QTest::addRow("%s, label", name) << format << live() << relabelled << true;
            // The text form shows no freshness but the dash of no data.
            QTest::addRow("%s, live to stale", name)
                << format << live() << stale() << (format != OutputFormat::Text);
            QTest::addRow("%s, stale to offline", name) << format << stale() << offline() << true;
        }
        // The error shows in json and waybar only.
        QTest::newRow("json, error") << OutputFormat::Json << stale() << otherError << true;
        QTest::newRow("waybar, error") << OutputFormat::Waybar << stale() << otherError << true;
        QTest::newRow("text, error") << OutputFormat::Text << stale() << otherError << false;
        QTest::newRow("i3blocks, error")
            << OutputFormat::I3blocks << stale() << otherError << false;
        QTest::newRow("polybar, error") << OutputFormat::Polybar << stale() << otherError << false;
        // Another model of the tool tip changed its price.
        QTest::newRow("waybar, tool tip")
            << OutputFormat::Waybar << live() << cheaperSecond << true;
        // JSON carries no tool tip, so a tool-tip price alone changes nothing there.
        QTest::newRow("json, tool tip") << OutputFormat::Json << live() << cheaperSecond << false;
    }

    void watchPrintsOnlyNews() {
        QFETCH(OutputFormat, format);
        QFETCH(BarState, before);
        QFETCH(BarState, after);
        QFETCH(bool, printed);
        // Printing is decided by comparing the change keys of the two states, not their lines.
        // That is why a new fetch time alone never prints, even in JSON, whose line shows it.
        QCOMPARE(app::watchChangeKey(format, before) != app::watchChangeKey(format, after),
                 printed);
        // The line that does go out carries the latest fetch time.
        if (format == OutputFormat::Json && after.fetchedAt.isValid())
            QVERIFY(app::watchLine(format, after)
                        .contains(after.fetchedAt.toString(Qt::ISODate).toLatin1()));
    }

    // The short text is the price the label shows, in every title style.
    void priceOfTheLabel_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QString>("price");
        // Unpinned, name+price shows the top scorer Big at $6. Pinning "b" or choosing "cheapest"
        // shows Small at $0.15. The name and iconOnly styles show no price.
        QTest::newRow("name and price") << "name+price" << QString() << "$6";
        QTest::newRow("name and price, pinned") << "name+price"
                                                << "b"
                                                << "$0.15";
        QTest::newRow("cheapest") << "cheapest" << QString() << "$0.15";
        QTest::newRow("name") << "name" << QString() << QString();
        QTest::newRow("icon only") << "iconOnly" << QString() << QString();
        // The router has variablePrice set, so its price reads "varies" rather than a number.
        QTest::newRow("pinned router") << "name+price"
                                       << "c"
                                       << "varies";
    }

    void priceOfTheLabel() {
        QFETCH(QString, style);
        QFETCH(QString, pinned);
        QFETCH(QString, price);
        const QList<AIModel> models = priced();
        const QSet<QString> pins = pinned.isEmpty() ? QSet<QString>() : QSet<QString>{pinned};
        const QString label = app::statusLabel(style, pins, models);
        QCOMPARE(app::labelPrice(label, models), price);
        // barState must derive the same price as labelPrice from the label it is given.
        QCOMPARE(app::barState(label, models, Freshness::Live, fetchedAt, {}).price, price);
    }

    // Four copies of Big score 10 to 13. The tool tip keeps five rows by descending score: Big 90,
    // Small 20, then Extra 3, 2 and 1. Extra 0 (10) and the router (1) fall off.
    void toolTipListsTheTopModelsByScore() {
        QList<AIModel> models = priced();
        for (int i = 0; i < 4; ++i) {
            AIModel extra = models.first();
            extra.id = QStringLiteral("x%1").arg(i);
            extra.name = QStringLiteral("Maker: Extra %1").arg(i);
            extra.score = 10 + i;
            models.append(extra);
        }
        const BarState state =
            app::barState(QStringLiteral("✦"), models, Freshness::Live, fetchedAt, {});
        QStringList names;
        for (const BarRow& row : state.top)
            names << row.name;
        QCOMPARE(names, list("Big,Small,Extra 3,Extra 2,Extra 1"));
        // Rows drop the "Maker: " prefix. They hold the blended price and the input / output
        // prices with two decimals.
        QCOMPARE(state.top.first(), (BarRow{QStringLiteral("Big"), QStringLiteral("$6"),
                                            QStringLiteral("$3.00 / $15.00")}));
    }

    // What the tray publishes reads back as the state it came from, and only what changed is
    // announced.
    void busProperties_data() {
        // The expected names are listed in alphabetical order, which is the order the comparison
        // of keys() needs.
        QTest::addColumn<BarState>("before");
        QTest::addColumn<BarState>("after");
        QTest::addColumn<QStringList>("changed");
        BarState relabelled = live();
        relabelled.label = QStringLiteral("✦ GPT-5 $4");
        relabelled.price = QStringLiteral("$4");
        BarState reordered = live();
        std::swap(reordered.top[0], reordered.top[1]);
        QTest::newRow("nothing") << live() << live() << list("");
        QTest::newRow("freshness and error") << live() << stale() << list("Freshness,LastError");
        QTest::newRow("label and price") << live() << relabelled << list("Label,Price");
        QTest::newRow("top models") << live() << reordered << list("TopModels");
        // From offline to hostile, every property differs, fetch time included, since offline has
        // none.
        QTest::newRow("everything") << offline() << hostile()
                                    << list("FetchedAt,Freshness,Label,LastError,Price,TopModels");
    }

    void busProperties() {
        QFETCH(BarState, before);
        QFETCH(BarState, after);
        QFETCH(QStringList, changed);
        // Only the properties whose values differ are announced.
        QCOMPARE(app::barbus::changedProperties(before, after).keys(), changed);
        BarState read = before;
        // Applying just the changes to the old state must rebuild the new one. A listener that
        // keeps its last state never needs the full set again.
        app::barbus::apply(read, app::barbus::changedProperties(before, after));
        QCOMPARE(read, after);
        BarState fresh;
        // The full property set read into a default BarState must rebuild the state too, as a new
        // listener would.
        app::barbus::apply(fresh, app::barbus::properties(after));
        QCOMPARE(fresh, after);
    }

    void busValuesOfAnotherTypeArePassedOver() {
        BarState state = live();
        // Freshness arrives as an int, Price as a list and TopModels as a string, and one key is
        // unknown. Each of these is ignored without an error, and only Label is applied.
        app::barbus::apply(state, {{QStringLiteral("Label"), QStringLiteral("✦ New")},
                                   {QStringLiteral("Freshness"), 2},
                                   {QStringLiteral("Price"), QStringList{QStringLiteral("$1")}},
                                   {QStringLiteral("TopModels"), QStringLiteral("none")},
                                   {QStringLiteral("Unknown"), QStringLiteral("x")}});
        BarState expected = live();
        expected.label = QStringLiteral("✦ New");
        QCOMPARE(state, expected);
    }

private:
    // A top scorer at $6, a cheap model at $0.15 and a router.
    static QList<AIModel> priced() {
        // Big costs 3 in and 15 out, with a blended price of 6 and the top score of 90. The other
        // two are copies of it.
        AIModel big;
        big.id = QStringLiteral("a");
        big.name = QStringLiteral("Maker: Big");
        big.inputPrice = 3;
        big.outputPrice = 15;
        big.blendedPrice = 6;
        big.score = 90;
        AIModel cheap = big;
        cheap.id = QStringLiteral("b");
        cheap.name = QStringLiteral("Maker: Small");
        cheap.inputPrice = 0.1;
        cheap.outputPrice = 0.3;
        cheap.blendedPrice = 0.15;
        cheap.score = 20;
        AIModel router = big;
        router.id = QStringLiteral("c");
        router.name = QStringLiteral("Maker: Router");
        // The router keeps Big's prices, but its variable flag makes the label say "varies".
        router.variablePrice = true;
        router.score = 1;
        return {big, cheap, router};
    }
};

PRICELARK_TEST_MAIN(TestBarFormats)
#include "tst_barformats.moc"
