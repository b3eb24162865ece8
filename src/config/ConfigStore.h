#pragma once

#include "config/RemoteConfig.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <optional>

class QSettings;
namespace platform {
class HttpClient;
}

// Holds the current configuration document: the cached copy of the last good fetch, else the
// built-in one, from the moment it exists; refreshed once at start() and then hourly.
class ConfigStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime lastFetch READ lastFetch NOTIFY lastFetchChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    static constexpr auto refreshInterval = std::chrono::hours(1);
    static constexpr auto requestTimeout = std::chrono::seconds(8);
    // The document is a few kilobytes and its bytes are cached in the settings file, which
    // must stay small enough to be rewritten on every change of a preference.
    static constexpr qint64 maxBodyBytes = 1024 * 1024;
    static inline const QString cachedKey = QStringLiteral("Pricelark.RemoteConfig.cached");
    static inline const QString lastFetchKey = QStringLiteral("Pricelark.RemoteConfig.lastFetch");

    // ReadOnly reads the cache but never writes it (the one-shot --print mode writes no state).
    enum class Persistence { ReadWrite, ReadOnly };

    ConfigStore(QSettings& settings, platform::HttpClient& http, QUrl url,
                platform::Clock clock = platform::systemClock(),
                Persistence persistence = Persistence::ReadWrite, QObject* parent = nullptr);

    // The process-wide store over the user's settings and the production address.
    static ConfigStore& shared();
    // Must be called before the first shared() to point it elsewhere (--config-url).
    static void setSharedUrl(const QUrl& url);

    const RemoteConfig& config() const { return m_config; }
    QDateTime lastFetch() const { return m_lastFetch; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    void start();
    // Tests shorten the time-out; the app keeps requestTimeout.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Fetches once; `done` (optional) runs when this fetch has ended, either way.
    void refresh(std::function<void()> done = {});

signals:
    void configChanged();
    void lastFetchChanged();
    void lastErrorChanged();

private:
    void fail(const QString& why);

    QSettings& m_settings;
    platform::HttpClient& m_http;
    QUrl m_url;
    platform::Clock m_clock;
    Persistence m_persistence;
    std::chrono::milliseconds m_timeout = requestTimeout;
    RemoteConfig m_config;
    QDateTime m_lastFetch;
    std::optional<QString> m_lastError;
    QTimer m_refreshTimer;
};
