/*
 * Checks the two leaving-day helpers against a fixed today of 13 Dec 2026, so each row gives the
 * same answer whatever the clock says. Each _data slot fills QTest rows, and its matching slot
 * fetches each row and compares one call's result with it.
 */
#include "support/TestEnv.h"
#include "text/ChangeText.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// A model's leaving day as the row details and the "Leaving soon" group show it.
class TestLeavingText : public QObject {
    Q_OBJECT

    static QDate today() { return QDate(2026, 12, 13); }

private slots:
    void leavesSoon_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("soon");
        QTest::newRow("today") << today() << true;
        // 13 Dec to 31 Dec is 18 days, and 12 more reach 12 Jan, so 30 days is the last day still
        // counted soon. The next row, at 31 days, is not.
        QTest::newRow("in 30 days, across the year") << QDate(2027, 1, 12) << true;
        QTest::newRow("in 31 days") << QDate(2027, 1, 13) << false;
        // A past date still counts as soon; only an invalid date does not.
        QTest::newRow("already past, still listed") << QDate(2026, 11, 2) << true;
        QTest::newRow("no date") << QDate() << false;
    }
    void leavesSoon() {
        QFETCH(QDate, date);
        QFETCH(bool, soon);
        QCOMPARE(app::leavesSoon(date, today()), soon);
    }

    void leavingText_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("this year") << QDate(2026, 12, 31) << u"Leaves 31 Dec (18 days)"_s;
        QTest::newRow("the last day that is soon")
            << QDate(2027, 1, 12) << u"Leaves 12 Jan 2027 (30 days)"_s;
        QTest::newRow("tomorrow") << QDate(2026, 12, 14) << u"Leaves 14 Dec (1 day)"_s;
        QTest::newRow("today") << today() << u"Leaves 13 Dec (today)"_s;
        QTest::newRow("past") << QDate(2026, 12, 1) << u"Was to leave 1 Dec"_s;
    }
    void leavingText() {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(app::leavingText(date, today()), expected);
    }
};

PRICELARK_TEST_MAIN(TestLeavingText)
#include "tst_leavingtext.moc"
