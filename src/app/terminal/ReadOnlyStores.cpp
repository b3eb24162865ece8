/*
 * Opens the settings-backed stores for the read-only modes and links them: the configuration is
 * opened without writing, and the catalogue asks it for the curated list each time it needs one.
 * fetch chains the configuration refresh before the catalogue refresh, so the catalogue works from
 * the fresh curated list. pricing() feeds both label() and barState().
 */
#include "app/terminal/ReadOnlyStores.h"

#include "app/common/TrackingWiring.h"
#include "platform/core/Http.h"

namespace app {

// Members are built in declaration order: m_config exists before the catalogue's lambda can read
// it, and both get `clock` before it is moved into m_clock.
ReadOnlyStores::ReadOnlyStores(const platform::Endpoints& endpoints, QSettings& settings,
                               const QString& cachePath, platform::Clock clock)
    : m_config(settings, platform::HttpClient::shared(), endpoints.config, clock,
               ConfigStore::Persistence::ReadOnly)
    , m_catalogue(
          platform::HttpClient::shared(), endpoints.catalogue,
          [this] { return m_config.config().curatedModels; }, clock)
    , m_clock(std::move(clock))
    , m_prefs(settings)
    , m_pins(settings)
    , m_userModels(settings)
    , m_workload(settings) {
    connectUserList(m_catalogue, m_userModels);
    m_catalogue.setCache(CatalogueCache(cachePath), ModelStore::CacheUse::Guest);
    m_catalogue.setRefreshInterval(refreshInterval());
}

bool ReadOnlyStores::recentCache() const {
    const QDateTime fetchedAt = m_catalogue.lastFetch();
    if (!fetchedAt.isValid() || m_catalogue.catalogueUrl().isLocalFile())
        return false;
    // Fetched 30 seconds ago gives 30 000 ms, under the 60 000 of one minute, so the cache counts
    // as recent.
    const qint64 age = fetchedAt.msecsTo(m_clock());
    // A fetch time ahead of the clock is not trusted to be recent.
    return age >= 0 && age < std::chrono::milliseconds(recentCacheAge).count();
}

void ReadOnlyStores::fetch(std::function<void()> done) {
    m_config.refresh([this, done = std::move(done)] { m_catalogue.refresh(done); });
}

std::chrono::minutes ReadOnlyStores::refreshInterval() const {
    return std::chrono::minutes(m_prefs.refreshIntervalMin());
}

LabelPricing ReadOnlyStores::pricing() const {
    // A --workload given for this run wins over the stored one and is always in use.
    if (m_oneRun)
        return {*m_oneRun, true, m_clock()};
    return {m_workload.workload(), m_workload.inUse(), m_clock()};
}

QString ReadOnlyStores::label() const {
    return statusLabel(m_prefs.titleStyle(), m_pins.ids(), m_catalogue.models(), pricing());
}

BarState ReadOnlyStores::barState() const {
    const LabelPricing pricing = this->pricing();
    return app::barState(label(), m_catalogue.models(), m_catalogue.freshness(),
                         m_catalogue.lastFetch(), m_catalogue.lastErrorText(),
                         pricing.basisFor(m_prefs.titleStyle()), pricing.basisFor({}));
}

} // namespace app
