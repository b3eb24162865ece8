/*
 * Measures how quickly the catalogue endpoint answers by sending a HEAD request on a timer and
 * timing each reply. Each reply becomes a sample, with a null time when the request failed or the
 * server answered 500 or above; add keeps only the latest windowSize samples and recomputes the
 * median and availability from them. The results are exposed as QVariants, null while nothing is
 * known. One process-wide tracker comes from shared(), built with whatever URL setSharedUrl last
 * stored before that first call.
 */
#include "tracking/LatencyTracker.h"

#include "platform/core/Endpoints.h"
#include "platform/core/Http.h"

#include <QVariantMap>

#include <algorithm>

namespace latency {

// Failed probes carry no time and are left out, so the median covers answered probes only.
std::optional<double> rollingMedianMs(const QList<LatencySample>& samples) {
    QList<double> times;
    for (const LatencySample& s : samples) {
        if (s.ms)
            times.append(*s.ms);
    }
    if (times.isEmpty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    // For an even count this picks the upper middle: [10, 20, 30, 40] gives index 2, 30 ms.
    return times.at(times.size() / 2);
}

std::optional<double> availabilityPct(const QList<LatencySample>& samples) {
    if (samples.isEmpty())
        return std::nullopt;
    const auto answered = std::count_if(samples.begin(), samples.end(),
                                        [](const LatencySample& s) { return s.ms.has_value(); });
    // Every sample counts in the denominator: 3 answered out of 4 gives 75.
    return double(answered) / double(samples.size()) * 100.0;
}

} // namespace latency

namespace {
QUrl& sharedUrl() {
    // Initialised once, on first use, so setSharedUrl can change it before the tracker is built.
    static QUrl url = platform::defaultCatalogueUrl();
    return url;
}
} // namespace

LatencyTracker::LatencyTracker(platform::HttpClient& http, QUrl url, platform::Clock clock,
                               std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_url(std::move(url))
    , m_clock(std::move(clock))
    , m_timeout(timeout)
    , m_timer(this) {
    m_timer.setInterval(probeInterval);
    connect(&m_timer, &QTimer::timeout, this, &LatencyTracker::sample);
}

LatencyTracker& LatencyTracker::shared() {
    // The URL is read only here; calling setSharedUrl after the first shared() leaves this
    // tracker's URL as it was.
    static LatencyTracker tracker(platform::HttpClient::shared(), sharedUrl());
    return tracker;
}

void LatencyTracker::setSharedUrl(const QUrl& url) {
    sharedUrl() = url;
}

void LatencyTracker::start() {
    // Probing once at once gives a first sample without waiting a whole probeInterval.
    sample();
    m_timer.start();
}

void LatencyTracker::sample() {
    platform::HttpOptions options;
    options.timeout = m_timeout;
    options.head = true;
    // The start time is taken before sending, so the measured time includes queueing in the HTTP
    // client.
    const QDateTime started = m_clock();
    m_http.send(m_url, options, this, [this, started](const platform::HttpResult& result) {
        const QDateTime now = m_clock();
        // Any HTTP answer below 500 shows the endpoint is up, even a 404 or a 429.
        const bool answered = !result.failed() && result.isHttp && result.status < 500;
        std::optional<double> ms;
        if (answered)
            ms = double(std::max<qint64>(0, started.msecsTo(now)));
        add(LatencySample{now, ms});
    });
}

void LatencyTracker::add(LatencySample sample) {
    m_samples.append(std::move(sample));
    // Only the oldest samples at the front are dropped, keeping the window in time order.
    if (m_samples.size() > windowSize)
        m_samples.remove(0, m_samples.size() - windowSize);
    // samplesChanged fires before the median and availability are recomputed, so a handler of that
    // signal still reads the previous statistics.
    emit samplesChanged();
    m_rollingMedianMs = latency::rollingMedianMs(m_samples);
    emit rollingMedianMsChanged();
    m_availabilityPct = latency::availabilityPct(m_samples);
    emit availabilityPctChanged();
}

QVariantList LatencyTracker::sampleMaps() const {
    QVariantList list;
    list.reserve(m_samples.size());
    for (const LatencySample& s : m_samples)
        list.append(QVariantMap{{QStringLiteral("timestamp"), s.timestamp},
                                {QStringLiteral("ms"), s.ms ? QVariant(*s.ms) : QVariant()}});
    return list;
}

// A null QVariant stands for no answered probe yet.
QVariant LatencyTracker::rollingMedianMsValue() const {
    return m_rollingMedianMs ? QVariant(*m_rollingMedianMs) : QVariant();
}

QVariant LatencyTracker::availabilityPctValue() const {
    return m_availabilityPct ? QVariant(*m_availabilityPct) : QVariant();
}
