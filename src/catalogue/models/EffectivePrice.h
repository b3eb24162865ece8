#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Workload.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace catalogue {

// What one call of the user's workload costs on a model, per token of the call.
struct EffectivePrice {
    // US dollars per million tokens of the call (input and output together). None when the
    // price varies, when the model charges for no tokens, and for a call of no tokens.
    std::optional<double> perMillion;

    // The price depends on the model a router picks: "varies", never a number.
    bool varies = false;
    // The model charges per image, per call or for what the record does not itemise, and
    // nothing per token: it has no price per token to show.
    bool unpriced = false;
    // The workload has no tokens at all.
    bool emptyCall = false;
    // Cached input was priced at the input price, for want of a cache-read price.
    bool noCachePrice = false;
    // Input written to the cache was priced at the input price, for want of a write price for
    // the workload's cache lifetime (a one-hour write never takes the five-minute price).
    bool noCacheWritePrice = false;
    // The model also charges per call, which is not in the number (as it is not in the
    // blended price).
    bool chargesPerCall = false;
    // The input and output tokens of the call do not fit the model's known context. The number
    // is still given; the calculator lists such models after the ones that take the call.
    bool exceedsContext = false;
    // The `min_prompt_tokens` of the long-context tier (or window for long prompts) whose
    // prices the whole call pays; none for the base prices.
    std::optional<qint64> tierAbove;

    friend bool operator==(const EffectivePrice&, const EffectivePrice&) = default;
};

// The cost of one call of `workload` (clamped first) divided by its tokens. Uncached input pays
// the input price, cached input the cache-read price, written input the write price of the
// cache lifetime (five minutes: cacheWrite, one hour: cacheWrite1h), output the output price;
// all at the prices the call's input size selects, as a request made at `now` pays them
// (pricing::forRequest): the whole call switches tier, and only when its input is strictly above
// the tier's min_prompt_tokens. A missing cache-read or write price falls back to the input
// price with a flag, never to zero. A free model's price is 0.
//
// The number is the sum of each price weighted by its share of the call's tokens, so a call of
// three input tokens per output token, nothing cached and no tier crossed gives exactly the
// blended price (0.75 × input + 0.25 × output).
EffectivePrice effectivePrice(const AIModel& model, const Workload& workload, const QDateTime& now);

// effectivePrice of every model, in the order of `models`, for a new workload.
QList<EffectivePrice> effectivePrices(const QList<AIModel>& models, const Workload& workload,
                                      const QDateTime& now);

} // namespace catalogue
