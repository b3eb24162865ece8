#pragma once

#include "catalogue/keyed/ProviderOffers.h"

#include <QString>
#include <QVariantMap>

// How one provider's offer of a model reads in the row's details.
namespace ui {

// Input and output price per million tokens: "$0.23 / $0.40", "free / $0.40", "varies" for
// a router whose price depends on the model it picks, and "n/a" when the price is not known.
// Fractions of a cent keep their digits ("$0.075"): providers often differ by less than a cent.
QString offerPrices(const ProviderOffer& offer);

// How the provider has served lately, each figure it has, in this order: "uptime 99.8%
// (30 min) · 99.5% (day)", "latency 421 ms", "38 t/s". Empty when it has none.
QString offerService(const ProviderOffer& offer);

// A percentage with one decimal at most, never rounded up (99.96 reads "99.9%", 100 "100%"):
// an uptime must not read better than it was.
QString uptimeText(double percent);
// "421 ms" below a second, "1.2 s" from a second on.
QString latencyText(double milliseconds);

// The inverse of offerToVariantMap, for offers that come back from QML.
ProviderOffer offerFromMap(const QVariantMap& map);

} // namespace ui
