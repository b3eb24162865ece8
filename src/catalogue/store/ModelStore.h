#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "catalogue/store/CatalogueCache.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class HttpClient;
struct HttpResult;
} // namespace platform

// What a successful fetch hands to whoever tracks the catalogue over time (price history,
// notifications). Published before the hand-over.
struct CatalogueUpdate {
    QList<AIModel> models;             // the new curated list
    QList<AIModel> previousModels;     // the curated list published before this fetch
    QStringList catalogueIds;          // every catalogue id, in catalogue order
    QHash<QString, QString> namesById; // one entry per id, even when the catalogue repeats one
    // The whole catalogue as the wire gave it, for the change log, and when it was fetched.
    QList<ORModel> entries;
    QDateTime fetchedAt;
};

// Turns the catalogue into the curated list (`models`: the configuration's curated entries,
// then the user's own) and the recently added list (`newModels`), and keeps the whole
// catalogue for the search. Owned by the app; has no timer of its own.
class ModelStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList models READ modelMaps NOTIFY modelsChanged)
    Q_PROPERTY(QVariantList newModels READ newModelMaps NOTIFY newModelsChanged)
    Q_PROPERTY(QDateTime lastFetch READ lastFetch NOTIFY lastFetchChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // "live", "stale" or "offline" (see Freshness).
    Q_PROPERTY(QString freshness READ freshnessText NOTIFY freshnessChanged)

public:
    // The curated list as the configuration holds it at the moment of each merge.
    using CuratedSource = std::function<QList<CuratedModel>()>;
    // The ids the user keeps in the list, in their order, at the moment of each merge.
    using UserListSource = std::function<QStringList()>;
    // Every catalogue entry once, in catalogue order, without curated facts. Shared, so that
    // a reader may keep the one it works on while a newer one is published.
    using Catalogue = std::shared_ptr<const QList<AIModel>>;
    using UpdateSink = std::function<void(const CatalogueUpdate&)>;

    // The catalogue has no time-out of its own upstream; one minute keeps a stalled server
    // from holding `isLoading` forever.
    static constexpr auto requestTimeout = std::chrono::seconds(60);
    static constexpr qint64 maxBodyBytes = 16 * 1024 * 1024;

    ModelStore(platform::HttpClient& http, QUrl catalogueUrl, CuratedSource curated,
               platform::Clock clock = platform::systemClock(), QObject* parent = nullptr);

    // Tests shorten the time-out; the app keeps requestTimeout.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Called after each successful fetch that gets published, once the new lists are out, and
    // before the fetched body goes into the cache: the cache still holds the catalogue before.
    void setUpdateSink(UpdateSink sink) { m_sink = std::move(sink); }
    // The user's own models, merged after the curated ones; none until set.
    void setUserListSource(UserListSource source) { m_userList = std::move(source); }
    // Merges the curated and user lists again over the catalogue on show, without fetching
    // (the user's list changed). No new observation: `lastFetch` and the sink are left alone.
    void remerge();

    // How a store shares the one cache file with other programs.
    enum class CacheUse {
        // The tray's: every published fetch is stored there, over whatever the file held.
        ReadWrite,
        // The print mode's: a published fetch is stored unless the file holds another
        // address's catalogue (the tray's, most likely, which it starts from when offline), and
        // never one read from a local file, which costs nothing to read again.
        Guest,
    };
    // Where the last catalogue that decoded is kept. Only a catalogue fetched from this store's
    // address is ever read from it.
    void setCache(CatalogueCache cache, CacheUse use);
    // Publishes the cached catalogue while nothing is on show yet: both lists, and `lastFetch`
    // the time it was fetched. It is no new observation, so the update sink is not called.
    // False when there is no cache for this store's address, it does not decode or holds no
    // models (one log line; it is derived data and the next good fetch overwrites it), or data
    // is already on show.
    bool loadCache();
    // The cached catalogue of this store's address, as stored; nothing without one.
    std::optional<CachedCatalogue> cachedCatalogue() const;

    // Data stays live for twice the refresh interval after its fetch (30 minutes unless set).
    void setRefreshInterval(std::chrono::seconds interval);

    const QList<AIModel>& models() const { return m_models; }
    const QList<AIModel>& newModels() const { return m_newModels; }
    // Never null; empty until a catalogue is on show. While nobody holds it, a catalogue this
    // store wrote to its cache (or read from it) is let go and read back from the cache when
    // asked for again: most of the time the tray sits in the panel, only the listed models
    // are needed, and the whole catalogue as records is most of the idle process's own memory.
    Catalogue catalogue() const;
    QList<AIModel> topByScore() const;
    QDateTime lastFetch() const { return m_lastFetch; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    bool isLoading() const { return m_inFlight > 0; }
    // Whether the most recent fetch that ended (and was not older than the data on show) failed.
    bool lastAttemptFailed() const { return m_lastAttemptFailed; }
    Freshness freshness() const { return m_freshness; }
    QString freshnessText() const { return freshnessName(m_freshness); }
    QUrl catalogueUrl() const { return m_url; }

    // Starts one fetch and returns at once; `completion` runs when it ends, success or not.
    // Fetches may overlap: `isLoading` stays true until the last ends, and a response that
    // started before the data already published is dropped rather than replacing it.
    void refresh(std::function<void()> completion = {});
    Q_INVOKABLE void refreshNow() { refresh(); }

    QVariantList modelMaps() const;
    QVariantList newModelMaps() const;

signals:
    void modelsChanged();
    void newModelsChanged();
    void catalogueChanged();
    void lastFetchChanged();
    void lastErrorChanged();
    void isLoadingChanged();
    void freshnessChanged();
    // A fetch ended, well or not; fetches dropped as older than the data on show do not count.
    void fetchFinished(bool succeeded);

private:
    void finish(quint64 sequence, const platform::HttpResult& result);
    // Keeps a fetched body that was published in the cache, as the cache use allows.
    void storeInCache(const QByteArray& body);
    // The curated and user lists over `catalogue`, as the sources give them now.
    QList<AIModel> merged(const QList<AIModel>& catalogue) const;
    void publish(Catalogue all, QList<AIModel> newModels, const QList<ORModel>& catalogue);
    // Lets the catalogue go while only this store holds it; the cache holds it too.
    void releaseCatalogue();
    void setInFlight(int count);
    void setLastAttemptFailed(bool failed);
    void updateFreshness();

    platform::HttpClient& m_http;
    QUrl m_url;
    CuratedSource m_curated;
    UserListSource m_userList;
    platform::Clock m_clock;
    UpdateSink m_sink;
    std::chrono::milliseconds m_timeout = requestTimeout;

    QList<AIModel> m_models;
    QList<AIModel> m_newModels;
    // Null while released (then the cache holds it).
    mutable Catalogue m_catalogue = std::make_shared<const QList<AIModel>>();
    QDateTime m_lastFetch;
    std::optional<QString> m_lastError;

    std::optional<CatalogueCache> m_cache;
    CacheUse m_cacheUse = CacheUse::Guest;
    std::chrono::seconds m_refreshInterval = std::chrono::minutes(30);
    bool m_lastAttemptFailed = false;
    Freshness m_freshness = Freshness::Offline;
    // Fires when live data turns stale by age alone; runs only while the data is live.
    QTimer m_staleTimer;

    int m_inFlight = 0;
    quint64 m_started = 0;   // sequence number of the latest fetch started
    quint64 m_published = 0; // sequence number of the fetch whose data is on show
};
