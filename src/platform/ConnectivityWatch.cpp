#include "platform/ConnectivityWatch.h"

#include "platform/Logging.h"

#include <utility>

namespace platform {

namespace {
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
} // namespace

Reachability reachabilityOfNetworkManagerState(uint state) {
    switch (state) {
    case 10: // asleep
    case 20: // disconnected
    case 30: // disconnecting
    case 40: // connecting
        return Reachability::Disconnected;
    case 50:
        return Reachability::Local;
    case 60:
        return Reachability::Site;
    case 70:
        return Reachability::Online;
    default:
        return Reachability::Unknown;
    }
}

ConnectivityWatch::ConnectivityWatch(QDBusConnection systemBus, QObject* parent)
    : QObject(parent) {
    if (systemBus.isConnected()) {
        m_watchesSuspend = systemBus.connect(login1Service, login1Path, login1Manager,
                                             QStringLiteral("PrepareForSleep"), this,
                                             SLOT(onPrepareForSleep(bool)));
        m_watchesReachability = systemBus.connect(networkManager, networkManagerPath,
                                                  networkManager, QStringLiteral("StateChanged"),
                                                  this, SLOT(onNetworkManagerState(uint)));
    }
    qCDebug(lcApp) << "Watching for resume:" << m_watchesSuspend
                   << "for network reachability:" << m_watchesReachability;
}

void ConnectivityWatch::reachabilityChanged(Reachability reachability) {
    using R = Reachability;
    const R before = std::exchange(m_reachability, reachability);
    // Only a change from a known state without the internet counts: the first state heard
    // (from Unknown) is no news, and Online to Online is no change.
    if (reachability == R::Online && before != R::Online && before != R::Unknown)
        emit networkReachable();
}

void ConnectivityWatch::onNetworkManagerState(uint state) {
    reachabilityChanged(reachabilityOfNetworkManagerState(state));
}

void ConnectivityWatch::onPrepareForSleep(bool sleeping) {
    if (!sleeping)
        emit resumed();
}

} // namespace platform
