/*
 * Checks the price texts shown for a model: money amounts, the word that stands in for a blended
 * price, tier and time-window labels, and the list of price facts. The tokens helper builds a
 * model with only token prices and the blended price derived from them. Each _data slot adds rows
 * that its test slot fetches and compares with one ui call.
 */
#include "support/TestEnv.h"
#include "text/PriceText.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The blended price comes from blendedPriceOf on the same two token prices, so the model's three
// prices always agree with each other.
AIModel tokens(double input, double output) {
    AIModel m;
    m.id = u"p/m"_s;
    m.inputPrice = input;
    m.outputPrice = output;
    m.blendedPrice = blendedPriceOf(input, output);
    return m;
}

} // namespace

class TestPriceText : public QObject {
    Q_OBJECT
private slots:
    // At least two decimals, more for three significant digits, no trailing zeros beyond two.
    void preciseMoney_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 4.0 << u"$4.00"_s;
        QTest::newRow("cents") << 0.13 << u"$0.13"_s;
        QTest::newRow("tenths") << 0.3 << u"$0.30"_s;
        QTest::newRow("half a cent") << 0.005 << u"$0.005"_s;
        QTest::newRow("a power of ten") << 0.001 << u"$0.001"_s;
        QTest::newRow("an eighth of a dime") << 0.0125 << u"$0.0125"_s;
        QTest::newRow("three digits below a cent") << 0.075 << u"$0.075"_s;
        QTest::newRow("four cents") << 0.04 << u"$0.04"_s;
        // 0.0123456 keeps three significant digits, 0.0123. In the next row 0.09999 rounds to
        // 0.100, and the trailing zeros are trimmed back to two decimals, giving $0.10.
        QTest::newRow("rounds to the third digit") << 0.0123456 << u"$0.0123"_s;
        QTest::newRow("rounds up to a dime") << 0.09999 << u"$0.10"_s;
        // About 8.38e-6 keeps three significant digits, however many leading zeros that needs.
        QTest::newRow("per-token image price") << 0.00000838323353293413 << u"$0.00000838"_s;
        QTest::newRow("two decimals above a dollar") << 12.5 << u"$12.50"_s;
        QTest::newRow("no grouping") << 1234.5 << u"$1234.50"_s;
        QTest::newRow("zero") << 0.0 << u"$0.00"_s;
    }
    void preciseMoney() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(ui::preciseMoney(amount), text);
    }

    // The one text that stands for a price the blended price cannot give. Older catalogues
    // write "0" for prices they do not charge: a 0 per-unit price is none.
    void priceWord_data() {
        QTest::addColumn<AIModel>("model");
        QTest::addColumn<QString>("word"); // empty: the blended price stands
        QTest::newRow("priced") << tokens(3, 15) << QString();
        // One nonzero token price is enough for the blended price to stand.
        QTest::newRow("output only") << tokens(0, 0.5) << QString();
        QTest::newRow("free") << tokens(0, 0) << u"free"_s;
        AIModel zeros = tokens(0, 0);
        zeros.extraPrices.request = 0;
        zeros.extraPrices.webSearch = 0;
        zeros.extraPrices.reasoning = 0;
        // Extra prices set to zero count as none, so the model is still free.
        QTest::newRow("zeros of an older catalogue") << zeros << u"free"_s;
        AIModel router = tokens(0, 0);
        router.variablePrice = true;
        QTest::newRow("router") << router << u"varies"_s;
        AIModel image = tokens(0, 0);
        image.extraPrices.request = 0.01;
        image.extraPrices.image = 0.04;
        image.extraPrices.webSearch = 0.005;
        // With several extra prices, the image price wins over the per-call one, and the per-call
        // one wins over search, as the next two rows show.
        QTest::newRow("image first") << image << u"$0.04 / image"_s;
        AIModel call = tokens(0, 0);
        call.extraPrices.request = 0.005;
        call.extraPrices.image = 0;
        call.extraPrices.webSearch = 0.01;
        QTest::newRow("then a call") << call << u"$0.005 / call"_s;
        AIModel search = tokens(0, 0);
        search.extraPrices.webSearch = 0.01;
        QTest::newRow("then a search") << search << u"$0.01 / search"_s;
        AIModel unitemised = tokens(0, 0);
        unitemised.otherCharges = true;
        QTest::newRow("charges not itemised") << unitemised << u"other charges"_s;
        AIModel imageAndTokens = tokens(1, 2);
        imageAndTokens.extraPrices.image = 0.04;
        // An extra price only gives the word when the tokens are free; here the blended price
        // stands.
        QTest::newRow("tokens priced, images too") << imageAndTokens << QString();
    }
    void priceWord() {
        QFETCH(AIModel, model);
        QFETCH(QString, word);
        QCOMPARE(ui::priceWord(model).value_or(QString()), word);
    }

    void tierLabel_data() {
        QTest::addColumn<qint64>("tokens");
        QTest::addColumn<QString>("label");
        QTest::newRow("200k") << qint64(200'000) << u"Over 200k prompt tokens"_s;
        QTest::newRow("1M") << qint64(1'000'000) << u"Over 1M prompt tokens"_s;
        // Only whole millions shorten to M, so 1.5M falls back to thousands. A count that is not a
        // whole thousand is written in full, with grouping.
        QTest::newRow("1.5M") << qint64(1'500'000) << u"Over 1500k prompt tokens"_s;
        QTest::newRow("not round") << qint64(32'768) << u"Over 32,768 prompt tokens"_s;
        QTest::newRow("small") << qint64(0) << u"Over 0 prompt tokens"_s;
    }
    void tierLabel() {
        QFETCH(qint64, tokens);
        QFETCH(QString, label);
        QCOMPARE(ui::tierLabel(tokens), label);
    }

    // A window's UTC times and, where they differ, the same times in the user's zone on the
    // given day (summer time included).
    void windowLabel_data() {
        // Start and end are HHMM clock times, so 1000 is 10:00 and 100 is 01:00. An end before the
        // start wraps past midnight.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("days"); // empty: every day
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("minPromptTokens"); // 0: every prompt
        const QDate summer(2026, 7, 15);
        const QDate winter(2026, 1, 15);
        // London is UTC+1 in July, so 10:00–01:00 UTC reads 11:00–02:00 locally. In January the
        // local times equal UTC and are left out.
        QTest::newRow("London in summer")
            << 1000 << 100 << QList<int>() << "Europe/London"_ba << summer
            << u"10:00–01:00 UTC → 11:00–02:00"_s << qint64(0);
        QTest::newRow("London in winter: the UTC times alone")
            << 1000 << 100 << QList<int>() << "Europe/London"_ba << winter << u"10:00–01:00 UTC"_s
            << qint64(0);
        QTest::newRow("UTC") << 1000 << 100 << QList<int>() << "UTC"_ba << summer
                             << u"10:00–01:00 UTC"_s << qint64(0);
        // Kolkata is UTC+5:30, so 18:00 becomes 23:30 and the 24:00 end becomes 05:30.
        QTest::newRow("half an hour ahead, end of day")
            << 1800 << 2400 << QList<int>() << "Asia/Kolkata"_ba << winter
            << u"18:00–24:00 UTC → 23:30–05:30"_s << qint64(0);
        // New York is UTC−5 in January, so 13:30 becomes 08:30; days 6 and 7 are written Sat Sun.
        QTest::newRow("behind, on weekends")
            << 1330 << 2200 << QList<int>{6, 7} << "America/New_York"_ba << winter
            << u"Sat Sun 13:30–22:00 UTC → 08:30–17:00"_s << qint64(0);
        QTest::newRow("long prompts only")
            << 2200 << 600 << QList<int>() << "UTC"_ba << summer
            << u"Over 200k prompt tokens, 22:00–06:00 UTC"_s << qint64(200'000);
    }
    void windowLabel() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<int>, days);
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QString, label);
        QFETCH(qint64, minPromptTokens);
        const QTimeZone timeZone(zone);
        QVERIFY(timeZone.isValid());
        // The window starts with no days, no prompt floor and a price the label does not show. The
        // optional members are set only when the row asks, so an empty list or 0 tests the unset
        // case.
        PriceWindow window{start, end, std::nullopt, {1, 2, std::nullopt}};
        if (!days.isEmpty())
            window.days = days;
        if (minPromptTokens > 0)
            window.minPromptTokens = minPromptTokens;
        QCOMPARE(ui::windowLabel(window, date, timeZone), label);
    }

    // A window's prices are listed with its label, after the tiers; the window every request
    // pays at the moment of drawing is marked, one for long prompts never.
    void windowsAndTiersInTheFacts_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("values"); // of the tier and the three windows
        // Each value is the input and output price, two decimals each, joined by a slash.
        const QString peak = u"$1.32 / $3.96"_s;
        const QString offPeak = u"$0.66 / $1.98"_s;
        const QString tier = u"$4.00 / $12.00"_s;
        const QString longPrompts = u"$2.00 / $12.00"_s;
        // 23:00 UTC on 15 Jul lies in the 10:00–01:00 window, so the off-peak value is marked. The
        // long-prompt window covers that hour too but is not marked.
        QTest::newRow("off-peak") << QDateTime(QDate(2026, 7, 15), QTime(23, 0), QTimeZone::utc())
                                  << QStringList{tier, peak, offPeak + u" · now"_s, longPrompts};
        QTest::newRow("peak, after midnight")
            << QDateTime(QDate(2026, 7, 16), QTime(2, 0), QTimeZone::utc())
            << QStringList{tier, peak + u" · now"_s, offPeak, longPrompts};
        // 08:00 UTC falls in neither the 01:00–04:00 nor the 10:00–01:00 window.
        QTest::newRow("outside every window")
            << QDateTime(QDate(2026, 7, 15), QTime(8, 0), QTimeZone::utc())
            << QStringList{tier, peak, offPeak, longPrompts};
    }
    void windowsAndTiersInTheFacts() {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, values);
        AIModel m = tokens(1.1, 3.3);
        // One tier above 200k prompt tokens, then a 01:00–04:00 peak window, a 10:00–01:00
        // off-peak window, and a copy of that off-peak window limited to long prompts.
        m.tiers = {{200'000, {4, 12, std::nullopt}}};
        m.timeWindows = {{100, 400, std::nullopt, {1.32, 3.96, std::nullopt}},
                         {1000, 100, std::nullopt, {0.66, 1.98, std::nullopt}},
                         {1000, 100, std::nullopt, {2, 12, std::nullopt}, 200'000}};
        // Nine facts come back, and the tier and the three windows are the last four, at indices 5
        // to 8. The first five are checked only through the count.
        const QList<ui::Fact> facts = ui::priceFacts(m, now, QTimeZone("Europe/London"));
        QCOMPARE(facts.size(), 9);
        QCOMPARE(facts.at(5).label, u"Over 200k prompt tokens"_s);
        QCOMPARE(facts.at(6).label, u"01:00–04:00 UTC → 02:00–05:00"_s);
        QCOMPARE(facts.at(7).label, u"10:00–01:00 UTC → 11:00–02:00"_s);
        QCOMPARE(facts.at(8).label, u"Over 200k prompt tokens, 10:00–01:00 UTC → 11:00–02:00"_s);
        QStringList shown;
        for (const ui::Fact& fact : facts.mid(5))
            shown.append(fact.value);
        QCOMPARE(shown, values);
    }
};

PRICELARK_TEST_MAIN(TestPriceText)
#include "tst_pricetext.moc"
