#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/wire/CatalogueWire.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

// The rules of a model's conditional prices: long-context tiers and time-of-day windows, from
// the catalogue's `pricing.overrides` to the prices that apply to one request.
namespace pricing {

// A price text in dollars per token (decimalShift 6, giving dollars per million tokens) or per
// unit (decimalShift 0). Absent for absent text, text that is not a finite decimal number,
// and a negative price, which is no price of its own.
std::optional<double> knownPrice(const std::optional<QString>& text, int decimalShift);

// The long-context tiers of a pricing, by threshold ascending, each threshold once. The tier
// of threshold T holds the prices of a request just over T tokens: the base prices replaced,
// key by key, by every tier entry with a threshold up to T, later entries winning. Entries
// that also name a time of day are windows, not tiers.
QList<PriceTier> tiersOf(const ORPricing& pricing, const TokenPrices& base);
// The time windows of a pricing in catalogue order, each with the base prices replaced, key
// by key, by the window's own. A window that also names a prompt size starts from the prices
// of the tier just over that size instead of the base.
QList<PriceWindow> windowsOf(const ORPricing& pricing, const TokenPrices& base);

// The model's top-level token prices.
TokenPrices topLevel(const AIModel& model);
// The prices of a request with `promptTokens` prompt tokens: those of the tier with the
// highest threshold strictly below it, or the top-level prices.
TokenPrices forPromptTokens(const AIModel& model, qint64 promptTokens);
// The prices of a request with `promptTokens` prompt tokens made at `moment`: those of the
// last window for long prompts that is open then and whose threshold lies strictly below the
// prompt, else forPromptTokens. Windows without a prompt-size condition are already in the
// top-level prices, which the catalogue gives for the window open when it was fetched.
TokenPrices forRequest(const AIModel& model, qint64 promptTokens, const QDateTime& moment);
// The window whose prices any request pays at `moment`: the last window without a
// prompt-size condition open then, or null when none is (the top-level prices apply).
const PriceWindow* windowInForce(const AIModel& model, const QDateTime& moment);

// Whether `window` is open at `moment`. A window that wraps past midnight belongs to the day
// it opened on: Monday's 22:00-02:00 window is open at 01:00 on Tuesday.
bool isOpen(const PriceWindow& window, const QDateTime& moment);

// HHMM as four digits ("0100").
QString hhmmText(int hhmm);
// The wall-clock time in `zone` of the UTC time of day `hhmm` on `utcDate` (2400 is the
// midnight that ends the date).
QTime localTimeOf(int hhmm, QDate utcDate, const QTimeZone& zone);

} // namespace pricing
