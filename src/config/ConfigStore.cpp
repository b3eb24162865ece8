/*
 * Keeps the app's remote configuration. The constructor starts from the built-in document, swaps
 * in the cached copy from settings when it still decodes, and wires the hourly timer to refresh().
 * start() fetches once and then starts the timer. A fetch replaces the configuration only when the
 * body decodes; it then stamps the time, clears any earlier error and, in ReadWrite mode, writes
 * the raw body and the stamp back to settings. Any failure keeps the configuration in place and
 * records the reason through fail().
 */
#include "config/ConfigStore.h"

#include "platform/core/Endpoints.h"
#include "platform/core/Http.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QSettings>

namespace {
// A function-local static, so setSharedUrl can change it before shared() first builds the store;
// the store copies it into m_url, so later changes do not reach that store.
QUrl& sharedUrl() {
    static QUrl url = platform::defaultConfigUrl();
    return url;
}
} // namespace

ConfigStore::ConfigStore(QSettings& settings, platform::HttpClient& http, QUrl url,
                         platform::Clock clock, Persistence persistence, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_http(http)
    , m_url(std::move(url))
    , m_clock(std::move(clock))
    , m_persistence(persistence)
    , m_config(RemoteConfig::builtIn()) {
    const QVariant cached = m_settings.value(cachedKey);
    // Only a byte-array value counts as a cache; any other value under the key is passed over.
    if (cached.typeId() == QMetaType::QByteArray) {
        auto decoded = decodeRemoteConfig(cached.toByteArray());
        // A cache that no longer decodes (an older layout, say) is left in place for the next
        // good fetch to overwrite; the built-in copy stands in meanwhile.
        if (decoded)
            m_config = std::move(decoded).value();
        else
            qCInfo(lcConfig) << "Cached configuration ignored:" << decoded.error();
    }
    const QVariant stamp = m_settings.value(lastFetchKey);
    if (stamp.typeId() == QMetaType::QDateTime)
        m_lastFetch = stamp.toDateTime();

    m_refreshTimer.setInterval(refreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
}

ConfigStore& ConfigStore::shared() {
    static ConfigStore store(platform::appSettings(), platform::HttpClient::shared(), sharedUrl());
    return store;
}

void ConfigStore::setSharedUrl(const QUrl& url) {
    sharedUrl() = url;
}

void ConfigStore::start() {
    refresh();
    m_refreshTimer.start();
}

void ConfigStore::refresh(std::function<void()> done) {
    platform::HttpOptions options;
    options.timeout = m_timeout;
    options.maxBodyBytes = maxBodyBytes;
    m_http.send(m_url, options, this, [this, done = std::move(done)](const auto& result) {
        if (result.failed()) {
            fail(result.transportError);
        } else if (!result.ok()) {
            fail(QStringLiteral("config http %1").arg(result.status));
        } else if (auto decoded = decodeRemoteConfig(result.body); !decoded) {
            fail(decoded.error());
        } else {
            // The configuration and its stamp change before the error is cleared, so a listener on
            // lastErrorChanged already sees the new document.
            m_config = std::move(decoded).value();
            emit configChanged();
            m_lastFetch = m_clock();
            emit lastFetchChanged();
            if (m_lastError) {
                m_lastError.reset();
                emit lastErrorChanged();
            }
            if (m_persistence == Persistence::ReadWrite) {
                // The raw body is stored rather than a re-encoding, so the next start decodes
                // exactly the bytes that were fetched.
                m_settings.setValue(cachedKey, result.body);
                m_settings.setValue(lastFetchKey, m_clock());
            }
        }
        // Runs after every outcome, failures included, because fail() only records and returns.
        if (done)
            done();
    });
}

void ConfigStore::fail(const QString& why) {
    qCWarning(lcConfig).noquote() << "Configuration fetch failed:" << why;
    m_lastError = why;
    emit lastErrorChanged();
}
