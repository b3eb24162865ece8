#pragma once

#include "catalogue/CatalogueWire.h"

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

} // namespace catalogue::detail
