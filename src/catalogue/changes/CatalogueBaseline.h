#pragma once

#include "catalogue/changes/CatalogueDiff.h"
#include "platform/core/Json.h"

#include <QByteArray>

// The catalogue a fetch is compared with, kept on disk between fetches: what the diff reads of
// each entry and no more, a tenth of the catalogue's size.
namespace changes {

inline constexpr int baselineVersion = 1;

// {"version": 1, "fetchedAt": "2026-08-19T10:00:00Z", "data": [...]}: a catalogue document
// whose entries hold only what the diff compares (id, name, context_length, expiration_date,
// and the prices and schedules of pricing the app reads), which decodeCatalogue reads back to
// entries the diff finds no change in. Compact.
QByteArray encodeBaseline(const CatalogueSnapshot& snapshot);
// All or nothing, like the catalogue itself; a file of another version is refused too.
platform::Decoded<CatalogueSnapshot> decodeBaseline(const QByteArray& json);

} // namespace changes
