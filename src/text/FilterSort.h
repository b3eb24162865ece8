#pragma once

#include "catalogue/models/AIModel.h"
#include "text/PriceBasis.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace ui {

// The popover's filters: four chips and five entries of the More popover. The raw value is
// the label shown, the identity and the only text that parses back.
enum class Filter { top10, all, frontier, fast, open, coding, reasoning, vision, longCtx };

// The orders the footer's sort control cycles through, in cycling order.
enum class SortKey { score, popularity, price, speed, context };

QString rawValue(Filter filter);
QString rawValue(SortKey key);
// Exact, case-sensitive raw values only ("Top 10", "intelligence"); anything else is none.
std::optional<Filter> parseFilter(const QString& text);
std::optional<SortKey> parseSortKey(const QString& text);
const QList<Filter>& allFilters();
const QList<SortKey>& allSortKeys();
// score -> popularity -> price -> speed -> context -> score.
SortKey nextSortKey(SortKey key);

// The search text as the list compares it: without surrounding whitespace, lower-cased
// (Unicode default case mapping, whatever the locale). Empty means no search.
QString searchQuery(const QString& text);
// Whether `model`'s name, id, provider or one of its tags contains `query` (a searchQuery).
bool matchesSearch(const AIModel& model, const QString& query);
// Whether `a` goes before `b` in the order of `key`; false both ways for equal keys, so that a
// stable sort keeps ties in their previous order. Prices compare on `basis`.
bool sortsBefore(SortKey key, const AIModel& a, const AIModel& b, const PriceBasis& basis = {});
// A stable sort by `key`; sorting by price on a workload prices each model once.
void sortByKey(QList<const AIModel*>& models, SortKey key, const PriceBasis& basis = {});

// The list the popover shows: the filter, then the search, then a stable sort by `key`, then
// the pinned models moved to the top (each part keeping its order). Pins never add a model.
// Sorted by price: models priced per token (free ones first) by blended price, then those
// whose tokens are free but which charge per image, call or search, by that price, then
// those that charge only for what the record does not itemise, then variable prices. On a
// workload's basis a model priced per token for it goes by its effective price instead.
QList<AIModel> filteredSorted(const QList<AIModel>& models, Filter filter, SortKey key,
                              const QString& searchText, const QSet<QString>& pinnedIds,
                              const PriceBasis& basis = {});

} // namespace ui
