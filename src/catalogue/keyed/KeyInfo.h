#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the key-information route (GET <api>/v1/key, with the user's API key) says of the key's
// own spending, in US dollars.
struct KeyInfo {
    double usage = 0;                     // data.usage: spent with this key, all time
    std::optional<double> limit;          // data.limit: absent when the key has no limit
    std::optional<double> limitRemaining; // data.limit_remaining
    std::optional<QString> limitReset;    // data.limit_reset: "daily", "weekly", "monthly"
    std::optional<double> usageDaily;     // data.usage_daily: the current UTC day
    std::optional<double> usageWeekly;    // data.usage_weekly: the current UTC week
    std::optional<double> usageMonthly;   // data.usage_monthly: the current UTC month

    friend bool operator==(const KeyInfo&, const KeyInfo&) = default;
};

// Strict at the keys above, tolerant of every other key; all or nothing. `data.usage` is
// required, and so is `data.limit`, null when there is no limit (a missing limit must not
// read as none); the others may be missing or null.
platform::Decoded<KeyInfo> decodeKeyInfo(const QByteArray& json);
