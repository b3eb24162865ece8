#pragma once

#include <QDBusConnection>
#include <QMetaType>
#include <QObject>

namespace platform {

// How far the network reaches, as NetworkManager reports it.
enum class Reachability { Unknown, Disconnected, Local, Site, Online };

// NetworkManager's NMState (0, 10, 20 … 70) as a reachability.
Reachability reachabilityOfNetworkManagerState(uint state);

// Tells when the network has probably come back: NetworkManager reports global connectivity
// again (its StateChanged signal on the system bus), or the machine woke from suspend (logind's
// PrepareForSleep(false)). NetworkManager's state is read once when the watch starts, so that
// the first change heard counts: a session started while the network was still connecting
// hears "connected" as news. Both are signals the system sends on its own, so watching them costs
// no wake-ups; nothing here polls. The signals are read straight from the bus rather than
// through QNetworkInformation, whose plugin loader brings every backend in (GIO's among them,
// about 2 MiB of a tray that otherwise idles in 35).
class ConnectivityWatch : public QObject {
    Q_OBJECT
public:
    // `systemBus` is where logind and NetworkManager speak (tests pass a private bus; a bus
    // that is not connected means nothing is watched).
    explicit ConnectivityWatch(QDBusConnection systemBus, QObject* parent = nullptr);

    // Whether anything is being watched at all (for the log and the tests).
    bool watchesSuspend() const { return m_watchesSuspend; }
    bool watchesReachability() const { return m_watchesReachability; }

    // Fed by NetworkManager: the state read at the start, and each change it reports. Public
    // so that the rule can be driven directly. A state read after a change was heard is no
    // newer than that change and is not taken.
    void readingReachability() { m_readPending = true; }
    void reachabilityRead(Reachability reachability);
    void reachabilityChanged(Reachability reachability);

signals:
    // The network may be usable again: worth trying a failed fetch at once.
    void networkReachable();
    // The machine has just woken up: the data on show may be hours old.
    void resumed();

private slots:
    void onPrepareForSleep(bool sleeping);
    void onNetworkManagerState(uint state);

private:
    void readNetworkManagerState(const QDBusConnection& systemBus);

    Reachability m_reachability = Reachability::Unknown;
    bool m_watchesSuspend = false;
    bool m_watchesReachability = false;
    bool m_readPending = false; // the state is asked for and not answered yet
    bool m_changeHeard = false;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Reachability)
