#pragma once

#include "catalogue/wire/CatalogueWire.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace catalogue::detail {

// The catalogue decoder on simdjson: the same rules as the QJsonDocument decoder, about five
// times faster on a real catalogue. It only ever answers with a success that the QJsonDocument
// decoder would give too, value for value; for everything else (a document it cannot read, a
// wrong type, or a corner where the two parsers' notions of JSON differ) it declines with
// nullopt and decodeCatalogue asks the QJsonDocument decoder, which also words the error.
std::optional<QList<ORModel>> decodeCatalogueFast(const QByteArray& json);

} // namespace catalogue::detail
