#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A watched model and the price, in US dollars per million tokens (the unit of
// AIModel::blendedPrice), at or below which its drop is announced. Identity is `modelId`.
struct PriceAlert {
    QString modelId;
    double threshold = 0;

    friend bool operator==(const PriceAlert&, const PriceAlert&) = default;
};

// The stored alert list: a JSON array of {"modelId": string, "threshold": number} objects.
// Strict and all or nothing: anything else (not JSON, not an array, an element that is not
// an object, a key missing or of the wrong type, a threshold out of the finite range) fails
// the whole list. Unknown keys are ignored; the order is kept.
platform::Decoded<QList<PriceAlert>> decodePriceAlerts(const QByteArray& json);

// The same list as compact JSON. Every threshold must be finite (JSON has no NaN or infinity).
QByteArray encodePriceAlerts(const QList<PriceAlert>& alerts);
