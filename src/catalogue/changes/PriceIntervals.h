#pragma once

#include "catalogue/changes/ChangeLog.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace changes {

// A stretch of time over which a model's input and output prices held, as the change log
// knows it. Prices are US dollars per million tokens; none where the log cannot tell (a price
// that varied, or one no change and no current catalogue names).
struct PriceInterval {
    // The fetch that first saw these prices (they changed after the fetch before it); invalid
    // when they held before anything the log knows of the model.
    QDateTime from;
    // The fetch that first saw the next prices, or the removal; invalid while they hold.
    QDateTime to;
    std::optional<double> inputPrice;
    std::optional<double> outputPrice;

    // 0.75 × input + 0.25 × output, when both are known.
    std::optional<double> blendedPrice() const;
    friend bool operator==(const PriceInterval&, const PriceInterval&) = default;
};

// The model's current input and output prices as the catalogue writes them (dollars per
// token), for the prices no logged change names.
struct CurrentPrices {
    std::optional<QString> input;
    std::optional<QString> output;
};

// The input and output prices of `modelId` over time, oldest first, from the changes of
// `log` (oldest first): each logged input or output change, the model's addition and removal,
// and its price starting or stopping to vary, begin a new interval. Between two of those, a
// price is the one its latest change set or, before its first change, the one that change
// replaced; a price no change names is `current`'s, in the intervals up to now when the
// model is listed now (`current` given). While it was removed there is no interval. Nothing
// when the log never names the model and `current` is none; one interval of the current
// prices, open at both ends, when only `current` is known.
QList<PriceInterval> priceIntervals(const QString& modelId, const QList<LoggedChange>& log,
                                    const std::optional<CurrentPrices>& current);

} // namespace changes
