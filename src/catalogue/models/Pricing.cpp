/*
 * Builds a model's conditional prices from catalogue overrides and picks those a request pays.
 * tiersOf and windowsOf fold entries over base prices through overlaid; forPromptTokens,
 * forRequest and windowInForce choose from a model's tier and window lists by prompt size and,
 * through isOpen, by UTC time of day.
 */
#include "catalogue/models/Pricing.h"

#include <algorithm>

namespace pricing {

namespace {

constexpr int minutesPerDay = 24 * 60;

// 2230 gives 22 × 60 + 30 = 1350; 2400 wraps to 0, the same minute as 0000.
int minutesOf(int hhmm) {
    return (hhmm / 100 * 60 + hhmm % 100) % minutesPerDay;
}

// `base` with each token price the entry gives replacing its own.
TokenPrices overlaid(TokenPrices base, const ORPrices& entry) {
    // Texts are per token, shifted six places to per million; an absent, unparsable or negative
    // price keeps the base's value.
    if (const auto input = knownPrice(entry.prompt, 6))
        base.input = *input;
    if (const auto output = knownPrice(entry.completion, 6))
        base.output = *output;
    if (const auto cacheRead = knownPrice(entry.inputCacheRead, 6))
        base.cacheRead = cacheRead;
    if (const auto cacheWrite = knownPrice(entry.inputCacheWrite, 6))
        base.cacheWrite = cacheWrite;
    if (const auto cacheWrite1h = knownPrice(entry.inputCacheWrite1h, 6))
        base.cacheWrite1h = cacheWrite1h;
    return base;
}

bool isTier(const OROverride& entry) {
    return entry.minPromptTokens && !entry.isTimeWindow();
}

// The prices of a request just over `threshold` prompt tokens, whatever the time.
TokenPrices tierPrices(const ORPricing& pricing, TokenPrices base, qint64 threshold) {
    // Entries apply in catalogue order, so a later qualifying entry overrides an earlier one key
    // by key.
    for (const OROverride& entry : pricing.overrides)
        if (isTier(entry) && *entry.minPromptTokens <= threshold)
            base = overlaid(base, entry.prices);
    return base;
}

} // namespace

std::optional<double> knownPrice(const std::optional<QString>& text, int decimalShift) {
    if (!text)
        return std::nullopt;
    const std::optional<double> price = shiftedDecimal(*text, decimalShift);
    return price && *price >= 0 ? price : std::nullopt;
}

QList<PriceTier> tiersOf(const ORPricing& pricing, const TokenPrices& base) {
    QList<qint64> thresholds;
    for (const OROverride& entry : pricing.overrides)
        if (isTier(entry) && !thresholds.contains(*entry.minPromptTokens))
            thresholds.append(*entry.minPromptTokens);
    // Overrides at 200000 and 128000 give 128000 then 200000; the 200000 tier keeps the 128000
    // entry's keys it does not set itself.
    std::sort(thresholds.begin(), thresholds.end());

    QList<PriceTier> tiers;
    for (const qint64 threshold : thresholds)
        tiers.append({threshold, tierPrices(pricing, base, threshold)});
    return tiers;
}

QList<PriceWindow> windowsOf(const ORPricing& pricing, const TokenPrices& base) {
    QList<PriceWindow> windows;
    for (const OROverride& entry : pricing.overrides) {
        if (!entry.isTimeWindow())
            continue;
        const TokenPrices from =
            entry.minPromptTokens ? tierPrices(pricing, base, *entry.minPromptTokens) : base;
        windows.append({*entry.utcStart, entry.utcEnd.value_or(0), entry.utcDays,
                        overlaid(from, entry.prices), entry.minPromptTokens});
    }
    return windows;
}

TokenPrices topLevel(const AIModel& model) {
    const ExtraPrices& e = model.extraPrices;
    return {model.inputPrice, model.outputPrice, e.cacheRead, e.cacheWrite, e.cacheWrite1h};
}

TokenPrices forPromptTokens(const AIModel& model, qint64 promptTokens) {
    TokenPrices prices = topLevel(model);
    // With ascending thresholds the last match is the highest below the prompt: 128000 tokens keep
    // the prices under a 128000 tier, and 128001 take it.
    for (const PriceTier& tier : model.tiers)
        if (tier.minPromptTokens < promptTokens)
            prices = tier.prices;
    return prices;
}

TokenPrices forRequest(const AIModel& model, qint64 promptTokens, const QDateTime& moment) {
    TokenPrices prices = forPromptTokens(model, promptTokens);
    for (const PriceWindow& window : model.timeWindows)
        if (window.minPromptTokens && *window.minPromptTokens < promptTokens && moment.isValid() &&
            isOpen(window, moment))
            prices = window.prices;
    return prices;
}

const PriceWindow* windowInForce(const AIModel& model, const QDateTime& moment) {
    // Points into model.timeWindows, so it is valid only while that list is unchanged.
    const PriceWindow* inForce = nullptr;
    for (const PriceWindow& window : model.timeWindows)
        if (!window.minPromptTokens && moment.isValid() && isOpen(window, moment))
            inForce = &window;
    return inForce;
}

bool isOpen(const PriceWindow& window, const QDateTime& moment) {
    const QDateTime utc = moment.toUTC();
    const int now = utc.time().hour() * 60 + utc.time().minute();
    const int start = minutesOf(window.utcStart);
    // For 2200 to 0200 the start is 1320 and the length is (120 − 1320 + 1440) % 1440 = 240; at
    // 01:00 the window is 180 minutes in and open. Equal ends mean the whole day.
    int length = (minutesOf(window.utcEnd) - start + minutesPerDay) % minutesPerDay;
    if (length == 0)
        length = minutesPerDay;
    if ((now - start + minutesPerDay) % minutesPerDay >= length)
        return false;
    // Before the start minute the window opened on the previous UTC day; dayOfWeek counts Monday
    // as 1.
    const QDate opened = now >= start ? utc.date() : utc.date().addDays(-1);
    return !window.days || window.days->contains(opened.dayOfWeek());
}

QString hhmmText(int hhmm) {
    return QStringLiteral("%1").arg(hhmm, 4, 10, QLatin1Char('0'));
}

QTime localTimeOf(int hhmm, QDate utcDate, const QTimeZone& zone) {
    const QDateTime utc(utcDate, QTime(0, 0), QTimeZone::utc());
    // 2400 adds 1440 minutes, the next day's midnight, before conversion into the zone.
    return utc.addSecs(qint64(hhmm / 100 * 60 + hhmm % 100) * 60).toTimeZone(zone).time();
}

} // namespace pricing
