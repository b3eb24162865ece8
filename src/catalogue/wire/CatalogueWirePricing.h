#pragma once

#include "catalogue/wire/CatalogueWire.h"

#include <QJsonObject>
#include <QString>

namespace catalogue::detail {

// Reads the object under an entry's `pricing` key, `path` naming it for messages. Shared by
// both catalogue decoders, so that they agree on every pricing object by construction.
//
// `prompt` and `completion` are strict: anything but a string or null fails, with the reason
// in `reader`. Everything else is lenient and never fails: a value of the wrong shape is read
// as absent and noted in `out.ignored`, and an override entry with a condition that cannot be
// read (or is unknown) is left out, noted likewise.
bool decodePricing(platform::JsonReader& reader, const QJsonObject& object, const QString& path,
                   ORPricing& out);

// The pieces of decodePricing, for a decoder that walks the common shapes itself.
// The member holding the price under `key`, or null for a key that is no price the app reads.
std::optional<QString> ORPrices::*priceMember(QLatin1String key);
// Whether the text under a key that is not itemised is a price above zero.
bool isOtherCharge(const QString& text);
// `pricing.overrides` (at `path`): the entries that can be applied, the rest noted in
// `ignored`.
QList<OROverride> decodeOverrides(const QJsonValue& value, const QString& path,
                                  QStringList& ignored);

} // namespace catalogue::detail
