/*
 * Checks the text and colour helpers behind the model list view: fetch age and subtitle, freshness
 * badge, empty-list placeholder, filter labels, and score, context and price texts. It also covers
 * price changes, alert suggestions, description excerpts, and the rank, usage and trend badges.
 * Each _data slot lists rows that its test slot fetches, turns into arguments and compares with
 * one ui call. An absent optional travels in a row as -1 and becomes std::nullopt or an invalid
 * QDateTime before the call; enum values travel as int columns and are cast back.
 */
#include "support/TestEnv.h"
#include "text/ViewText.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;
using ui::Filter;

class TestViewText : public QObject {
    Q_OBJECT
private slots:
    void fetchAge_data() {
        QTest::addColumn<qint64>("secondsAgo"); // negative: in the future
        QTest::addColumn<QString>("expected");
        // Under 60 s reads just now. After that whole minutes are floored, so 4 min 30 s is 4m and
        // 59:59 is 59m.
        QTest::newRow("now") << qint64(0) << u"just now"_s;
        QTest::newRow("59 s") << qint64(59) << u"just now"_s;
        QTest::newRow("1 m") << qint64(60) << u"1m ago"_s;
        QTest::newRow("4 m") << qint64(4 * 60 + 30) << u"4m ago"_s;
        QTest::newRow("59 m 59 s") << qint64(59 * 60 + 59) << u"59m ago"_s;
        // From an hour on, whole hours are floored with no larger unit, so 119 min is 1h and three
        // days is 72h.
        QTest::newRow("60 m") << qint64(3600) << u"1h ago"_s;
        QTest::newRow("119 m") << qint64(119 * 60) << u"1h ago"_s;
        QTest::newRow("2 h") << qint64(7200) << u"2h ago"_s;
        QTest::newRow("3 days") << qint64(3 * 86400) << u"72h ago"_s;
        // A fetch time after now reads just now instead of a negative age.
        QTest::newRow("future") << qint64(-3600) << u"just now"_s;
        QTest::newRow("slightly future") << qint64(-30) << u"just now"_s;
    }
    void fetchAge() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        // A fixed now keeps the rows independent of the clock; the fetch time is now minus the
        // row's seconds.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        QCOMPARE(ui::fetchAge(now.addSecs(-secondsAgo), now), expected);
    }

    void subtitle_data() {
        QTest::addColumn<int>("models");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<qint64>("secondsAgo"); // -1: never fetched
        QTest::addColumn<QString>("expected");
        // With no models, the loading flag alone chooses between the loading and empty texts,
        // whether or not a fetch time exists.
        QTest::newRow("first fetch under way")
            << 0 << true << qint64(-1) << u"loading frontier models…"_s;
        QTest::newRow("fetched nothing, fetching again")
            << 0 << true << qint64(0) << u"loading frontier models…"_s;
        QTest::newRow("no data, nothing under way")
            << 0 << false << qint64(-1) << u"no models to show"_s;
        QTest::newRow("fetched nothing") << 0 << false << qint64(0) << u"no models to show"_s;
        QTest::newRow("models") << 312 << false << qint64(4 * 60)
                                << u"312 models · updated 4m ago"_s;
        // Once there are models, the count and age show even while a fetch is under way. A missing
        // fetch time shows as —.
        QTest::newRow("models, fetching again")
            << 312 << true << qint64(4 * 60) << u"312 models · updated 4m ago"_s;
        QTest::newRow("models, no fetch time")
            << 3 << false << qint64(-1) << u"3 models · updated —"_s;
    }
    void subtitle() {
        QFETCH(int, models);
        QFETCH(bool, loading);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // A negative row value becomes an invalid QDateTime, which is how never fetched is passed.
        const QDateTime fetched = secondsAgo < 0 ? QDateTime() : now.addSecs(-secondsAgo);
        QCOMPARE(ui::subtitle(models, loading, fetched, now), expected);
    }

    // The badge says what the status bars' class says: live, stale or offline.
    void freshnessBadge_data() {
        QTest::addColumn<int>("freshness");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("reason");
        const int live = int(Freshness::Live);
        const int stale = int(Freshness::Stale);
        const int offline = int(Freshness::Offline);
        QTest::newRow("live") << live << QString() << u"LIVE"_s << u"dim"_s << QString();
        // Stale and offline carry a default reason, and a non-empty error replaces it. Live has no
        // reason at all.
        QTest::newRow("stale by age") << stale << QString() << u"STALE"_s << u"warn"_s
                                      << u"Not updated for over twice the refresh interval"_s;
        QTest::newRow("stale, fetch failed")
            << stale << u"HTTP 503: busy"_s << u"STALE"_s << u"warn"_s << u"HTTP 503: busy"_s;
        QTest::newRow("no data yet")
            << offline << QString() << u"OFFLINE"_s << u"faint"_s << u"No model data yet"_s;
        QTest::newRow("no data, fetch failed") << offline << u"Connection refused"_s << u"OFFLINE"_s
                                               << u"faint"_s << u"Connection refused"_s;
    }
    void freshnessBadge() {
        QFETCH(int, freshness);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QFETCH(QString, reason);
        const ui::FreshnessBadge badge = ui::freshnessBadge(Freshness(freshness), error);
        QCOMPARE(badge.text, text);
        QCOMPARE(badge.tone, tone);
        QCOMPARE(badge.reason, reason);
    }

    void listPlaceholder_data() {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("models");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("expected");
        using P = ui::ListPlaceholder;
        // The rows fix an order. Any listed row gives None. Models that are present but all
        // filtered out give NoMatch, whatever the fetch state. With no models, a fetch under way
        // or nothing tried yet gives Loading, and a failure gives Unreachable even over cached
        // data. A finished fetch that listed nothing gives NoneListed.
        QTest::newRow("rows") << 3 << 5 << false << true << false << int(P::None);
        QTest::newRow("rows while fetching") << 3 << 5 << true << true << true << int(P::None);
        QTest::newRow("filter hides all") << 0 << 5 << false << true << false << int(P::NoMatch);
        QTest::newRow("filter hides all, fetching")
            << 0 << 5 << true << true << false << int(P::NoMatch);
        QTest::newRow("filter hides all, fetch failed")
            << 0 << 5 << false << true << true << int(P::NoMatch);
        QTest::newRow("first fetch under way")
            << 0 << 0 << true << false << false << int(P::Loading);
        QTest::newRow("nothing tried yet") << 0 << 0 << false << false << false << int(P::Loading);
        // Loading outranks an earlier failure while a new fetch runs.
        QTest::newRow("trying again after a failure")
            << 0 << 0 << true << false << true << int(P::Loading);
        QTest::newRow("failed") << 0 << 0 << false << false << true << int(P::Unreachable);
        QTest::newRow("cached nothing, failed")
            << 0 << 0 << false << true << true << int(P::Unreachable);
        QTest::newRow("read, none of the models listed")
            << 0 << 0 << false << true << false << int(P::NoneListed);
    }
    void listPlaceholder() {
        QFETCH(int, listed);
        QFETCH(int, models);
        QFETCH(bool, loading);
        QFETCH(bool, fetched);
        QFETCH(bool, failed);
        QFETCH(int, expected);
        QCOMPARE(int(ui::listPlaceholder(listed, models, loading, fetched, failed)), expected);
    }

    void moreLabel_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("active");
        // The four main filters leave the More button with its plain label and not active. Every
        // other filter puts its own name on the button and marks it active.
        QTest::newRow("top10") << int(Filter::top10) << u"More"_s << false;
        QTest::newRow("all") << int(Filter::all) << u"More"_s << false;
        QTest::newRow("frontier") << int(Filter::frontier) << u"More"_s << false;
        QTest::newRow("fast") << int(Filter::fast) << u"More"_s << false;
        QTest::newRow("open") << int(Filter::open) << u"Open"_s << true;
        QTest::newRow("coding") << int(Filter::coding) << u"#coding"_s << true;
        QTest::newRow("reasoning") << int(Filter::reasoning) << u"#reasoning"_s << true;
        QTest::newRow("vision") << int(Filter::vision) << u"#vision"_s << true;
        QTest::newRow("long context") << int(Filter::longCtx) << u"#long context"_s << true;
    }
    void moreLabel() {
        QFETCH(int, filter);
        QFETCH(QString, label);
        QFETCH(bool, active);
        QCOMPARE(ui::moreLabel(Filter(filter)), label);
        QCOMPARE(ui::isMoreFilter(Filter(filter)), active);
    }

    void maxScore_data() {
        QTest::addColumn<QList<qint64>>("scores"); // -1: absent
        QTest::addColumn<qint64>("expected");
        // The result never drops below 1, whether the list is empty, has no scores, or has only
        // scores of 0 and 1. Absent scores are skipped.
        QTest::newRow("empty list") << QList<qint64>{} << qint64(1);
        QTest::newRow("no scores") << QList<qint64>{-1, -1} << qint64(1);
        QTest::newRow("all at most 1") << QList<qint64>{0, 1, -1} << qint64(1);
        QTest::newRow("largest") << QList<qint64>{40, -1, 97, 12} << qint64(97);
        // -5 is a real score here, since only -1 means absent, and it still yields the floor of 1.
        QTest::newRow("negative only") << QList<qint64>{-5 + 0} << qint64(1);
    }
    void maxScore() {
        QFETCH(QList<qint64>, scores);
        QFETCH(qint64, expected);
        QList<AIModel> models;
        for (qint64 s : scores) {
            AIModel m;
            // Only -1 leaves the score unset, so a score of -1 itself cannot be expressed in these
            // rows.
            if (s != -1)
                m.score = s;
            models.append(m);
        }
        QCOMPARE(ui::maxScore(models), expected);
    }

    void contextLabel_data() {
        QTest::addColumn<qint64>("context"); // -1: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("absent") << qint64(-1) << u"— ctx"_s << u"— tokens"_s;
        QTest::newRow("0") << qint64(0) << u"0 ctx"_s << u"0 tokens"_s;
        QTest::newRow("999") << qint64(999) << u"999 ctx"_s << u"999 tokens"_s;
        // Below 1000 the count is written as is. From 1000 it is floored to whole thousands, so
        // 131072 is 131k and 999999 is 999k.
        QTest::newRow("1000") << qint64(1000) << u"1k ctx"_s << u"1k tokens"_s;
        QTest::newRow("131072") << qint64(131072) << u"131k ctx"_s << u"131k tokens"_s;
        QTest::newRow("999999") << qint64(999999) << u"999k ctx"_s << u"999k tokens"_s;
        // From one million the count is shown in millions with one decimal, so 1048576 is 1.0M.
        QTest::newRow("1000000") << qint64(1000000) << u"1.0M ctx"_s << u"1.0M tokens"_s;
        QTest::newRow("1048576") << qint64(1048576) << u"1.0M ctx"_s << u"1.0M tokens"_s;
        QTest::newRow("2000000") << qint64(2000000) << u"2.0M ctx"_s << u"2.0M tokens"_s;
    }
    void contextLabel() {
        QFETCH(qint64, context);
        QFETCH(QString, label);
        QFETCH(QString, tokens);
        const auto value = context < 0 ? std::nullopt : std::optional<qint64>(context);
        QCOMPARE(ui::contextLabel(value), label);
        QCOMPARE(ui::contextTokensLabel(value), tokens);
    }

    void prices_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("blended");
        QTest::newRow("zero") << 0.0 << u"free"_s << u"free"_s;
        QTest::newRow("negative zero") << -0.0 << u"free"_s << u"free"_s;
        // Only zero is free, so 0.004 rounds to $0.00 rather than reading free.
        QTest::newRow("tiny") << 0.004 << u"$0.00"_s << u"$0.00"_s;
        QTest::newRow("half") << 0.5 << u"$0.50"_s << u"$0.50"_s;
        QTest::newRow("rounding") << 3.756 << u"$3.76"_s << u"$3.76"_s;
        QTest::newRow("large") << 150.0 << u"$150.00"_s << u"$150.00"_s;
        // A negative price prints as is in the plain text but reads free as a blended price.
        QTest::newRow("negative") << -1.0 << u"$-1.00"_s << u"free"_s;
    }
    void prices() {
        QFETCH(double, price);
        QFETCH(QString, plain);
        QFETCH(QString, blended);
        QCOMPARE(ui::priceText(price), plain);
        QCOMPARE(ui::blendedPriceText(price), blended);
    }

    void priceChange_data() {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<QString>("text"); // empty: no change text
        QTest::addColumn<int>("direction");
        // The change is a percentage of the first price: (8.766 − 10) / 10 is −12.34%, shown as a
        // down arrow and 12.3% with direction −1.
        QTest::newRow("fell 12.34%") << 10.0 << 8.766 << u"↓ 12.3%"_s << -1;
        QTest::newRow("rose") << 2.0 << 3.0 << u"↑ 50.0%"_s << 1;
        // Equal prices still yield a change text, with a dash and direction 0.
        QTest::newRow("equal") << 3.0 << 3.0 << u"— 0.0%"_s << 0;
        QTest::newRow("to free") << 1.0 << 0.0 << u"↓ 100.0%"_s << -1;
        // A first price of zero or below gives no change at all; an empty text column marks that.
        QTest::newRow("first zero") << 0.0 << 3.0 << u""_s << 0;
        QTest::newRow("first negative") << -1.0 << 3.0 << u""_s << 0;
    }
    void priceChange() {
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(QString, text);
        QFETCH(int, direction);
        const auto change = ui::priceChange(first, last);
        QCOMPARE(change.has_value(), !text.isEmpty());
        if (change) {
            QCOMPARE(change->text, text);
            QCOMPARE(change->direction, direction);
        }
    }

    void alertSuggestion_data() {
        QTest::addColumn<double>("blended");
        QTest::addColumn<double>("threshold");
        // The suggestion is 80% of the blended price with a floor of 0.01. So 15 gives 12, 0.02
        // gives 0.016 and 0.0125 gives exactly 0.01, while free and negative prices get the floor.
        QTest::newRow("1.0") << 1.0 << 0.8;
        QTest::newRow("free") << 0.0 << 0.01;
        QTest::newRow("negative") << -2.0 << 0.01;
        QTest::newRow("tiny") << 0.0125 << 0.01;
        QTest::newRow("just above the floor") << 0.02 << 0.016;
        QTest::newRow("15") << 15.0 << 12.0;
    }
    void alertSuggestion() {
        QFETCH(double, blended);
        QFETCH(double, threshold);
        // qFuzzyCompare is relative and cannot compare against 0, and no expected threshold here
        // is 0.
        QVERIFY(qFuzzyCompare(ui::suggestedAlertThreshold(blended), threshold));
    }

    void alertLine_data() {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("expected");
        QTest::newRow("price above") << 0.8 << 1.0 << u"Alert when below $0.80"_s;
        // A price above the threshold, by however little, gets no suffix.
        QTest::newRow("just above") << 2.0 << 2.001 << u"Alert when below $2.00"_s;
        // A price at or below the threshold adds what it already is. A price at or below zero
        // reads already free instead.
        QTest::newRow("at the price")
            << 0.01 << 0.01 << u"Alert when below $0.01 · already at $0.01"_s;
        QTest::newRow("price below")
            << 1.5 << 1.0 << u"Alert when below $1.50 · already at $1.00"_s;
        QTest::newRow("free") << 0.01 << 0.0 << u"Alert when below $0.01 · already free"_s;
        QTest::newRow("negative") << 0.01 << -1.0 << u"Alert when below $0.01 · already free"_s;
    }
    void alertLine() {
        QFETCH(double, threshold);
        QFETCH(double, price);
        QFETCH(QString, expected);
        QCOMPARE(ui::alertLineText(threshold, price), expected);
    }

    void descriptionExcerpt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString a320(320, QLatin1Char('a'));
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("320") << a320 << a320;
        // The limit is 320 characters; one more cuts at 320 and appends an ellipsis.
        QTest::newRow("321") << a320 + u"b"_s << a320 + u"…"_s;
        QTest::newRow("markup stays text") << u"<b>x</b> [y](z)"_s << u"<b>x</b> [y](z)"_s;
        // 320 characters where each of the last is a surrogate pair: nothing cut in half.
        const QString pair = QStringLiteral("\U0001F600");
        // 319 letters and one emoji make 320 characters, since the surrogate pair counts once, so
        // nothing is cut. One more letter cuts after the whole pair.
        const QString mixed = QString(319, QLatin1Char('a')) + pair;
        QTest::newRow("pair at the end, 320 chars") << mixed << mixed;
        QTest::newRow("pair at the end, 321 chars") << mixed + u"b"_s << mixed + u"…"_s;
        // Here the pair is character 321, so the cut falls before it and neither half is kept.
        QTest::newRow("pair after the cut")
            << QString(320, QLatin1Char('a')) + pair << QString(320, QLatin1Char('a')) + u"…"_s;
        const QString accent = QStringLiteral("e\u0301"); // one character, two code units
        // Each e plus its combining acute is one character, so 200 + 120 = 320 characters in 440
        // code units, which fits the limit untouched.
        QTest::newRow("combining marks count once")
            << QString(200, QLatin1Char('a')) + accent.repeated(120)
            << QString(200, QLatin1Char('a')) + accent.repeated(120);
    }
    void descriptionExcerpt() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ui::descriptionExcerpt(text), expected);
    }

    void colours() {
        QCOMPARE(ui::tierColorToken(QStringLiteral("frontier")), u"good"_s);
        QCOMPARE(ui::tierColorToken(QStringLiteral("fast")), u"warn"_s);
        QCOMPARE(ui::tierColorToken(QStringLiteral("open")), u"accent2"_s);
        // Tier names match case-sensitively, so Frontier is unknown and, like a missing tier, maps
        // to dim.
        QCOMPARE(ui::tierColorToken(QStringLiteral("Frontier")), u"dim"_s);
        QCOMPARE(ui::tierColorToken(std::nullopt), u"dim"_s);
        // Ranks 1 to 3 take accent, and from 4 on they take faint.
        QCOMPARE(ui::rankColorToken(1), u"accent"_s);
        QCOMPARE(ui::rankColorToken(3), u"accent"_s);
        QCOMPARE(ui::rankColorToken(4), u"faint"_s);
    }

    void usageBadge_data() {
        QTest::addColumn<qint64>("rank"); // -1: absent
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("colour");
        // The badge shows only for ranks 1 to 10: rank 1 is warn, 2 and 3 are accent, and 4 to 10
        // are dim. An absent rank or 11 shows none.
        QTest::newRow("absent") << qint64(-1) << false << u""_s;
        QTest::newRow("1") << qint64(1) << true << u"warn"_s;
        QTest::newRow("2") << qint64(2) << true << u"accent"_s;
        QTest::newRow("3") << qint64(3) << true << u"accent"_s;
        QTest::newRow("4") << qint64(4) << true << u"dim"_s;
        QTest::newRow("10") << qint64(10) << true << u"dim"_s;
        QTest::newRow("11") << qint64(11) << false << u""_s;
    }
    void usageBadge() {
        QFETCH(qint64, rank);
        QFETCH(bool, shown);
        QFETCH(QString, colour);
        const auto value = rank < 0 ? std::nullopt : std::optional<qint64>(rank);
        QCOMPARE(ui::showsUsageBadge(value), shown);
        // The colour is asked for only on shown ranks, and it gets the raw rank rather than the
        // optional.
        if (shown)
            QCOMPARE(ui::usageColorToken(rank), colour);
    }

    void trend() {
        QVERIFY(!ui::showsTrend(std::nullopt));
        // A trend shows only when its size is at least 3, in either direction; 2, −2, 0 and none
        // all hide it.
        QVERIFY(!ui::showsTrend(2));
        QVERIFY(!ui::showsTrend(-2));
        QVERIFY(!ui::showsTrend(0));
        QVERIFY(ui::showsTrend(3));
        QVERIFY(ui::showsTrend(-3));
        QCOMPARE(ui::trendMagnitude(-3), 3);
        // The most negative qint64 has no positive counterpart, so its magnitude is expected to
        // come back as the largest qint64 instead of overflowing.
        QCOMPARE(ui::trendMagnitude(std::numeric_limits<qint64>::min()),
                 std::numeric_limits<qint64>::max());
    }
};

PRICELARK_TEST_MAIN(TestViewText)
#include "tst_viewtext.moc"
