#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A watched model and the price, in US dollars per million tokens (the unit of
// AIModel::blendedPrice), at or below which its drop is announced. Identity is `modelId`.
struct PriceAlert {
    QString modelId;
    double threshold = 0;
    // The drop below the threshold has been announced, and is not again until the price is
    // seen above the threshold. Stored, so that a restart (after which no earlier price is
    // known) does not announce the same drop once more.
    bool notified = false;

    friend bool operator==(const PriceAlert&, const PriceAlert&) = default;
};

// The stored alert list: a JSON array of {"modelId": string, "threshold": number} objects,
// with "notified": true on an alert whose drop has been announced. Strict and all or nothing:
// anything else (not JSON, not an array, an element that is not an object, a key missing or of
// the wrong type, a threshold out of the finite range) fails the whole list. Unknown keys are
// ignored, and so is a "notified" that is not true (lists written before it existed may hold
// anything under that name); the order is kept.
platform::Decoded<QList<PriceAlert>> decodePriceAlerts(const QByteArray& json);

// The same list as compact JSON. Every threshold must be finite (JSON has no NaN or infinity).
// "notified" is written only when true, so a list without announced drops reads as before.
QByteArray encodePriceAlerts(const QList<PriceAlert>& alerts);
