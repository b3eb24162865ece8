#include "platform/ConnectivityWatch.h"
#include "support/TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using R = QNetworkInformation::Reachability;
using platform::ConnectivityWatch;

namespace {

// Sends logind's PrepareForSleep from its own connection, as the login manager would.
void sendPrepareForSleep(QDBusConnection& from, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    QVERIFY(from.send(signal));
}

} // namespace

class TestConnectivityWatch : public QObject {
    Q_OBJECT

private slots:
    // The test's private session bus plays the system bus.
    void resumeFromSuspend() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ConnectivityWatch watch(bus, ConnectivityWatch::Source::Nothing);
        QVERIFY(watch.watchesSuspend());
        QSignalSpy resumed(&watch, &ConnectivityWatch::resumed);

        QDBusConnection logind =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
        QVERIFY(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")));
        sendPrepareForSleep(logind, true);
        sendPrepareForSleep(logind, false);
        QTRY_COMPARE(resumed.size(), 1);

        // Someone else sending the same signal is not the login manager.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        sendPrepareForSleep(other, false);
        sendPrepareForSleep(logind, false);
        QTRY_COMPARE(resumed.size(), 2);
        QTest::qWait(50);
        QCOMPARE(resumed.size(), 2);

        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    void noSystemBus() {
        ConnectivityWatch watch(QDBusConnection(QStringLiteral("not connected")),
                                ConnectivityWatch::Source::Nothing);
        QVERIFY(!watch.watchesSuspend());
        QVERIFY(!watch.watchesReachability());
    }

    void reachability_data() {
        QTest::addColumn<QList<R>>("changes");
        QTest::addColumn<int>("announced");

        QTest::newRow("backend's first answer") << QList<R>{R::Online} << 0;
        QTest::newRow("lost and back") << QList<R>{R::Online, R::Disconnected, R::Online} << 1;
        QTest::newRow("local network only, then online")
            << QList<R>{R::Disconnected, R::Local, R::Online} << 1;
        QTest::newRow("online twice") << QList<R>{R::Disconnected, R::Online, R::Online} << 1;
        QTest::newRow("two outages")
            << QList<R>{R::Online, R::Disconnected, R::Online, R::Site, R::Online} << 2;
        QTest::newRow("never online") << QList<R>{R::Disconnected, R::Local, R::Site} << 0;
    }

    void reachability() {
        QFETCH(QList<R>, changes);
        QFETCH(int, announced);
        ConnectivityWatch watch(QDBusConnection(QStringLiteral("not connected")),
                                ConnectivityWatch::Source::Nothing);
        QSignalSpy reachable(&watch, &ConnectivityWatch::networkReachable);
        for (R change : changes)
            watch.reachabilityChanged(change);
        QCOMPARE(reachable.size(), announced);
    }
};

PRICELARK_TEST_MAIN(TestConnectivityWatch)
#include "tst_connectivitywatch.moc"
