#include "catalogue/models/EffectivePrice.h"

#include "catalogue/models/Pricing.h"

#include <algorithm>
#include <cmath>

namespace catalogue {

namespace {

// The threshold of the tier, or of the window for long prompts, whose prices
// pricing::forRequest gives a request of `promptTokens` at `now`.
std::optional<qint64> tierAbove(const AIModel& model, qint64 promptTokens, const QDateTime& now) {
    std::optional<qint64> threshold;
    for (const PriceTier& tier : model.tiers)
        if (tier.minPromptTokens < promptTokens)
            threshold = tier.minPromptTokens;
    for (const PriceWindow& window : model.timeWindows)
        if (window.minPromptTokens && *window.minPromptTokens < promptTokens && now.isValid() &&
            pricing::isOpen(window, now))
            threshold = window.minPromptTokens;
    return threshold;
}

// Token prices of 0 on a model that is not free: it charges per image, per call or for what
// the record does not itemise.
bool chargesNoTokens(const AIModel& model) {
    return model.inputPrice == 0 && model.outputPrice == 0 && !model.isFree();
}

// The price of one input token written to the cache for `lifetime`, at the prices the call
// pays, or none when the model has no write price for that lifetime.
std::optional<double> writePrice(CacheLifetime lifetime, const TokenPrices& prices) {
    return lifetime == CacheLifetime::oneHour ? prices.cacheWrite1h : prices.cacheWrite;
}

// effectivePrice for a workload already clamped.
EffectivePrice priceOf(const AIModel& model, const Workload& w, const QDateTime& now) {
    EffectivePrice result;
    const double total = w.inputTokens + w.outputTokens;
    result.exceedsContext = model.context && double(*model.context) < total;
    result.chargesPerCall = model.extraPrices.request.value_or(0) > 0;
    if (model.variablePrice) {
        result.varies = true;
        return result;
    }
    if (chargesNoTokens(model)) {
        result.unpriced = true;
        return result;
    }
    if (!(total > 0)) {
        result.emptyCall = true;
        return result;
    }
    if (model.isFree()) {
        result.perMillion = 0.0;
        return result;
    }

    // The whole call is priced at the tier its prompt selects, as the calculator prices it.
    const qint64 promptTokens = qint64(std::ceil(w.inputTokens));
    const TokenPrices prices = pricing::forRequest(model, promptTokens, now);
    result.tierAbove = tierAbove(model, promptTokens, now);

    const double cached = w.inputTokens * w.cachedPercent / 100.0;
    const double written = w.inputTokens * w.writtenPercent / 100.0;
    const double uncached = std::max(0.0, w.inputTokens - cached - written);

    result.noCachePrice = cached > 0 && !prices.cacheRead;
    const double cachedPrice = prices.cacheRead.value_or(prices.input);
    double writtenPrice = prices.input;
    if (written > 0) {
        const std::optional<double> price = writePrice(w.cacheLifetime, prices);
        result.noCacheWritePrice = !price;
        writtenPrice = price.value_or(prices.input);
    }

    // Shares of the call's tokens, input first and output last: with nothing cached or written
    // this is 0.75 × input + 0.25 × output for a 3:1 call to the last bit, as the blended price.
    result.perMillion = uncached / total * prices.input + cached / total * cachedPrice +
                        written / total * writtenPrice + w.outputTokens / total * prices.output;
    return result;
}

} // namespace

EffectivePrice effectivePrice(const AIModel& model, const Workload& workload,
                              const QDateTime& now) {
    return priceOf(model, clamped(workload).workload, now);
}

QList<EffectivePrice> effectivePrices(const QList<AIModel>& models, const Workload& workload,
                                      const QDateTime& now) {
    const Workload call = clamped(workload).workload;
    QList<EffectivePrice> prices;
    prices.reserve(models.size());
    for (const AIModel& model : models)
        prices.append(priceOf(model, call, now));
    return prices;
}

} // namespace catalogue
