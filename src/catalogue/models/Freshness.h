#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

// How far the data on show can be trusted.
enum class Freshness {
    Live,    // the last fetch succeeded and is younger than twice the refresh interval
    Stale,   // there is data, but the last fetch failed or it is older than that
    Offline, // there is no data at all
};
Q_DECLARE_METATYPE(Freshness)

// "live", "stale", "offline": the words scripts and status bars read.
QString freshnessName(Freshness freshness);
// The state a word of freshnessName() names; none for any other text.
std::optional<Freshness> freshnessNamed(const QString& name);

// The state of data fetched at `fetchedAt` (invalid when there is none) as of `now`, given
// whether the most recent attempt to fetch failed. A fetch time later than `now` means the
// clock was set back since the fetch: how old the data is cannot be told, so it is stale
// until the next fetch records a time from the clock as it is now.
Freshness freshnessOf(const QDateTime& fetchedAt, bool lastAttemptFailed, const QDateTime& now,
                      std::chrono::seconds refreshInterval);

// When data fetched at `fetchedAt` stops being live by age alone.
QDateTime staleAfter(const QDateTime& fetchedAt, std::chrono::seconds refreshInterval);

// How long to wait before trying again after `failures` failed fetches in a row (1 or more):
// one minute, then two, four, eight..., never longer than the refresh interval.
std::chrono::seconds retryDelay(int failures, std::chrono::seconds refreshInterval);
