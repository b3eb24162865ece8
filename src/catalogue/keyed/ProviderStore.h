#pragma once

#include "catalogue/keyed/KeyedRequest.h"
#include "catalogue/keyed/ProviderOffers.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <chrono>

namespace platform {
class HttpClient;
}

class ProviderStore;

// The providers of one model as its expanded row shows them. Owned by the ProviderStore, which
// hands out one per model id for as long as it lives.
class ModelProviders : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString modelId READ modelId CONSTANT)
    // "idle" (not asked for), "noKey", "loading", "loaded", "keyRefused" or "failed".
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    // One line for every state but "idle": what to tell the user ("loaded" has one only when
    // no provider serves the model).
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Each provider's offer, cheapest first (see offerToVariantMap). What the last successful
    // load gave: a failed reload leaves the earlier offers here.
    Q_PROPERTY(QVariantList offers READ offerMaps NOTIFY changed)
    Q_PROPERTY(QDateTime fetchedAt READ fetchedAt NOTIFY changed)

public:
    using State = KeyedState;

    ModelProviders(ProviderStore& store, QString modelId);

    QString modelId() const { return m_modelId; }
    State state() const { return m_state; }
    QString stateName() const;
    QString message() const { return m_message; }
    const QList<ProviderOffer>& offers() const { return m_offers; }
    QVariantList offerMaps() const;
    QDateTime fetchedAt() const { return m_fetchedAt; }

    // The same as the store's load(modelId) and cancel(modelId).
    Q_INVOKABLE void load();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    friend class ProviderStore;
    struct KeyedAnswer;
    void set(State state, const QString& message);
    void showLoaded();

    ProviderStore& m_store;
    QString m_modelId;
    State m_state = State::Idle;
    QString m_message;
    QList<ProviderOffer> m_offers;
    QDateTime m_fetchedAt;
    bool m_wanted = false;       // asked for and not cancelled since: a new key reloads it
    QPointer<QObject> m_request; // the request in flight; deleting it abandons the request
};

// Loads the providers of the models whose rows are expanded, with the user's API key: once per
// model per refresh interval, cancelled when the popover closes. Without a key it says so
// instead of asking.
class ProviderStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY hasKeyChanged)

public:
    static constexpr auto defaultRefreshInterval = std::chrono::minutes(30);
    static constexpr auto requestTimeout = std::chrono::seconds(30);

    // `apiModelsUrl`: the models route of the API the key is sent to
    // (platform::Endpoints::apiModels()); the providers of a model lie below it.
    ProviderStore(platform::HttpClient& http, QUrl apiModelsUrl,
                  platform::Clock clock = platform::systemClock(), QObject* parent = nullptr);

    QUrl apiModelsUrl() const { return m_apiModelsUrl; }

    // The key the requests carry; empty for none. A new key drops what the old one loaded.
    void setApiKey(const QString& key);
    bool hasKey() const { return !m_key.isEmpty(); }
    // Offers younger than this are shown again without a new request.
    void setRefreshInterval(std::chrono::milliseconds interval) { m_refreshInterval = interval; }
    // Tests shorten the time-out; the app keeps requestTimeout.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The providers of `modelId`; never null, owned by the store, the same object every time.
    Q_INVOKABLE ModelProviders* providers(const QString& modelId);
    // Loads the providers of `modelId` unless they are loading or were loaded within the
    // refresh interval. Call it when the row expands.
    Q_INVOKABLE void load(const QString& modelId);
    // Drops the request of `modelId`, if one is in flight: its answer is never shown. Call it
    // when the row collapses.
    Q_INVOKABLE void cancel(const QString& modelId);
    // The same for every model; call it when the popover closes.
    Q_INVOKABLE void cancelAll();

signals:
    void hasKeyChanged();

private:
    void cancel(ModelProviders& entry);
    void finish(ModelProviders& entry, const KeyedAnswer& answer);

    platform::HttpClient& m_http;
    QUrl m_apiModelsUrl;
    platform::Clock m_clock;
    QString m_key;
    std::chrono::milliseconds m_refreshInterval = defaultRefreshInterval;
    std::chrono::milliseconds m_timeout = requestTimeout;
    QHash<QString, ModelProviders*> m_entries; // children of the store
};
