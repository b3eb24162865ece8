#pragma once

#include "catalogue/keyed/KeyInfo.h"
#include "catalogue/keyed/KeyedRequest.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <optional>

namespace platform {
class HttpClient;
}

// The spending of the user's API key and what is left of its limit, for the footer. Refreshed
// with the catalogue (the app calls refresh() after each catalogue fetch) and whenever the key
// changes; without a key it asks nothing and shows nothing.
class KeyStatusStore : public QObject {
    Q_OBJECT
    // "noKey", "loading", "loaded", "keyRefused" or "failed".
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    // Figures to show: the last successful fetch for the current key. A failed refresh keeps
    // them (with `state` and `lastError` saying it failed).
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(double usage READ usage NOTIFY changed)
    // Null when the key has no limit.
    Q_PROPERTY(QVariant limit READ limit NOTIFY changed)
    // Null when the answer did not give it.
    Q_PROPERTY(QVariant limitRemaining READ limitRemaining NOTIFY changed)
    // "daily", "weekly", "monthly", or empty when the limit never resets.
    Q_PROPERTY(QString limitReset READ limitReset NOTIFY changed)
    Q_PROPERTY(QVariant usageDaily READ usageDaily NOTIFY changed)
    Q_PROPERTY(QVariant usageWeekly READ usageWeekly NOTIFY changed)
    Q_PROPERTY(QVariant usageMonthly READ usageMonthly NOTIFY changed)
    // One line of it: "$25.50 spent · $74.50 of $100.00 left", "$25.50 spent · no limit";
    // empty without figures.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // Why the last refresh failed; empty after a success.
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(QDateTime lastFetch READ lastFetch NOTIFY changed)

public:
    // Never Idle: without a key the store is NoKey, with one it has asked.
    using State = KeyedState;

    static constexpr auto requestTimeout = std::chrono::seconds(30);

    // `apiModelsUrl`: the models route of the API the key is sent to
    // (platform::Endpoints::apiModels()); the key's route lies beside it.
    KeyStatusStore(platform::HttpClient& http, QUrl apiModelsUrl,
                   platform::Clock clock = platform::systemClock(), QObject* parent = nullptr);

    // Where the key's spending is asked for.
    QUrl url() const { return m_url; }

    // The key the requests carry; empty for none. A new key is asked about at once.
    void setApiKey(const QString& key);
    // Tests shorten the time-out; the app keeps requestTimeout.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    State state() const { return m_state; }
    QString stateName() const;
    const std::optional<KeyInfo>& info() const { return m_info; }
    bool hasInfo() const { return m_info.has_value(); }
    double usage() const { return m_info ? m_info->usage : 0; }
    QVariant limit() const;
    QVariant limitRemaining() const;
    QString limitReset() const;
    QVariant usageDaily() const;
    QVariant usageWeekly() const;
    QVariant usageMonthly() const;
    QString summary() const;
    QString lastError() const { return m_lastError; }
    QDateTime lastFetch() const { return m_lastFetch; }

    // Fetches the key information again; a refresh still in flight is dropped for it. Does
    // nothing without a key.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    void finish(const KeyedAnswer& answer);

    platform::HttpClient& m_http;
    QUrl m_url;
    QUrl m_apiModelsUrl;
    platform::Clock m_clock;
    QString m_key;
    std::chrono::milliseconds m_timeout = requestTimeout;

    State m_state = State::NoKey;
    std::optional<KeyInfo> m_info;
    QString m_lastError;
    QDateTime m_lastFetch;
    QPointer<QObject> m_request; // the request in flight; deleting it abandons the request
};
