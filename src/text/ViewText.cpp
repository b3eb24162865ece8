/*
 * Pure functions that turn catalogue and fetch state into the popover's texts, palette token names
 * and small show-or-hide decisions; none of them keeps state. A few build on each other: subtitle
 * appends fetchAge, moreLabel asks isMoreFilter, contextTokensLabel rewrites contextLabel's
 * output, and showsTrend measures with trendMagnitude.
 */
#include "text/ViewText.h"

#include "platform/core/Format.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace ui {

QString subtitle(qsizetype modelCount, bool loading, const QDateTime& lastFetch,
                 const QDateTime& now) {
    if (modelCount == 0)
        return loading ? QStringLiteral("loading frontier models…")
                       : QStringLiteral("no models to show");
    return QStringLiteral("%1 models · updated %2").arg(modelCount).arg(fetchAge(lastFetch, now));
}

// Example: 125 minutes after the fetch, 125 / 60 gives "2h ago"; 59 seconds gives 0 minutes, "just
// now".
QString fetchAge(const QDateTime& lastFetch, const QDateTime& now) {
    if (!lastFetch.isValid())
        return QStringLiteral("—");
    // Whole minutes, truncated toward zero; a fetch "in the future" is negative.
    const qint64 minutes = lastFetch.secsTo(now) / 60;
    // A negative span from a clock that moved back also lands here.
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes > 59)
        return QStringLiteral("%1h ago").arg(minutes / 60);
    return QStringLiteral("%1m ago").arg(minutes);
}

FreshnessBadge freshnessBadge(Freshness freshness, const QString& lastError) {
    // Live breaks out of the switch and takes the LIVE badge at the end, which has no reason.
    switch (freshness) {
    case Freshness::Live:
        break;
    case Freshness::Stale:
        return {QStringLiteral("STALE"), QStringLiteral("warn"),
                lastError.isEmpty()
                    ? QStringLiteral("Not updated for over twice the refresh interval")
                    : lastError};
    case Freshness::Offline:
        return {QStringLiteral("OFFLINE"), QStringLiteral("faint"),
                lastError.isEmpty() ? QStringLiteral("No model data yet") : lastError};
    }
    return {QStringLiteral("LIVE"), QStringLiteral("dim"), QString()};
}

ListPlaceholder listPlaceholder(qsizetype listed, qsizetype models, bool loading, bool fetched,
                                bool failed) {
    // The checks run from most to least specific: with 5 models and 0 rows the answer is NoMatch
    // even while a fetch runs, and a fetch under way wins over a failed previous one.
    if (listed > 0)
        return ListPlaceholder::None;
    if (models > 0)
        return ListPlaceholder::NoMatch;
    // A fetch under way may bring the models; until the first one has been tried (the app
    // starts it at launch) there is nothing else to say either.
    if (loading || (!fetched && !failed))
        return ListPlaceholder::Loading;
    return failed ? ListPlaceholder::Unreachable : ListPlaceholder::NoneListed;
}

QString listPlaceholderText(ListPlaceholder placeholder) {
    switch (placeholder) {
    case ListPlaceholder::NoMatch:
        return QStringLiteral("No models match this filter.");
    case ListPlaceholder::Loading:
        return QStringLiteral("Loading the model catalogue…");
    case ListPlaceholder::NoneListed:
        return QStringLiteral("The catalogue lists none of the chosen models.");
    case ListPlaceholder::None:
    case ListPlaceholder::Unreachable:
        break;
    }
    return QString();
}

bool isMoreFilter(Filter filter) {
    switch (filter) {
    case Filter::top10:
    case Filter::all:
    case Filter::frontier:
    case Filter::fast:
        return false;
    default:
        return true;
    }
}

// Chip filters keep the plain "More" caption; only a filter from the popover names itself on the
// button.
QString moreLabel(Filter filter) {
    if (!isMoreFilter(filter))
        return QStringLiteral("More");
    if (filter == Filter::open)
        return QStringLiteral("Open");
    return QLatin1Char('#') + rawValue(filter).toLower();
}

qint64 maxScore(const QList<AIModel>& models) {
    // The floor of 1 holds when every score is 1 or less, absent or not.
    qint64 best = 1;
    for (const AIModel& m : models)
        if (m.score && *m.score > best)
            best = *m.score;
    return best;
}

QString contextLabel(std::optional<qint64> context) {
    if (!context)
        return QStringLiteral("— ctx");
    const qint64 value = *context;
    // Millions keep one decimal, 1,500,000 giving "1.5M ctx"; thousands truncate, 131,072 giving
    // "131k ctx" and 999,999 "999k ctx".
    if (value >= 1'000'000)
        return platform::fixed(double(value) / 1'000'000.0, 1) + QStringLiteral("M ctx");
    if (value >= 1'000)
        return QStringLiteral("%1k ctx").arg(value / 1000);
    return QStringLiteral("%1 ctx").arg(value);
}

QString contextTokensLabel(std::optional<qint64> context) {
    // Only the suffix changes, so the dash for an unknown context survives: "— tokens".
    return contextLabel(context).replace(QStringLiteral(" ctx"), QStringLiteral(" tokens"));
}

QString priceText(double price) {
    // Only an exact 0 reads "free" here.
    if (price == 0)
        return QStringLiteral("free");
    return QStringLiteral("$") + platform::fixed(price, 2);
}

QString blendedPriceText(double price) {
    // The negated test sends 0, negatives and NaN alike to "free".
    if (!(price > 0))
        return QStringLiteral("free");
    return QStringLiteral("$") + platform::fixed(price, 2);
}

std::optional<PriceChange> priceChange(double first, double last) {
    // The guard keeps the percentage from dividing by zero. Example: first 2, last 1.5 gives (1.5
    // − 2) / 2 × 100 = −25, so "↓ 25.0%" with direction −1.
    if (!(first > 0))
        return std::nullopt;
    const double change = (last - first) / first * 100.0;
    PriceChange result;
    QString arrow;
    if (change < 0) {
        arrow = QStringLiteral("↓");
        result.direction = -1;
    } else if (change > 0) {
        arrow = QStringLiteral("↑");
        result.direction = 1;
    } else {
        arrow = QStringLiteral("—");
    }
    result.text =
        arrow + QLatin1Char(' ') + platform::fixed(std::fabs(change), 1) + QLatin1Char('%');
    return result;
}

double suggestedAlertThreshold(double blendedPrice) {
    // A blended price of 5 offers 4; one of 0.01 would offer 0.008 and is raised to 0.01.
    return std::max(blendedPrice * 0.8, 0.01);
}

QString alertLineText(double threshold, double price) {
    QString text = QStringLiteral("Alert when below $") + platform::fixed(threshold, 2);
    // The free case is tested first, so a price of 0 never reads "already at $0.00". Example:
    // threshold 4, price 3.5 gives "Alert when below $4.00 · already at $3.50".
    if (price <= 0)
        text += QStringLiteral(" · already free");
    else if (price <= threshold)
        text += QStringLiteral(" · already at $") + platform::fixed(price, 2);
    return text;
}

QString descriptionExcerpt(const QString& description) {
    constexpr int limit = 320;
    // QString size counts UTF-16 code units, and each grapheme takes at least one, so this fast
    // path never cuts.
    if (description.size() <= limit)
        return description; // 320 code units can hold no more than 320 characters
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, description);
    int count = 0;
    qsizetype end = 0;
    // Each step moves past one whole grapheme; end ends up just after the 320th.
    while (count < limit) {
        const qsizetype next = graphemes.toNextBoundary();
        // The finder returns -1 once it passes the text's end.
        if (next < 0)
            return description; // fewer than 321 characters after all
        end = next;
        ++count;
    }
    // Exactly 320 graphemes reach the end here and need no ellipsis.
    if (end >= description.size())
        return description;
    return description.left(end) + QStringLiteral("…");
}

QString tierColorToken(const std::optional<QString>& tier) {
    // An empty optional equals none of these strings and falls through to "dim".
    if (tier == QStringLiteral("frontier"))
        return QStringLiteral("good");
    if (tier == QStringLiteral("fast"))
        return QStringLiteral("warn");
    if (tier == QStringLiteral("open"))
        return QStringLiteral("accent2");
    return QStringLiteral("dim");
}

QString rankColorToken(qint64 rank) {
    // Ranks 1 to 3 are highlighted; anything at or below 3 counts.
    return rank <= 3 ? QStringLiteral("accent") : QStringLiteral("faint");
}

bool showsUsageBadge(const std::optional<qint64>& usageRank) {
    return usageRank && *usageRank <= 10;
}

QString usageColorToken(qint64 usageRank) {
    // Rank 1 gets its own colour, 2 and 3 share "accent", the rest are dim.
    if (usageRank == 1)
        return QStringLiteral("warn");
    if (usageRank <= 3)
        return QStringLiteral("accent");
    return QStringLiteral("dim");
}

bool showsTrend(const std::optional<qint64>& trend) {
    return trend && trendMagnitude(*trend) >= 3;
}

qint64 trendMagnitude(qint64 trend) {
    // Negating the smallest qint64 would overflow, so its magnitude is clamped to the largest.
    if (trend == std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::max();
    return trend < 0 ? -trend : trend;
}

} // namespace ui
