#pragma once

#include "catalogue/changes/PriceIntervals.h"
#include "tracking/PriceHistory.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

// The price history written out for `pricelark --history`: pure gathering and formatting.
namespace app {

// One model's prices over time: its daily snapshots when the history has any, else its
// prices between the catalogue changes the change log saw.
struct ModelHistory {
    QString id;
    QList<PriceSnapshot> days;               // oldest first
    QList<changes::PriceInterval> intervals; // only when there are no days
};

// The history of `id`, or of every model when `id` is empty: each model of the daily history
// (in the order first recorded), then, when no id is given, each model the change log names
// that has no daily prices (in the order first logged). A model without daily prices takes
// its intervals from `log`, its prices no change names from `current` (the catalogue now, by
// id). Nothing for an id that neither the history, the log nor `current` knows.
QList<ModelHistory> gatherHistory(const QString& id, const QList<PriceSnapshot>& snapshots,
                                  const QList<changes::LoggedChange>& log,
                                  const QHash<QString, changes::CurrentPrices>& current);

// RFC 4180 with a header row (id, source, day, from, to, input_price, output_price,
// blended_price), lines ending in CRLF: one record per day ("daily": the day in `zone`) or
// per interval ("changes": from and to as UTC ISO 8601, empty when open). Prices in dollars
// per million tokens, empty when unknown; catalogue text is made inert as in the change log's
// CSV.
QByteArray historyAsCsv(const QList<ModelHistory>& models, const QTimeZone& zone);
// {"models": [{"id", "source", "prices": [...]}]}: "daily" prices {"day", "inputPrice",
// "outputPrice", "blendedPrice"}, "changes" prices {"from", "to", "inputPrice", "outputPrice",
// "blendedPrice"}, null where unknown or open. Indented.
QByteArray historyAsJson(const QList<ModelHistory>& models, const QTimeZone& zone);

} // namespace app
