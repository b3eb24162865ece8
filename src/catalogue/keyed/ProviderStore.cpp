/*
 * Loads, per model id, the provider offers that an expanded row shows, using the user's API key.
 * providers() creates one ModelProviders per id on first use, as a child of the store. load()
 * skips a model whose request is in flight or whose offers are still fresh; otherwise it starts
 * getWithKey with a context object owned by the entry. finish() sorts the decoded offers or
 * records the failure. cancel() abandons a request and restores the earlier view, and setApiKey()
 * resets every entry and reloads the ones still wanted.
 */
#include "catalogue/keyed/ProviderStore.h"

#include "catalogue/keyed/ApiRoutes.h"
#include "catalogue/keyed/KeyedRequest.h"
#include "platform/core/Logging.h"

namespace {

QString noKeyText() {
    return QStringLiteral("Add an OpenRouter API key in Preferences to compare providers.");
}

QString failureText(const QString& why) {
    return loadFailure(QStringLiteral("Providers"), why);
}

} // namespace

ModelProviders::ModelProviders(ProviderStore& store, QString modelId)
    : QObject(&store)
    , m_store(store)
    , m_modelId(std::move(modelId)) {}

QString ModelProviders::stateName() const {
    return keyedStateName(m_state);
}

QVariantList ModelProviders::offerMaps() const {
    QVariantList list;
    list.reserve(m_offers.size());
    for (const ProviderOffer& offer : m_offers)
        list.append(offerToVariantMap(offer));
    return list;
}

void ModelProviders::load() {
    m_store.load(m_modelId);
}

void ModelProviders::cancel() {
    m_store.cancel(m_modelId);
}

void ModelProviders::showLoaded() {
    set(State::Loaded, m_offers.isEmpty()
                           ? QStringLiteral("No provider serves this model at the moment.")
                           : QString());
}

void ModelProviders::set(State state, const QString& message) {
    m_state = state;
    m_message = message;
    emit changed();
}

ProviderStore::ProviderStore(platform::HttpClient& http, QUrl apiModelsUrl, platform::Clock clock,
                             QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_apiModelsUrl(std::move(apiModelsUrl))
    , m_clock(std::move(clock)) {}

ModelProviders* ProviderStore::providers(const QString& modelId) {
    // operator[] inserts a null slot for a new id, which is filled at once, so each id maps to one
    // entry for the store's life.
    ModelProviders*& entry = m_entries[modelId];
    if (!entry)
        entry = new ModelProviders(*this, modelId);
    return entry;
}

void ProviderStore::setApiKey(const QString& key) {
    if (key == m_key)
        return;
    const bool hadKey = hasKey();
    m_key = key;
    // What one key loaded or was refused says nothing for another.
    for (ModelProviders* entry : std::as_const(m_entries)) {
        // The request is abandoned before the reset, so an answer for the old key cannot reach the
        // entry. Wanted entries then reload with the new key, or show NoKey when the new key is
        // empty.
        delete entry->m_request;
        entry->m_offers.clear();
        entry->m_fetchedAt = {};
        entry->set(ModelProviders::State::Idle, {});
        if (entry->m_wanted)
            load(entry->m_modelId);
    }
    // Only a change between no key and some key emits the signal; replacing one key with another
    // does not.
    if (hadKey != hasKey())
        emit hasKeyChanged();
}

void ProviderStore::load(const QString& modelId) {
    ModelProviders& entry = *providers(modelId);
    // The entry is marked wanted even without a key, so a key set later loads it.
    entry.m_wanted = true;
    if (!hasKey()) {
        entry.set(ModelProviders::State::NoKey, noKeyText());
        return;
    }
    const QDateTime now = m_clock();
    // With the 30-minute default, offers fetched 10 minutes ago are reused and are asked for again
    // after 31 minutes. A failed reload leaves fetchedAt set but the state Failed, so the next
    // load asks again.
    const bool fresh =
        entry.m_fetchedAt.isValid() && entry.m_fetchedAt.msecsTo(now) < m_refreshInterval.count();
    if (entry.m_request || (entry.m_state == ModelProviders::State::Loaded && fresh))
        return;
    const std::optional<QUrl> url = endpointsUrl(m_apiModelsUrl, modelId);
    if (!url) {
        entry.set(ModelProviders::State::Failed,
                  failureText(QStringLiteral("the model's id cannot be looked up")));
        return;
    }
    entry.set(ModelProviders::State::Loading, QStringLiteral("Loading providers…"));
    // The context is a child of the entry, so the captured &entry stays valid for as long as the
    // answer can arrive.
    entry.m_request = new QObject(&entry);
    getWithKey(m_http, *url, m_apiModelsUrl, m_key, m_timeout, entry.m_request,
               [this, &entry](const KeyedAnswer& answer) { finish(entry, answer); });
}

void ProviderStore::finish(ModelProviders& entry, const KeyedAnswer& answer) {
    entry.m_request->deleteLater();
    entry.m_request = nullptr;
    QString why = answer.why;
    if (answer.kind == KeyedAnswer::Kind::Body) {
        auto decoded = decodeProviderOffers(answer.body);
        if (decoded) {
            entry.m_offers = cheapestFirst(std::move(decoded).value());
            entry.m_fetchedAt = m_clock();
            entry.showLoaded();
            return;
        }
        // A body that does not decode is reported as Failed, with the decoder's reason.
        why = decoded.error();
    }
    qCInfo(lcCatalogue).noquote() << "Providers of" << entry.m_modelId
                                  << "could not be loaded:" << why;
    if (answer.kind == KeyedAnswer::Kind::KeyRefused)
        entry.set(ModelProviders::State::KeyRefused, why);
    else
        entry.set(ModelProviders::State::Failed, failureText(why));
}

void ProviderStore::cancel(const QString& modelId) {
    if (ModelProviders* entry = m_entries.value(modelId))
        cancel(*entry);
}

void ProviderStore::cancelAll() {
    for (ModelProviders* entry : std::as_const(m_entries))
        cancel(*entry);
}

void ProviderStore::cancel(ModelProviders& entry) {
    // The entry becomes unwanted even when nothing is in flight, so a later key change does not
    // reload this model.
    entry.m_wanted = false;
    if (!entry.m_request)
        return;
    delete entry.m_request;
    // Back to what was on show before the request: earlier offers, or nothing.
    if (entry.m_fetchedAt.isValid())
        entry.showLoaded();
    else
        entry.set(ModelProviders::State::Idle, {});
}
