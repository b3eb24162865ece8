#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "text/FilterSort.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The texts and small rules of the popover's header, chip row and model rows.
namespace ui {

// Header subtitle: without models, "loading frontier models…" while a fetch runs and "no models
// to show" otherwise; with models, "N models · updated " + fetchAge.
QString subtitle(qsizetype modelCount, bool loading, const QDateTime& lastFetch,
                 const QDateTime& now);

// The header's freshness badge: its word ("LIVE", "STALE", "OFFLINE", the classes the status
// bars use), the palette token of the word and its dot, and why the data is not live (the last
// fetch's error when there is one), for the tool tip; empty while live.
struct FreshnessBadge {
    QString text;
    QString tone;
    QString reason;
};
FreshnessBadge freshnessBadge(Freshness freshness, const QString& lastError);

// What the list shows when it has no row to show.
enum class ListPlaceholder {
    None,        // there are rows
    NoMatch,     // models exist, and the filter or the search hides them all
    Loading,     // no models yet, and a fetch is under way (or none was tried yet)
    Unreachable, // no models, and the last fetch failed: its error and "Try Again"
    NoneListed,  // the catalogue was read, and lists none of the models to show
};
// `listed`: rows in the list; `models`: models the store holds; `fetched`: some catalogue was
// read (now or from the cache); `failed`: the last fetch failed.
ListPlaceholder listPlaceholder(qsizetype listed, qsizetype models, bool loading, bool fetched,
                                bool failed);
// The sentence for a placeholder; empty for None and Unreachable (which has its own panel).
QString listPlaceholderText(ListPlaceholder placeholder);
// "—" without a fetch; whole minutes since it: under 1 (or in the future) "just now",
// 1…59 "Nm ago", from 60 "Nh ago".
QString fetchAge(const QDateTime& lastFetch, const QDateTime& now);

// The More button counts as active for the filters that live in its popover.
bool isMoreFilter(Filter filter);
// "More" for a chip filter, "Open" for open, else "#" + the lower-cased raw value.
QString moreLabel(Filter filter);

// The largest score among `models` when it is above 1, else 1 (also with no score at all).
qint64 maxScore(const QList<AIModel>& models);

// "— ctx", "999 ctx", "131k ctx", "1.0M ctx".
QString contextLabel(std::optional<qint64> context);
// The same with " tokens" for the details table ("131k tokens", "— tokens").
QString contextTokensLabel(std::optional<qint64> context);

// "$%.2f", or "free" for exactly 0 (input and output prices).
QString priceText(double price);
// The large blended price: "free" at 0 or below.
QString blendedPriceText(double price);

// The price change over the chart: arrow, space, |change| "%.1f" and "%". Direction -1 is a
// fall, +1 a rise, 0 unchanged ("— 0.0%"). None when the first price is 0 or below.
struct PriceChange {
    QString text;
    int direction = 0;
};
std::optional<PriceChange> priceChange(double first, double last);

// The threshold the one-click alert offers: 80 % of the blended price, at least $0.01.
double suggestedAlertThreshold(double blendedPrice);
// The alert line of a model whose alerts compare `price`, with an alert at `threshold`:
// "Alert when below $T", and, while the price is already at or below the threshold,
// " · already at $P" (" · already free" at 0 or below). The next fetch finds no drop in such a
// price, so the line is where the user learns it at once.
QString alertLineText(double threshold, double price);

// At most 320 characters (user-perceived ones, so no pair or accent is cut), plus "…" when
// the text was longer.
QString descriptionExcerpt(const QString& description);

// Palette token names for the row's colour rules.
QString tierColorToken(const std::optional<QString>& tier);
QString rankColorToken(qint64 rank);
// Usage badge: shown only for ranks up to 10; colour by rank.
bool showsUsageBadge(const std::optional<qint64>& usageRank);
QString usageColorToken(qint64 usageRank);
// The trend arrow shows for |trend| >= 3; it points up for 1 or more.
bool showsTrend(const std::optional<qint64>& trend);
// |trend|, kept inside the integer range.
qint64 trendMagnitude(qint64 trend);

} // namespace ui
