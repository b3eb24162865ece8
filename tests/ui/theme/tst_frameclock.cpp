#include "support/TestEnv.h"
#include "ui/theme/FrameClock.h"

#include <QSignalSpy>
#include <QtTest>

// The popover's ambient animations share one clock: it must tick only while one of them runs,
// at the fastest rate any running one asks for, so that a hidden popover costs nothing.
class TestFrameClock : public QObject {
    Q_OBJECT

private slots:
    void runsOnlyWhileATickerRuns() {
        FrameClock& clock = FrameClock::shared();
        QCOMPARE(clock.framesPerSecond(), 0);
        {
            FrameTicker slow;
            slow.setFramesPerSecond(4);
            FrameTicker quick;
            quick.setFramesPerSecond(15);

            slow.setRunning(true);
            QCOMPARE(clock.framesPerSecond(), 4);
            quick.setRunning(true);
            QCOMPARE(clock.framesPerSecond(), 15);
            quick.setFramesPerSecond(8);
            QCOMPARE(clock.framesPerSecond(), 8);
            quick.setRunning(false);
            QCOMPARE(clock.framesPerSecond(), 4);

            quick.setRunning(true);
            // A ticker destroyed while running lets the clock go too.
        }
        QCOMPARE(clock.framesPerSecond(), 0);
    }

    void tickersShareFramesAndStandStillWhenStopped() {
        FrameTicker first;
        FrameTicker second;
        first.setFramesPerSecond(30);
        QSignalSpy firstTicks(&first, &FrameTicker::timeChanged);
        QSignalSpy secondTicks(&second, &FrameTicker::timeChanged);
        first.setRunning(true);
        second.setRunning(true);
        QTRY_VERIFY(secondTicks.size() >= 3);
        QCOMPARE(first.time(), second.time());
        QVERIFY(second.time() <= second.now());

        second.setRunning(false);
        const double stopped = second.time();
        const qsizetype ticks = secondTicks.size();
        const qsizetype firstBefore = firstTicks.size();
        QTRY_VERIFY(firstTicks.size() >= firstBefore + 3);
        QCOMPARE(second.time(), stopped);
        QCOMPARE(secondTicks.size(), ticks);
        first.setRunning(false);
    }
};

PRICELARK_TEST_MAIN(TestFrameClock)
#include "tst_frameclock.moc"
