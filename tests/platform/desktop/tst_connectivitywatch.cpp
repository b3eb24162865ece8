#include "platform/desktop/ConnectivityWatch.h"
#include "support/TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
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

// NetworkManager as far as the watch reads it: the State property, answered at once or held
// until release(). It owns its name before the watch starts, as the real one does.
class FakeNetworkManager : public QDBusVirtualObject {
public:
    FakeNetworkManager(uint state, bool hold)
        : m_state(state)
        , m_hold(hold)
        , m_bus(systemService(QStringLiteral("nm"), QString())) {
        if (!m_bus.registerVirtualObject(path(), this, QDBusConnection::SingleNode) ||
            !m_bus.interface()
                 ->registerService(QStringLiteral("org.freedesktop.NetworkManager"))
                 .value())
            qFatal("could not play NetworkManager");
    }
    ~FakeNetworkManager() override { m_bus.unregisterObject(path()); }

    static QString path() { return QStringLiteral("/org/freedesktop/NetworkManager"); }
    QDBusConnection& bus() { return m_bus; }
    int reads() const { return m_reads; }

    // Answers the read held back, with the state as it is by now.
    void release(uint state) {
        m_state = state;
        for (const QDBusMessage& read : std::exchange(m_held, {}))
            answer(read);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const bool stateRead =
            message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("State");
        if (!stateRead)
            return false;
        ++m_reads;
        if (m_hold)
            m_held.append(message);
        else
            answer(message);
        return true;
    }

private:
    void answer(const QDBusMessage& read) {
        m_bus.send(
            read.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_state)))));
    }

    uint m_state;
    bool m_hold;
    QDBusConnection m_bus;
    int m_reads = 0;
    QList<QDBusMessage> m_held;
};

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

    void firstChangeHeardCounts_data() {
        QTest::addColumn<bool>("answerLate");
        QTest::newRow("state read at once") << false;
        QTest::newRow("state read after the change") << true;
    }

    // A session that starts while the network is still connecting: NetworkManager reads
    // "connecting" when the watch starts, and "connected" that follows is news.
    void firstChangeHeardCounts() {
        QFETCH(bool, answerLate);
        FakeNetworkManager nm(40, answerLate); // connecting
        ConnectivityWatch watch(QDBusConnection::sessionBus());
        QVERIFY(watch.watchesReachability());
        QSignalSpy reachable(&watch, &ConnectivityWatch::networkReachable);
        QTRY_COMPARE(nm.reads(), 1);

        networkManagerState(nm.bus(), 70); // connected, global
        QTRY_COMPARE(reachable.size(), 1);
        nm.release(70);

        networkManagerState(nm.bus(), 20);
        networkManagerState(nm.bus(), 70);
        QTRY_COMPARE(reachable.size(), 2);
    }

    void reachability_data() {
        // Each event is "read <NMState>" (the state read at the start arrives), "reading" (the
        // read is asked for) or "change <NMState>" (NetworkManager's StateChanged).
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("announced");
        const auto row = [](const char* name, const char* events, int announced) {
            QTest::newRow(name) << QString::fromLatin1(events).split(QLatin1Char(',')) << announced;
        };
        row("connected at start", "read 70", 0);
        row("connecting at start, then connected", "read 40,change 70", 1);
        row("lost and back", "read 70,change 20,change 70", 1);
        row("local network only, then online", "read 20,change 50,change 70", 1);
        row("online twice", "read 20,change 70,change 70", 1);
        row("two outages", "read 70,change 20,change 70,change 60,change 70", 2);
        row("never online", "read 20,change 50,change 60", 0);
        row("unknown in between", "read 20,change 0,change 70", 0);
        row("state never read, then online", "change 70", 0);
        row("online while the read is on its way", "reading,change 70,read 70", 1);
        row("read answered after a change", "reading,change 20,read 70,change 70", 1);
    }

    void reachability() {
        QFETCH(QStringList, events);
        QFETCH(int, announced);
        ConnectivityWatch watch(QDBusConnection(QStringLiteral("not connected")));
        QSignalSpy reachable(&watch, &ConnectivityWatch::networkReachable);
        for (const QString& event : events) {
            const QStringList words = event.split(QLatin1Char(' '));
            const Reachability state =
                platform::reachabilityOfNetworkManagerState(words.value(1).toUInt());
            if (words.first() == QLatin1String("reading"))
                watch.readingReachability();
            else if (words.first() == QLatin1String("read"))
                watch.reachabilityRead(state);
            else
                watch.reachabilityChanged(state);
        }
        QCOMPARE(reachable.size(), announced);
    }
};

PRICELARK_TEST_MAIN(TestConnectivityWatch)
#include "tst_connectivitywatch.moc"
