/*
 * Tests changes::priceIntervals, which turns one model's logged changes and its current listed
 * prices into intervals bounded by fetch times, each with input and output prices per million
 * tokens. It also tests PriceInterval::blendedPrice. The helpers build logged changes of "p/a" on
 * given August days and render intervals as "from..to input/output" lines. In each row the log is
 * read back from the current prices ($2 input, $4 output, or none when not listed), so values
 * before a change come from its old value.
 */
#include "catalogue/changes/PriceIntervals.h"
#include "support/ChangeSamples.h"
#include "support/TestEnv.h"

#include <QtTest>

using changes::Change;
using changes::Kind;
using changes::LoggedChange;
using changes::PriceKey;

namespace {

using samples::lines;

// A change of "p/a" first seen on 2026-08-<day> at 10:00 UTC.
LoggedChange at(int day, Kind kind, std::optional<PriceKey> key = std::nullopt,
                const char* before = nullptr, const char* after = nullptr, const char* id = "p/a") {
    // A null pointer stays an absent value, so a change can have no old or new price.
    const auto text = [](const char* t) {
        return t ? std::optional<QString>(QString::fromLatin1(t)) : std::nullopt;
    };
    // Each change's previous fetch is one day before it was seen.
    const QDateTime seen(QDate(2026, 8, day), QTime(10, 0), QTimeZone::utc());
    return {Change{kind, QString::fromLatin1(id), QStringLiteral("P: A"), key, text(before),
                   text(after)},
            seen, seen.addDays(-1)};
}

LoggedChange input(int day, const char* before, const char* after) {
    return at(day, Kind::Price, PriceKey::Input, before, after);
}

LoggedChange output(int day, const char* before, const char* after) {
    return at(day, Kind::Price, PriceKey::Output, before, after);
}

// "19..21 1/4": the days of the fetches that bound it ("" when open), the input and output
// prices per million ("?" when unknown).
QStringList described(const QList<changes::PriceInterval>& intervals) {
    // An invalid time is an open end and renders as an empty day.
    const auto day = [](const QDateTime& t) {
        return t.isValid() ? QString::number(t.date().day()) : QString();
    };
    // Prices print without trailing zeros, so 1.5 stays "1.5" and 2.0 becomes "2".
    const auto price = [](const std::optional<double>& p) {
        return p ? QString::number(*p) : QStringLiteral("?");
    };
    QStringList lines;
    for (const changes::PriceInterval& i : intervals)
        lines.append(day(i.from) + QStringLiteral("..") + day(i.to) + QLatin1Char(' ') +
                     price(i.inputPrice) + QLatin1Char('/') + price(i.outputPrice));
    return lines;
}

} // namespace

class TestPriceIntervals : public QObject {
    Q_OBJECT

private slots:
    void intervals_data() {
        QTest::addColumn<QList<LoggedChange>>("log");
        QTest::addColumn<bool>("listedNow"); // current prices: input $2, output $4
        QTest::addColumn<QStringList>("expected");
        const QList<LoggedChange> none;

        QTest::newRow("unknown") << none << false << QStringList();
        QTest::newRow("listed, never changed") << none << true << lines({".. 2/4"});
        QTest::newRow("another model's change")
            << QList{at(19, Kind::Removed, std::nullopt, nullptr, nullptr, "p/b")} << true
            << lines({".. 2/4"});
        QTest::newRow("input changed")
            << QList{input(19, "0.000001", "0.000002")} << true << lines({"..19 1/4", "19.. 2/4"});
        // Read back from 2/4: after day 21 the prices are 2/4. Between days 19 and 21 the output
        // is the old 5 and the input is still 2. Before day 19 the input is the old 1, giving
        // "..19 1/5".
        QTest::newRow("input, then output")
            << QList{input(19, "0.000001", "0.000002"), output(21, "0.000005", "0.000004")} << true
            << lines({"..19 1/5", "19..21 2/5", "21.. 2/4"});
        QTest::newRow("both in one fetch")
            << QList{input(19, "0.000001", "0.000002"), output(19, "0.000005", "0.000004")} << true
            << lines({"..19 1/5", "19.. 2/4"});
        // With no current listing and no logged output change, the output stays unknown in every
        // interval.
        QTest::newRow("not listed now: output unknown")
            << QList{input(19, "0.000001", "0.000002")} << false << lines({"..19 1/?", "19.. 2/?"});
        QTest::newRow("added, then input changed")
            << QList{at(18, Kind::Added), input(20, "0.000001", "0.000002")} << true
            << lines({"18..20 1/4", "20.. 2/4"});
        QTest::newRow("removed") << QList{input(18, "0.000001", "0.0000015"), at(20, Kind::Removed)}
                                 << false << lines({"..18 1/?", "18..20 1.5/?"});
        QTest::newRow("free variant ended")
            << QList{at(20, Kind::FreeVariantEnded)} << false << lines({"..20 ?/?"});
        // No interval covers the time between removal on day 18 and re-adding on day 20.
        QTest::newRow("removed and added again")
            << QList{input(17, "0.000001", "0.0000015"), at(18, Kind::Removed), at(20, Kind::Added)}
            << true << lines({"..17 1/?", "17..18 1.5/?", "20.. 2/4"});
        QTest::newRow("price that varies for a while")
            << QList{at(18, Kind::BecameVariable), at(20, Kind::StoppedBeingVariable)} << true
            << lines({"..18 ?/?", "18..20 ?/?", "20.. 2/4"});
        // The output change has no old value, so before day 19 the output is unknown while the
        // input comes from the current 2.
        QTest::newRow("a price that appears")
            << QList{at(18, Kind::Added), output(19, nullptr, "0.000004")} << true
            << lines({"18..19 2/?", "19.. 2/4"});
    }

    void intervals() {
        QFETCH(QList<LoggedChange>, log);
        QFETCH(bool, listedNow);
        QFETCH(QStringList, expected);
        const std::optional<changes::CurrentPrices> current =
            listedNow ? std::optional(changes::CurrentPrices{QStringLiteral("0.000002"),
                                                             QStringLiteral("0.000004")})
                      : std::nullopt;
        QCOMPARE(described(changes::priceIntervals(QStringLiteral("p/a"), log, current)), expected);
    }

    void blendedPriceWeighsInputThreeTimes() {
        // Input weighs three times: (3*2 + 4) / 4 = 2.5. If either price is unknown, there is no
        // blended price.
        QCOMPARE(changes::PriceInterval({{}, {}, 2.0, 4.0}).blendedPrice(), 2.5);
        QCOMPARE(changes::PriceInterval({{}, {}, 2.0, std::nullopt}).blendedPrice(), std::nullopt);
    }
};

PRICELARK_TEST_MAIN(TestPriceIntervals)
#include "tst_priceintervals.moc"
