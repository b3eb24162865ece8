/*
 * Judges catalogue data as live, stale or offline, converts those states to and from words, and
 * spaces out retries. freshnessOf uses staleAfter for its age test; freshnessNamed inverts
 * freshnessName by trying each state in turn.
 */
#include "catalogue/models/Freshness.h"

#include <algorithm>

QString freshnessName(Freshness freshness) {
    switch (freshness) {
    case Freshness::Live:
        return QStringLiteral("live");
    case Freshness::Stale:
        return QStringLiteral("stale");
    case Freshness::Offline:
        // Offline, and any value outside the three named states, falls through to the return
        // below.
        break;
    }
    return QStringLiteral("offline");
}

QDateTime staleAfter(const QDateTime& fetchedAt, std::chrono::seconds refreshInterval) {
    return fetchedAt.addSecs(2 * refreshInterval.count());
}

std::optional<Freshness> freshnessNamed(const QString& name) {
    for (const Freshness f : {Freshness::Live, Freshness::Stale, Freshness::Offline}) {
        if (freshnessName(f) == name)
            return f;
    }
    return std::nullopt;
}

Freshness freshnessOf(const QDateTime& fetchedAt, bool lastAttemptFailed, const QDateTime& now,
                      std::chrono::seconds refreshInterval) {
    if (!fetchedAt.isValid())
        return Freshness::Offline;
    if (lastAttemptFailed || fetchedAt > now || now >= staleAfter(fetchedAt, refreshInterval))
        return Freshness::Stale;
    return Freshness::Live;
}

std::chrono::seconds retryDelay(int failures, std::chrono::seconds refreshInterval) {
    using namespace std::chrono_literals;
    // Doubling stops well before the shift could overflow; the interval caps it anyway.
    const int doublings = std::clamp(failures - 1, 0, 20);
    const std::chrono::seconds delay = 60s * (qint64(1) << doublings);
    // Three failures give 60 s × 4 = 240 s, cut to 120 s by a 120 s interval; a zero interval
    // still yields 1 s.
    return std::max(std::min(delay, refreshInterval), std::chrono::seconds(1));
}
