/*
 * Filters, searches and sorts the model list the popover shows. Two static tables pair each Filter
 * and SortKey with its raw text; rawValue, the parsers, allFilters and allSortKeys all read them,
 * so a table's order is the order those lists give and the order nextSortKey cycles through.
 * filteredSorted runs applyFilter, then the search, then a stable sort, then moves pinned models
 * to the top. Sorting by price sets each model in a group and an amount through pricePlace; on a
 * workload, byPricePlace works each place out once rather than on every comparison.
 */
#include "text/FilterSort.h"

#include "text/PriceText.h"

#include <algorithm>
#include <limits>

namespace ui {

namespace {

struct FilterCase {
    Filter filter;
    QString raw;
};

// Raw texts must stay distinct: parseFilter returns the first entry whose text equals the input.
const QList<FilterCase>& filterCases() {
    static const QList<FilterCase> cases = {
        {Filter::top10, QStringLiteral("Top 10")},
        {Filter::all, QStringLiteral("All")},
        {Filter::frontier, QStringLiteral("Frontier")},
        {Filter::fast, QStringLiteral("Fast")},
        {Filter::open, QStringLiteral("Open")},
        {Filter::coding, QStringLiteral("Coding")},
        {Filter::reasoning, QStringLiteral("Reasoning")},
        {Filter::vision, QStringLiteral("Vision")},
        {Filter::longCtx, QStringLiteral("Long context")},
    };
    return cases;
}

struct SortCase {
    SortKey key;
    QString raw;
};

// This order is the footer's cycling order through nextSortKey.
const QList<SortCase>& sortCases() {
    static const QList<SortCase> cases = {
        {SortKey::score, QStringLiteral("intelligence")},
        {SortKey::popularity, QStringLiteral("popularity")},
        {SortKey::price, QStringLiteral("price")},
        {SortKey::speed, QStringLiteral("speed")},
        {SortKey::context, QStringLiteral("context")},
    };
    return cases;
}

// The tier word a tier filter keeps, or none for the other filters.
std::optional<QString> tierOf(Filter filter) {
    // applyFilter reads the tag whenever this gives none, so every filter other than all and top10
    // must appear here or in tagOf.
    switch (filter) {
    case Filter::frontier:
        return QStringLiteral("frontier");
    case Filter::fast:
        return QStringLiteral("fast");
    case Filter::open:
        return QStringLiteral("open");
    default:
        return std::nullopt;
    }
}

// The tag a tag filter keeps, or none for the other filters.
std::optional<QString> tagOf(Filter filter) {
    switch (filter) {
    case Filter::coding:
        return QStringLiteral("coding");
    case Filter::reasoning:
        return QStringLiteral("reasoning");
    case Filter::vision:
        return QStringLiteral("vision");
    case Filter::longCtx:
        return QStringLiteral("long-context");
    default:
        return std::nullopt;
    }
}

// A missing score, speed or context counts as 0, so in the descending sorts it goes after every
// positive value.
qint64 orZero(const std::optional<qint64>& value) {
    return value.value_or(0);
}

// Where a model goes when sorted by price: its group, then its amount within the group.
struct PricePlace {
    // Groups sort in declaration order, and within a group the lower amount goes first. Unknown
    // and varies leave the amount at 0, so their members tie and keep their prior order.
    enum Group { tokens, perUnit, unknown, varies } group;
    double amount = 0;
};

// Checked in order: a variable price before all else, then a workload price, then a blended price
// or a free model, then a price per unit; a model that fits none is unknown.
PricePlace pricePlace(const AIModel& model, const PriceBasis& basis) {
    if (model.variablePrice)
        return {PricePlace::varies};
    // A model without a price per token for the workload (one that charges per image, say)
    // keeps its place by what it charges.
    if (const std::optional<double> price = workloadPrice(model, basis))
        return {PricePlace::tokens, *price};
    if (model.blendedPrice > 0 || model.isFree())
        return {PricePlace::tokens, model.blendedPrice};
    // Free tokens but a price per image, call or search: no token price to rank it among the
    // others, and not free either.
    if (const auto unit = unitPriceOf(model))
        return {PricePlace::perUnit, unit->amount};
    return {PricePlace::unknown};
}

// Strict on both parts, so equal places compare false both ways, as a stable sort needs.
bool before(const PricePlace& a, const PricePlace& b) {
    if (a.group != b.group)
        return a.group < b.group;
    return a.amount < b.amount;
}

} // namespace

bool sortsBefore(SortKey key, const AIModel& a, const AIModel& b, const PriceBasis& basis) {
    // Strict comparisons only, so that equal keys compare false both ways.
    switch (key) {
    // Score, speed and context sort high to low; popularity sorts by rank low to high, an unranked
    // model taking the largest rank and going last.
    case SortKey::score:
        return orZero(a.score) > orZero(b.score);
    case SortKey::popularity: {
        constexpr qint64 unranked = std::numeric_limits<qint64>::max();
        return a.usageRank.value_or(unranked) < b.usageRank.value_or(unranked);
    }
    // On a workload each call prices both models through pricePlace, which is why sorts on a
    // workload go through byPricePlace instead.
    case SortKey::price: {
        // Token prices (free ones first), then prices per unit, then charges the record does
        // not itemise, then variable prices; the last two keep their prior order.
        return before(pricePlace(a, basis), pricePlace(b, basis));
    }
    case SortKey::speed:
        return orZero(a.speed) > orZero(b.speed);
    case SortKey::context:
        return orZero(a.context) > orZero(b.context);
    }
    return false;
}

namespace {

// Each model's price place worked out once: an effective price costs more than a comparison.
template <typename Item, typename Record>
void byPricePlace(QList<Item>& items, const PriceBasis& basis, Record record) {
    // Each item moves into a pair beside its place, the pairs are sorted stably, and the items
    // move back by position; between the loops `items` holds moved-from values.
    QList<std::pair<PricePlace, Item>> placed;
    placed.reserve(items.size());
    for (Item& item : items)
        placed.append({pricePlace(record(item), basis), std::move(item)});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return before(a.first, b.first); });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = std::move(placed[i].second);
}

void stableSort(QList<AIModel>& models, SortKey key, const PriceBasis& basis = {}) {
    // Only a price sort on a workload takes the precomputed route; the comparator below passes no
    // basis, which is the blended basis the remaining cases need.
    if (key == SortKey::price && basis.workload) {
        byPricePlace(models, basis, [](const AIModel& m) -> const AIModel& { return m; });
        return;
    }
    std::stable_sort(models.begin(), models.end(),
                     [key](const AIModel& a, const AIModel& b) { return sortsBefore(key, a, b); });
}

QList<AIModel> applyFilter(const QList<AIModel>& models, Filter filter) {
    // All returns the list as given; top 10 sorts a copy by score and keeps the first ten, ties in
    // input order; the tier and tag filters keep input order.
    if (filter == Filter::all)
        return models;
    if (filter == Filter::top10) {
        QList<AIModel> ranked = models;
        stableSort(ranked, SortKey::score);
        if (ranked.size() > 10)
            ranked.resize(10);
        return ranked;
    }
    QList<AIModel> kept;
    const auto tier = tierOf(filter);
    const auto tag = tagOf(filter);
    for (const AIModel& model : models) {
        // Exactly one of tier and tag is set here, since all and top10 have returned.
        const bool keep = tier ? model.tier == *tier : model.tags.contains(*tag);
        if (keep)
            kept.append(model);
    }
    return kept;
}

} // namespace

QString searchQuery(const QString& text) {
    // QString::toLower is the locale-independent default case mapping.
    return text.trimmed().toLower();
}

bool matchesSearch(const AIModel& model, const QString& query) {
    // Each field is lower-cased on every call, and the query must be lower-cased already. Unlike
    // CatalogueIndex::find, tags match too.
    if (model.name.toLower().contains(query) || model.id.toLower().contains(query) ||
        model.provider.toLower().contains(query))
        return true;
    return std::any_of(model.tags.cbegin(), model.tags.cend(),
                       [&](const QString& tag) { return tag.toLower().contains(query); });
}

// Empty for a value outside the table.
QString rawValue(Filter filter) {
    for (const auto& c : filterCases())
        if (c.filter == filter)
            return c.raw;
    return {};
}

QString rawValue(SortKey key) {
    for (const auto& c : sortCases())
        if (c.key == key)
            return c.raw;
    return {};
}

std::optional<Filter> parseFilter(const QString& text) {
    for (const auto& c : filterCases())
        if (c.raw == text)
            return c.filter;
    return std::nullopt;
}

std::optional<SortKey> parseSortKey(const QString& text) {
    for (const auto& c : sortCases())
        if (c.raw == text)
            return c.key;
    return std::nullopt;
}

const QList<Filter>& allFilters() {
    static const QList<Filter> filters = [] {
        QList<Filter> list;
        for (const auto& c : filterCases())
            list.append(c.filter);
        return list;
    }();
    return filters;
}

const QList<SortKey>& allSortKeys() {
    static const QList<SortKey> keys = [] {
        QList<SortKey> list;
        for (const auto& c : sortCases())
            list.append(c.key);
        return list;
    }();
    return keys;
}

SortKey nextSortKey(SortKey key) {
    const auto& keys = allSortKeys();
    // Worked: context sits at index 4 of 5, so (4 + 1) % 5 = 0 gives score. A key not in the list
    // has index −1 and also gives score.
    return keys[(keys.indexOf(key) + 1) % keys.size()];
}

void sortByKey(QList<const AIModel*>& models, SortKey key, const PriceBasis& basis) {
    // The pointer twin of stableSort: the pointers move, the models stay where they are.
    if (key == SortKey::price && basis.workload) {
        byPricePlace(models, basis, [](const AIModel* m) -> const AIModel& { return *m; });
        return;
    }
    std::stable_sort(models.begin(), models.end(), [key](const AIModel* a, const AIModel* b) {
        return sortsBefore(key, *a, *b);
    });
}

QList<AIModel> filteredSorted(const QList<AIModel>& models, Filter filter, SortKey key,
                              const QString& searchText, const QSet<QString>& pinnedIds,
                              const PriceBasis& basis) {
    // The filter runs before the search, so top 10 is the ten best scores of the whole list and a
    // search only narrows those ten.
    QList<AIModel> list = applyFilter(models, filter);

    const QString query = searchQuery(searchText);
    if (!query.isEmpty()) {
        QList<AIModel> found;
        for (const AIModel& model : list)
            if (matchesSearch(model, query))
                found.append(model);
        list = std::move(found);
    }

    // The basis matters only for a price sort.
    stableSort(list, key, basis);

    if (pinnedIds.isEmpty())
        return list;
    QList<AIModel> pinned;
    QList<AIModel> rest;
    // Models are moved out of `list`, which is not read again. Each part keeps the sort's order,
    // and pinned ids the filter or search left out add nothing.
    for (AIModel& model : list)
        (pinnedIds.contains(model.id) ? pinned : rest).append(std::move(model));
    pinned.append(std::move(rest));
    return pinned;
}

} // namespace ui
