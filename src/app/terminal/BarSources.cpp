#include "app/terminal/BarSources.h"

#include "app/common/BarStateBus.h"
#include "platform/desktop/ApplicationService.h"
#include "platform/desktop/ConnectivityWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace app {

namespace {
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

TrayFollower::TrayFollower(QDBusConnection bus, QObject* parent)
    : BarSource(parent)
    , m_bus(std::move(bus)) {
    // Listening first, then asking: a change between the two still arrives, in order.
    m_bus.connect(platform::ApplicationService::serviceName(), barbus::shellPath,
                  propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    askForAll();
}

void TrayFollower::askForAll() {
    QDBusMessage call = QDBusMessage::createMethodCall(platform::ApplicationService::serviceName(),
                                                       barbus::shellPath, propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << barbus::shellInterface;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *finished;
                // An error means the tray has not published its state yet; it announces it.
                if (!reply.isError())
                    take(reply.value());
            });
}

void TrayFollower::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated) {
    if (interface != barbus::shellInterface)
        return;
    take(changed);
    if (!invalidated.isEmpty())
        askForAll();
}

void TrayFollower::take(const QVariantMap& properties) {
    barbus::apply(m_state, properties);
    emit changed(m_state);
}

CatalogueFetcher::CatalogueFetcher(const platform::Endpoints& endpoints, QSettings& settings,
                                   const QString& cachePath, QObject* parent)
    : BarSource(parent)
    , m_stores(endpoints, settings, cachePath) {
    m_refreshTimer.setTimerType(Qt::VeryCoarseTimer);
    m_refreshTimer.setInterval(m_stores.refreshInterval());
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::VeryCoarseTimer);
    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    const auto fetch = [this] { m_stores.fetch({}); };
    connect(&m_refreshTimer, &QTimer::timeout, this, fetch);
    connect(&m_retryTimer, &QTimer::timeout, this, fetch);
    connect(&m_announce, &QTimer::timeout, this, [this] { emit changed(m_stores.barState()); });

    ModelStore& catalogue = m_stores.catalogue();
    connect(&catalogue, &ModelStore::fetchFinished, this, &CatalogueFetcher::fetchFinished);
    barbus::whenBarDataChanges(catalogue, this, [this] { m_announce.start(); });

    auto* connectivity = new platform::ConnectivityWatch(QDBusConnection::systemBus(), this);
    connect(connectivity, &platform::ConnectivityWatch::networkReachable, this, [this, fetch] {
        if (m_stores.catalogue().freshness() != Freshness::Live)
            fetch();
    });
    // After a suspend the data on show may be hours old, whatever the last fetch said.
    connect(connectivity, &platform::ConnectivityWatch::resumed, this, fetch);
}

void CatalogueFetcher::start() {
    // Without a cache the first line waits for the first fetch, rather than flashing the
    // no-data label for the moment the fetch takes.
    if (m_stores.loadCache())
        m_announce.start();
    if (!m_stores.recentCache())
        m_stores.fetch({});
    m_refreshTimer.start();
}

void CatalogueFetcher::fetchFinished(bool succeeded) {
    // As the tray: a failed fetch is tried again sooner than the refresh interval, backing off
    // while the failures go on; the refresh timer keeps its own pace.
    if (succeeded) {
        m_failuresInARow = 0;
        m_retryTimer.stop();
        return;
    }
    ++m_failuresInARow;
    m_retryTimer.start(retryDelay(m_failuresInARow, m_stores.refreshInterval()));
}

} // namespace app
