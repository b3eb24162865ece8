#include "platform/ConnectivityWatch.h"

#include "platform/Logging.h"

namespace platform {

namespace {
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

ConnectivityWatch::ConnectivityWatch(QDBusConnection systemBus, Source reachability,
                                     QObject* parent)
    : QObject(parent) {
    if (systemBus.isConnected())
        m_watchesSuspend = systemBus.connect(login1Service, login1Path, login1Manager,
                                             QStringLiteral("PrepareForSleep"), this,
                                             SLOT(onPrepareForSleep(bool)));

    if (reachability == Source::SystemReachability &&
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* info = QNetworkInformation::instance();
        m_reachability = info->reachability();
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                &ConnectivityWatch::reachabilityChanged);
        m_watchesReachability = true;
    }
    qCDebug(lcApp) << "Watching for resume:" << m_watchesSuspend
                   << "for network reachability:" << m_watchesReachability;
}

void ConnectivityWatch::reachabilityChanged(QNetworkInformation::Reachability reachability) {
    using R = QNetworkInformation::Reachability;
    const R before = std::exchange(m_reachability, reachability);
    // Only a change from a known state without the internet counts: the backend's first answer
    // (from Unknown) is no news, and Online to Online is no change.
    if (reachability == R::Online && before != R::Online && before != R::Unknown)
        emit networkReachable();
}

void ConnectivityWatch::onPrepareForSleep(bool sleeping) {
    if (!sleeping)
        emit resumed();
}

} // namespace platform
