/*
 * Checks the new-models strip's rules: splitting a list into pages of three card slots, the age
 * text for a creation time, and the card's short name. Paging and age are tested directly in the
 * strip namespace through data rows, then again through the StripSupport singleton with QVariant
 * inputs as QML passes them. A test that injects a clock into the shared StripSupport puts the
 * system clock back, since the instance outlives each test.
 */
#include "support/TestEnv.h"
#include "ui/strip/StripRules.h"
#include "ui/strip/StripSupport.h"

#include <QGuiApplication>
#include <QtTest>

using strip::CardRange;

using namespace Qt::StringLiterals;

namespace {

// Every age is measured against this fixed UTC instant, so the expected texts hold whenever the
// tests run.
const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Gives a creation time in epoch seconds, as the age rules take it; a negative count lies after
// now, so -72 gives three days ahead.
double hoursAgo(double hours) {
    return double(now.toSecsSinceEpoch()) - hours * 3600;
}

} // namespace

class TestStripRules : public QObject {
    Q_OBJECT
private slots:
    // The rows fix a page of three slots. pageCount is at least 1, the range starts at page * 3
    // and holds up to three models, and placeholders fill the rest. For eight models on page 2 the
    // range starts at 6 and holds 8 - 6 = 2 cards, leaving one placeholder. Dots appear only with
    // two or more pages.
    void paging_data() {
        QTest::addColumn<int>("models");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<CardRange>("cards");
        QTest::addColumn<int>("placeholders");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("dots");
        QTest::newRow("none") << 0 << 0 << 1 << CardRange{0, 0} << 3 << false << false << false;
        QTest::newRow("one") << 1 << 0 << 1 << CardRange{0, 1} << 2 << false << false << false;
        QTest::newRow("three") << 3 << 0 << 1 << CardRange{0, 3} << 0 << false << false << false;
        QTest::newRow("four, first page")
            << 4 << 0 << 2 << CardRange{0, 3} << 0 << false << true << true;
        QTest::newRow("four, last page")
            << 4 << 1 << 2 << CardRange{3, 1} << 2 << true << false << true;
        QTest::newRow("eight, middle page")
            << 8 << 1 << 3 << CardRange{3, 3} << 0 << true << true << true;
        QTest::newRow("eight, last page")
            << 8 << 2 << 3 << CardRange{6, 2} << 1 << true << false << true;
        // The page is not clamped when the list shrinks: nothing to show, three empty slots,
        // and the left arrow still leads back.
        QTest::newRow("shrunk below the page")
            << 2 << 2 << 1 << CardRange{6, 0} << 3 << true << false << false;
        // Six models make exactly two pages, so page 2 lies one past the last: the range is empty,
        // yet dots stay because pageCount is 2.
        QTest::newRow("shrunk to a page boundary")
            << 6 << 2 << 2 << CardRange{6, 0} << 3 << true << false << true;
        QTest::newRow("emptied") << 0 << 1 << 1 << CardRange{3, 0} << 3 << true << false << false;
    }

    void paging() {
        QFETCH(int, models);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(CardRange, cards);
        QFETCH(int, placeholders);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, dots);
        QCOMPARE(strip::pageCount(models), pages);
        QCOMPARE(strip::visibleCards(page, models), cards);
        QCOMPARE(strip::placeholderCount(page, models), placeholders);
        QCOMPARE(strip::showsLeftArrow(page), left);
        QCOMPARE(strip::showsRightArrow(page, models), right);
        QCOMPARE(strip::showsDots(models), dots);
    }

    // The slice QML gets is the models themselves, in list order.
    void visibleCardsForQml() {
        const QVariantList models{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        StripSupport& s = StripSupport::shared();
        QCOMPARE(s.visibleCards(models, 0), (QVariantList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(s.visibleCards(models, 1), (QVariantList{u"d"_s, u"e"_s}));
        QCOMPARE(s.visibleCards(models, 2), QVariantList());
        // Pages past the end and negative pages both yield an empty list rather than failing.
        QCOMPARE(s.visibleCards(models, -1), QVariantList());
    }

    void ago_data() {
        QTest::addColumn<std::optional<double>>("created");
        QTest::addColumn<QString>("text");
        // Boundaries fall on whole units. Under 24 hours is today, 24 up to 48 is yesterday, then
        // whole days up to a week, and whole weeks below 30 days (29 days gives 4w). After that
        // come months of 30 days, so 3650 days gives 121 after truncation.
        QTest::newRow("23 hours") << std::optional(hoursAgo(23)) << u"today"_s;
        QTest::newRow("exactly a day") << std::optional(hoursAgo(24)) << u"yest."_s;
        QTest::newRow("47 hours") << std::optional(hoursAgo(47)) << u"yest."_s;
        QTest::newRow("2 days") << std::optional(hoursAgo(48)) << u"2d ago"_s;
        QTest::newRow("6 days 23 h") << std::optional(hoursAgo(7 * 24 - 1)) << u"6d ago"_s;
        QTest::newRow("exactly 7 days") << std::optional(hoursAgo(7 * 24)) << u"1w ago"_s;
        QTest::newRow("13 days") << std::optional(hoursAgo(13 * 24)) << u"1w ago"_s;
        QTest::newRow("29 days") << std::optional(hoursAgo(29 * 24)) << u"4w ago"_s;
        QTest::newRow("30 days") << std::optional(hoursAgo(30 * 24)) << u"1mo ago"_s;
        QTest::newRow("45 days") << std::optional(hoursAgo(45 * 24)) << u"1mo ago"_s;
        QTest::newRow("60 days") << std::optional(hoursAgo(60 * 24)) << u"2mo ago"_s;
        // A time after now reads as today, not as a negative age.
        QTest::newRow("in the future") << std::optional(hoursAgo(-72)) << u"today"_s;
        QTest::newRow("missing") << std::optional<double>() << u"—"_s;
        QTest::newRow("ten years") << std::optional(hoursAgo(3650 * 24)) << u"121mo ago"_s;
        QTest::newRow("not a time") << std::optional(-qInf()) << u"—"_s;
    }

    void ago() {
        QFETCH(std::optional<double>, created);
        QFETCH(QString, text);
        QCOMPARE(strip::ago(created, now), text);
    }

    // QML hands over the map's value: a number, or null when the model has no creation time.
    void agoFromQmlUsesTheInjectedClock() {
        StripSupport& s = StripSupport::shared();
        // StripSupport takes now from its injected clock, whereas strip::ago takes it as an
        // argument.
        s.setClock([] { return now; });
        QCOMPARE(s.ago(QVariant(hoursAgo(47))), u"yest."_s);
        // A null QVariant and an invalid one both mean no creation time.
        QCOMPARE(s.ago(QVariant::fromValue(nullptr)), u"—"_s);
        QCOMPARE(s.ago(QVariant()), u"—"_s);
        // Ten days on, a time 47 hours before the old now is about 12 days old, so it reads 1w.
        s.setClock([] { return now.addDays(10); });
        QCOMPARE(s.ago(QVariant(hoursAgo(47))), u"1w ago"_s);
        // Restores the real clock so later tests on the same singleton see the true time.
        s.setClock(platform::systemClock());
    }

    void cardName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Only the text after the first colon is shown, trimmed of blanks and tabs. A name without
        // a colon is kept whole, trailing space included, and a trailing colon leaves an empty
        // name.
        QTest::newRow("no colon") << u"GPT-5 Mini "_s << u"GPT-5 Mini "_s;
        QTest::newRow("one colon") << u"Anthropic: Claude Opus 4.1"_s << u"Claude Opus 4.1"_s;
        QTest::newRow("several colons")
            << u"Qwen: Qwen3: 235B : thinking"_s << u"Qwen3: 235B : thinking"_s;
        QTest::newRow("blanks around") << u"X:\t Y \t"_s << u"Y"_s;
        QTest::newRow("nothing after") << u"Odd:"_s << u""_s;
    }

    void cardName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(StripSupport::shared().shortName(name), shown);
    }
};

PRICELARK_GUI_TEST_MAIN(TestStripRules)
#include "tst_strip_rules.moc"
