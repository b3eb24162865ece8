#include "platform/ConnectivityWatch.h"
#include "support/TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using platform::ConnectivityWatch;
using platform::Reachability;

namespace {

// A connection of its own on the test's private bus (which plays the system bus), owning
// `service` when one is given, as logind and NetworkManager own theirs.
QDBusConnection systemService(const QString& connectionName, const QString& service) {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    if (!service.isEmpty() && !bus.interface()->registerService(service).value())
        qFatal("could not own %s", qPrintable(service));
    return bus;
}

void send(QDBusConnection& from, const QString& path, const QString& interface, const QString& name,
          const QVariant& argument) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal << argument;
    QVERIFY(from.send(signal));
}

void prepareForSleep(QDBusConnection& from, bool sleeping) {
    send(from, QStringLiteral("/org/freedesktop/login1"),
         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
         sleeping);
}

void networkManagerState(QDBusConnection& from, uint state) {
    send(from, QStringLiteral("/org/freedesktop/NetworkManager"),
         QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("StateChanged"),
         QVariant::fromValue(state));
}

} // namespace

class TestConnectivityWatch : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        for (const char* name : {"logind", "nm", "other"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // The services own their names before the watch starts, as on a real system: a name
    // taken while the watch is still asking for its owner may go unseen for a moment.
    void resumeFromSuspend() {
        QDBusConnection logind =
            systemService(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
        ConnectivityWatch watch(QDBusConnection::sessionBus());
        QVERIFY(watch.watchesSuspend());
        QSignalSpy resumed(&watch, &ConnectivityWatch::resumed);

        prepareForSleep(logind, true);
        prepareForSleep(logind, false);
        QTRY_COMPARE(resumed.size(), 1);

        // Someone else sending the same signal is not the login manager: a marker from
        // logind after it shows that it was ignored, not late.
        QDBusConnection other = systemService(QStringLiteral("other"), QString());
        prepareForSleep(other, false);
        prepareForSleep(logind, false);
        QTRY_COMPARE(resumed.size(), 2);
        QTest::qWait(50);
        QCOMPARE(resumed.size(), 2);
    }

    void networkManagerComesBackOnline() {
        QDBusConnection nm =
            systemService(QStringLiteral("nm"), QStringLiteral("org.freedesktop.NetworkManager"));
        ConnectivityWatch watch(QDBusConnection::sessionBus());
        QVERIFY(watch.watchesReachability());
        QSignalSpy reachable(&watch, &ConnectivityWatch::networkReachable);

        networkManagerState(nm, 20); // disconnected
        networkManagerState(nm, 40); // connecting
        networkManagerState(nm, 70); // connected, global
        QTRY_COMPARE(reachable.size(), 1);

        QDBusConnection other = systemService(QStringLiteral("other"), QString());
        networkManagerState(other, 20);
        networkManagerState(other, 70);
        networkManagerState(nm, 20);
        networkManagerState(nm, 70);
        QTRY_COMPARE(reachable.size(), 2);
        QTest::qWait(50);
        QCOMPARE(reachable.size(), 2);
    }

    void noSystemBus() {
        ConnectivityWatch watch(QDBusConnection(QStringLiteral("not connected")));
        QVERIFY(!watch.watchesSuspend());
        QVERIFY(!watch.watchesReachability());
    }

    void networkManagerStates_data() {
        QTest::addColumn<uint>("state");
        QTest::addColumn<Reachability>("reachability");
        QTest::newRow("unknown") << 0u << Reachability::Unknown;
        QTest::newRow("asleep") << 10u << Reachability::Disconnected;
        QTest::newRow("disconnected") << 20u << Reachability::Disconnected;
        QTest::newRow("disconnecting") << 30u << Reachability::Disconnected;
        QTest::newRow("connecting") << 40u << Reachability::Disconnected;
        QTest::newRow("local") << 50u << Reachability::Local;
        QTest::newRow("site") << 60u << Reachability::Site;
        QTest::newRow("global") << 70u << Reachability::Online;
        QTest::newRow("a state of a newer version") << 80u << Reachability::Unknown;
    }

    void networkManagerStates() {
        QFETCH(uint, state);
        QFETCH(Reachability, reachability);
        QCOMPARE(platform::reachabilityOfNetworkManagerState(state), reachability);
    }

    void reachability_data() {
        using R = Reachability;
        QTest::addColumn<QList<R>>("changes");
        QTest::addColumn<int>("announced");

        QTest::newRow("first state heard") << QList<R>{R::Online} << 0;
        QTest::newRow("lost and back") << QList<R>{R::Online, R::Disconnected, R::Online} << 1;
        QTest::newRow("local network only, then online")
            << QList<R>{R::Disconnected, R::Local, R::Online} << 1;
        QTest::newRow("online twice") << QList<R>{R::Disconnected, R::Online, R::Online} << 1;
        QTest::newRow("two outages")
            << QList<R>{R::Online, R::Disconnected, R::Online, R::Site, R::Online} << 2;
        QTest::newRow("never online") << QList<R>{R::Disconnected, R::Local, R::Site} << 0;
        QTest::newRow("unknown in between")
            << QList<R>{R::Disconnected, R::Unknown, R::Online} << 0;
    }

    void reachability() {
        QFETCH(QList<Reachability>, changes);
        QFETCH(int, announced);
        ConnectivityWatch watch(QDBusConnection(QStringLiteral("not connected")));
        QSignalSpy reachable(&watch, &ConnectivityWatch::networkReachable);
        for (Reachability change : changes)
            watch.reachabilityChanged(change);
        QCOMPARE(reachable.size(), announced);
    }
};

PRICELARK_TEST_MAIN(TestConnectivityWatch)
#include "tst_connectivitywatch.moc"
