#include "platform/desktop/ConnectivityWatch.h"

#include "platform/core/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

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
        // Asked after subscribing, so that no change falls between the answer and the first
        // signal.
        if (m_watchesReachability)
            readNetworkManagerState(systemBus);
    }
    qCDebug(lcApp) << "Watching for resume:" << m_watchesSuspend
                   << "for network reachability:" << m_watchesReachability;
}

void ConnectivityWatch::readNetworkManagerState(const QDBusConnection& systemBus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        networkManager, networkManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << networkManager << QStringLiteral("State");
    // Asking must not start NetworkManager where it is not running (another network manager
    // is in charge, or none).
    get.setAutoStartService(false);
    readingReachability();
    auto* watcher = new QDBusPendingCallWatcher(systemBus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_readPending = false;
        const QDBusMessage reply = watcher->reply();
        const QVariant state =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().constFirst().value<QDBusVariant>().variant()
                : QVariant();
        if (state.metaType() != QMetaType::fromType<uint>()) {
            qCDebug(lcApp) << "NetworkManager's state not read:" << reply.errorMessage();
            return;
        }
        reachabilityRead(reachabilityOfNetworkManagerState(state.toUInt()));
    });
}

void ConnectivityWatch::reachabilityRead(Reachability reachability) {
    m_readPending = false;
    // What was read is where changes start from; it is no change itself.
    if (!m_changeHeard)
        m_reachability = reachability;
}

void ConnectivityWatch::reachabilityChanged(Reachability reachability) {
    using R = Reachability;
    m_changeHeard = true;
    const R before = std::exchange(m_reachability, reachability);
    // Only a change from a state without the internet counts, and Online to Online is no
    // change. A change heard while the state before it is unknown (NetworkManager could not
    // be read) is no news; one heard while the first reading is still on its way is, since
    // NetworkManager only tells of changes: its state was something else just before.
    const bool offlineBefore = before != R::Online && (before != R::Unknown || m_readPending);
    if (reachability == R::Online && offlineBefore)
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
