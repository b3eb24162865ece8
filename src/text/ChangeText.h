#pragma once

#include "catalogue/changes/CatalogueDiff.h"

#include <QDate>
#include <QString>

#include <optional>

// How one catalogue change reads, in the view and in the exports alike.
namespace app {

// "Input", "Output", "Cache read", "Cache write", "Cache write (1 h)", "Reasoning",
// "Per request", "Per image", "Web search".
QString priceKeyLabel(changes::PriceKey key);

// A price value of the log (wire text, dollars per token or per unit) as the views write
// prices: per million tokens for token prices, per unit otherwise ("$1.25", "$0.0125"), "free"
// at 0, "varies" below 0, "—" when absent, and the text itself when it is no number.
QString priceValueText(changes::PriceKey key, const std::optional<QString>& value);

// What changed, in a few words: "Added", "Removed", "Free variant ended", "Input $1.25 → $0.63
// (−50 %)", "Leaves 31 Dec (18 days)" (days counted from `today`, the year added when it is
// not this year's, the days left out beyond a year), "No longer leaving", "Context 128k →
// 200k", "Long-context prices changed", "Time-of-day prices added", "Price now varies".
QString changeLine(const changes::Change& change, QDate today);

// The days ahead within which a model's leaving is news: the views say so in its details and
// list it under "Leaving soon".
inline constexpr int leavingSoonDays = 30;

// "Leaves 31 Dec (18 days)", "Leaves 13 Dec (today)", "Leaves 5 Jan 2027 (23 days)" (the year
// when it is not this year's), "Leaves 31 Dec 2098" (no days beyond a year), "Was to leave
// 1 Dec" (a day already past): a model's leaving day as `today` sees it.
QString leavingText(QDate date, QDate today);

// Whether `date` is at most leavingSoonDays ahead of `today`. A day already past counts: the
// catalogue that still lists the model will drop it any time.
bool leavesSoon(QDate date, QDate today);

// "−50 %", "+25 %", "+0.4 %": the change from `from` to `to`, whole percent from 1 % on.
// None when `from` is not above 0 or nothing changed.
std::optional<QString> percentChange(double from, double to);

} // namespace app
