#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace faults {

// A well-formed catalogue document of `entries` models, shaped like the real one (ids with
// providers and variants, long descriptions, the keys the app ignores), for size and load
// tests. The first entries carry `leadingIds` (the curated ids, say, so that a merge finds
// the whole curated list); one entry in forty is less than a week older than `now`, so that
// the new-model search has real work to do. Deterministic for given arguments.
QByteArray syntheticCatalogue(int entries, const QDateTime& now,
                              const QStringList& leadingIds = {});

} // namespace faults
