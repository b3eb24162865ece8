#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <optional>

namespace platform {
class HttpClient;
}

// One probe of the catalogue endpoint: when its outcome arrived, and how long the answer took
// in milliseconds (none when the probe failed).
struct LatencySample {
    QDateTime timestamp;
    std::optional<double> ms;

    friend bool operator==(const LatencySample&, const LatencySample&) = default;
};

namespace latency {

// Median of the successful samples' times: the middle one, the upper middle one for an even
// count. None when no sample succeeded.
std::optional<double> rollingMedianMs(const QList<LatencySample>& samples);
// Percentage of samples that succeeded, unrounded. None without samples.
std::optional<double> availabilityPct(const QList<LatencySample>& samples);

} // namespace latency

// Probes the catalogue endpoint with a HEAD request every half hour and keeps the last 24
// outcomes, from which it publishes the median response time and the availability. Nothing
// is stored: every launch starts with no samples. A failed probe (no answer, a time-out, a
// server error, an answer that is not HTTP) is a sample without a time, not an error.
class LatencyTracker : public QObject {
    Q_OBJECT
    // [{timestamp, ms}], oldest first; ms is null for a failed probe.
    Q_PROPERTY(QVariantList samples READ sampleMaps NOTIFY samplesChanged)
    // Milliseconds, or null before the first successful probe.
    Q_PROPERTY(QVariant rollingMedianMs READ rollingMedianMsValue NOTIFY rollingMedianMsChanged)
    // 0 to 100, or null before the first probe.
    Q_PROPERTY(QVariant availabilityPct READ availabilityPctValue NOTIFY availabilityPctChanged)

public:
    static constexpr auto probeInterval = std::chrono::minutes(30);
    static constexpr auto probeTimeout = std::chrono::seconds(10);
    static constexpr qsizetype windowSize = 24;

    LatencyTracker(platform::HttpClient& http, QUrl url,
                   platform::Clock clock = platform::systemClock(),
                   std::chrono::milliseconds timeout = probeTimeout, QObject* parent = nullptr);

    // The tracker of the production catalogue address; created on first use.
    static LatencyTracker& shared();
    // Must be called before the first shared() to point it elsewhere (--catalogue-url).
    static void setSharedUrl(const QUrl& url);

    // Probes once now, then every half hour.
    void start();
    // One probe; its sample is added when the outcome arrives. Probes may overlap, each adds
    // its own sample.
    void sample();

    const QList<LatencySample>& samples() const { return m_samples; }
    const std::optional<double>& rollingMedianMs() const { return m_rollingMedianMs; }
    const std::optional<double>& availabilityPct() const { return m_availabilityPct; }

    QVariantList sampleMaps() const;
    QVariant rollingMedianMsValue() const;
    QVariant availabilityPctValue() const;

signals:
    void samplesChanged();
    void rollingMedianMsChanged();
    void availabilityPctChanged();

private:
    void add(LatencySample sample);

    platform::HttpClient& m_http;
    QUrl m_url;
    platform::Clock m_clock;
    std::chrono::milliseconds m_timeout;
    QTimer m_timer;
    QList<LatencySample> m_samples;
    std::optional<double> m_rollingMedianMs;
    std::optional<double> m_availabilityPct;
};
