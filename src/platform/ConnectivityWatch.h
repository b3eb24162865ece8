#pragma once

#include <QDBusConnection>
#include <QNetworkInformation>
#include <QObject>

namespace platform {

// Tells when the network has probably come back: the system's network reachability turned to
// online (where Qt has a backend for it, such as NetworkManager), or the machine woke from
// suspend (logind's PrepareForSleep(false) on the system bus). Both are signals the desktop
// sends on its own, so watching them costs no wake-ups; nothing here polls.
class ConnectivityWatch : public QObject {
    Q_OBJECT
public:
    enum class Source { SystemReachability, Nothing };

    // `systemBus` is where logind speaks (tests pass a private bus; a bus that is not connected
    // means no suspend signals). With Source::SystemReachability the system's reachability
    // backend is loaded, when there is one.
    explicit ConnectivityWatch(QDBusConnection systemBus,
                               Source reachability = Source::SystemReachability,
                               QObject* parent = nullptr);

    // Whether anything is being watched at all (for the log and the tests).
    bool watchesSuspend() const { return m_watchesSuspend; }
    bool watchesReachability() const { return m_watchesReachability; }

    // Fed by the reachability backend; public so that its rule can be driven directly.
    void reachabilityChanged(QNetworkInformation::Reachability reachability);

signals:
    // The network may be usable again: worth trying a failed fetch at once.
    void networkReachable();
    // The machine has just woken up: the data on show may be hours old.
    void resumed();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    bool m_watchesSuspend = false;
    bool m_watchesReachability = false;
};

} // namespace platform
