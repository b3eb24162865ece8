/*
 * Tests ui::sparkPoints and ui::sparkPath, which lay a series of values out as a line inside a
 * box. The points spread evenly from x = 0 to the width. Each value maps to a height, with the
 * smallest value on the bottom edge and the largest on the top. sparkPath draws the same points as
 * one move followed by line segments.
 */
#include "support/TestEnv.h"
#include "ui/details/SparkPath.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Points = QList<QPointF>;

class TestSparkPath : public QObject {
    Q_OBJECT
private slots:
    void points_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<Points>("expected");
        const QSizeF box(100, 28);
        // Values 2, 1, 3 in a 100 by 28 box: the range is 1 to 3, so 2 sits halfway (y 14), 1 on
        // the bottom (28) and 3 at the top (0), with x at 0, 50 and 100.
        QTest::newRow("2 1 3") << box << QList<double>{2, 1, 3}
                               << Points{{0, 14}, {50, 28}, {100, 0}};
        // Fewer than two values give a flat line across the middle of the box.
        QTest::newRow("none") << box << QList<double>{} << Points{{0, 14}, {100, 14}};
        QTest::newRow("one") << box << QList<double>{7.5} << Points{{0, 14}, {100, 14}};
        QTest::newRow("equal values lie on the bottom")
            << box << QList<double>{4, 4, 4} << Points{{0, 28}, {50, 28}, {100, 28}};
        // The range -3 to 1 is 4 wide in a box 10 high. -1 is 2 above the minimum, so y = 10 -
        // 2/4·10 = 5, and -2 gives 7.5.
        QTest::newRow("negative") << QSizeF(30, 10) << QList<double>{-1, -3, -2, 1}
                                  << Points{{0, 5}, {10, 10}, {20, 7.5}, {30, 0}};
        QTest::newRow("falling") << QSizeF(10, 10) << QList<double>{5, 0}
                                 << Points{{0, 0}, {10, 10}};
    }
    void points() {
        QFETCH(QSizeF, size);
        QFETCH(QList<double>, values);
        QFETCH(Points, expected);
        const Points actual = ui::sparkPoints(size, values);
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < actual.size(); ++i) {
            // Points are compared within 1e-9 rather than exactly, since they come from
            // floating-point division.
            QVERIFY2(qAbs(actual[i].x() - expected[i].x()) < 1e-9 &&
                         qAbs(actual[i].y() - expected[i].y()) < 1e-9,
                     qPrintable(QStringLiteral("point %1: (%2, %3)")
                                    .arg(i)
                                    .arg(actual[i].x())
                                    .arg(actual[i].y())));
        }
    }

    // A spread under 0.0001 is drawn as if it were 0.0001: close to the bottom edge.
    void tinySpread() {
        // 1.00001 is 0.00001 above 1, a tenth of the 0.0001 floor. It therefore rises a tenth of
        // the box height of 100, to y 90.
        const Points p = ui::sparkPoints(QSizeF(10, 100), {1.0, 1.00001});
        QCOMPARE(p[0].y(), 100.0);
        QVERIFY(qAbs(p[1].y() - 90.0) < 1e-6);
    }

    void pathFollowsThePoints() {
        const QPainterPath path = ui::sparkPath(QSizeF(100, 28), {2, 1, 3});
        QCOMPARE(path.elementCount(), 3);
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 14));
        QVERIFY(path.elementAt(0).isMoveTo());
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(50, 28));
        QVERIFY(path.elementAt(2).isLineTo());
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(100, 0));
    }
};

PRICELARK_TEST_MAIN(TestSparkPath)
#include "tst_sparkpath.moc"
