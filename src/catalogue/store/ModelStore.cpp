#include "catalogue/store/ModelStore.h"

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Http.h"
#include "platform/core/Logging.h"

#include <algorithm>
#include <climits>

namespace {

// A catalogue without a single entry decodes, but it is no catalogue to show or to keep: the
// lists and the cache from the last good one stay, as for any failed fetch.
const QString noModels = QStringLiteral("The catalogue answered with no models.");

} // namespace

ModelStore::ModelStore(platform::HttpClient& http, QUrl catalogueUrl, CuratedSource curated,
                       platform::Clock clock, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_url(std::move(catalogueUrl))
    , m_curated(std::move(curated))
    , m_clock(std::move(clock)) {
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_staleTimer, &QTimer::timeout, this, &ModelStore::updateFreshness);
}

void ModelStore::setCache(CatalogueCache cache, CacheUse use) {
    m_cache = std::move(cache);
    m_cacheUse = use;
}

bool ModelStore::loadCache() {
    if (!m_cache || m_lastFetch.isValid())
        return false;
    const std::optional<CachedCatalogue> cached = m_cache->loadFor(m_url);
    if (!cached)
        return false;
    const auto decoded = decodeCatalogue(cached->body);
    if (!decoded || decoded.value().isEmpty()) {
        qCInfo(lcCatalogue).noquote() << "Ignored the cached catalogue" << m_cache->path() << "-"
                                      << (decoded ? noModels : decoded.error());
        return false;
    }
    m_catalogue =
        std::make_shared<const QList<AIModel>>(catalogue::catalogueModels(decoded.value()));
    m_models = merged(*m_catalogue);
    m_newModels = catalogue::findNewModels(decoded.value(), m_clock());
    m_lastFetch = cached->fetchedAt;
    emit catalogueChanged();
    emit modelsChanged();
    emit newModelsChanged();
    emit lastFetchChanged();
    updateFreshness();
    releaseCatalogue();
    return true;
}

std::optional<CachedCatalogue> ModelStore::cachedCatalogue() const {
    return m_cache ? m_cache->loadFor(m_url) : std::nullopt;
}

ModelStore::Catalogue ModelStore::catalogue() const {
    if (m_catalogue)
        return m_catalogue;
    // Only a catalogue in the cache is ever let go.
    const std::optional<CachedCatalogue> cached = m_cache->loadFor(m_url);
    auto decoded = cached
                       ? decodeCatalogue(cached->body)
                       : platform::Decoded<QList<ORModel>>::failure(QStringLiteral("it is gone"));
    if (!decoded) {
        // The file went away or changed under the running app (another program may have
        // stored another address's catalogue there): the listed models stay on show, and the
        // next fetch brings the whole catalogue back.
        qCWarning(lcCatalogue).noquote() << "Could not read the catalogue back from"
                                         << m_cache->path() << "-" << decoded.error();
        return std::make_shared<const QList<AIModel>>();
    }
    m_catalogue =
        std::make_shared<const QList<AIModel>>(catalogue::catalogueModels(decoded.value()));
    return m_catalogue;
}

void ModelStore::releaseCatalogue() {
    if (m_catalogue && m_catalogue.use_count() == 1 && m_cache && m_cacheUse == CacheUse::ReadWrite)
        m_catalogue.reset();
}

void ModelStore::setRefreshInterval(std::chrono::seconds interval) {
    m_refreshInterval = interval;
    updateFreshness();
}

QList<AIModel> ModelStore::merged(const QList<AIModel>& catalogue) const {
    return catalogue::mergeListed(catalogue, m_curated ? m_curated() : QList<CuratedModel>(),
                                  m_userList ? m_userList() : QStringList());
}

void ModelStore::remerge() {
    if (!m_lastFetch.isValid())
        return;
    const Catalogue all = catalogue();
    if (all->isEmpty())
        return;
    QList<AIModel> models = merged(*all);
    if (models == m_models)
        return;
    m_models = std::move(models);
    emit modelsChanged();
}

QList<AIModel> ModelStore::topByScore() const {
    return catalogue::topByScore(m_models);
}

void ModelStore::refresh(std::function<void()> completion) {
    const quint64 sequence = ++m_started;
    setInFlight(m_inFlight + 1);
    platform::HttpOptions options;
    options.timeout = m_timeout;
    options.maxBodyBytes = maxBodyBytes;
    m_http.send(m_url, options, this,
                [this, sequence, completion = std::move(completion)](const auto& result) {
                    finish(sequence, result);
                    setInFlight(m_inFlight - 1);
                    if (completion)
                        completion();
                });
}

void ModelStore::finish(quint64 sequence, const platform::HttpResult& result) {
    // Data from a fetch that began before the one already on show is older than it.
    const bool stale = sequence < m_published;
    QString why = result.transportError;
    std::optional<QList<ORModel>> catalogue;
    if (!result.failed()) {
        // The body decides, whatever the status: a catalogue behind a 400 is still one. When
        // it does not decode or lists no models, the status leads the reason, so that a 429 or
        // a 503 does not read as a malformed document.
        auto decoded = decodeCatalogue(result.body);
        if (decoded && !decoded.value().isEmpty())
            catalogue = std::move(decoded).value();
        else
            why = decoded ? noModels : decoded.error();
        if (!catalogue && result.hasUnsuccessfulStatus())
            why = QStringLiteral("HTTP %1: %2").arg(result.status).arg(why);
    }
    if (stale) {
        qCDebug(lcCatalogue) << "Dropped a catalogue response older than the data on show";
        return;
    }
    if (!catalogue) {
        qCWarning(lcCatalogue).noquote() << "Fetch error:" << why;
        m_lastError = why;
        emit lastErrorChanged();
        setLastAttemptFailed(true);
        emit fetchFinished(false);
        return;
    }
    m_published = sequence;
    publish(std::make_shared<const QList<AIModel>>(catalogue::catalogueModels(*catalogue)),
            catalogue::findNewModels(*catalogue, m_clock()), *catalogue);
    storeInCache(result.body);
    emit fetchFinished(true);
}

void ModelStore::storeInCache(const QByteArray& body) {
    if (!m_cache)
        return;
    if (m_cacheUse == CacheUse::Guest) {
        if (m_url.isLocalFile())
            return;
        // Another address's catalogue is someone else's to replace. A cache that cannot be
        // read is nobody's.
        const std::optional<QUrl> held = m_cache->heldAddress();
        if (held && !CatalogueCache::sameSource(*held, m_url))
            return;
    }
    if (m_cache->store(body, m_lastFetch, m_url))
        releaseCatalogue();
}

void ModelStore::publish(Catalogue all, QList<AIModel> newModels, const QList<ORModel>& catalogue) {
    QList<AIModel> previous = std::exchange(m_models, merged(*all));
    m_catalogue = std::move(all);
    m_newModels = std::move(newModels);
    m_lastFetch = m_clock();
    const bool hadError = m_lastError.has_value();
    m_lastError.reset();
    emit catalogueChanged();
    emit modelsChanged();
    emit newModelsChanged();
    emit lastFetchChanged();
    if (hadError)
        emit lastErrorChanged();
    setLastAttemptFailed(false);

    if (!m_sink)
        return;
    CatalogueUpdate update;
    update.models = m_models;
    update.previousModels = std::move(previous);
    update.catalogueIds.reserve(catalogue.size());
    for (const ORModel& entry : catalogue) {
        update.catalogueIds.append(entry.id);
        if (!update.namesById.contains(entry.id))
            update.namesById.insert(entry.id, entry.name);
    }
    update.entries = catalogue;
    update.fetchedAt = m_lastFetch;
    m_sink(update);
}

void ModelStore::setLastAttemptFailed(bool failed) {
    m_lastAttemptFailed = failed;
    updateFreshness();
}

void ModelStore::updateFreshness() {
    const QDateTime now = m_clock();
    const Freshness state = freshnessOf(m_lastFetch, m_lastAttemptFailed, now, m_refreshInterval);
    m_staleTimer.stop();
    if (state == Freshness::Live) {
        // At most a day or two ahead, well inside a timer's int milliseconds.
        const qint64 ms = now.msecsTo(staleAfter(m_lastFetch, m_refreshInterval));
        m_staleTimer.start(std::chrono::milliseconds(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    if (std::exchange(m_freshness, state) != state)
        emit freshnessChanged();
}

void ModelStore::setInFlight(int count) {
    const bool wasLoading = isLoading();
    m_inFlight = count;
    if (wasLoading != isLoading())
        emit isLoadingChanged();
}

QVariantList ModelStore::modelMaps() const {
    QVariantList list;
    list.reserve(m_models.size());
    for (const AIModel& m : m_models)
        list.append(modelToVariantMap(m));
    return list;
}

QVariantList ModelStore::newModelMaps() const {
    QVariantList list;
    list.reserve(m_newModels.size());
    for (const AIModel& m : m_newModels)
        list.append(modelToVariantMap(m));
    return list;
}
