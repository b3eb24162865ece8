#pragma once

#include <QByteArray>
#include <QDateTime>

namespace faults {

// A well-formed catalogue document of `entries` models, shaped like the real one (ids with
// providers and variants, long descriptions, the keys the app ignores), for size and load
// tests. Every curated id of the built-in configuration is among the first entries, so a
// merge finds the whole curated list; a share of the entries is newer than `now` minus a week
// so that the new-model search has real work to do. Deterministic for given arguments.
QByteArray syntheticCatalogue(int entries, const QDateTime& now);

} // namespace faults
