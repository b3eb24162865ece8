#include "text/StatusLabel.h"

#include "platform/core/Format.h"
#include "text/PriceText.h"
#include "text/ViewText.h"

namespace app {

namespace {

// A price per million tokens as the label writes it.
QString labelAmount(double price) {
    // Whole dollars would turn every price under 50 cents into "$0", which reads as free: below
    // a dollar the label shows cents. A price that rounds up to a dollar reads "$1", not "$1.00".
    const QString cents = platform::fixed(price, 2);
    // Under half a cent the cents read "0.00", which is free again.
    if (cents == QLatin1String("0.00"))
        return QStringLiteral("<$0.01");
    if (price < 1 && cents != QLatin1String("1.00"))
        return QLatin1Char('$') + cents;
    return QLatin1Char('$') + platform::fixed(price, 0);
}

bool isCheapestStyle(const QString& titleStyle) {
    return titleStyle == QLatin1String("cheapest") || titleStyle == cheapestForWorkloadStyle;
}

// The price the cheapest style ranks a model by, when it has one above 0.
std::optional<double> rankedPrice(const AIModel& model, const ui::PriceBasis& basis) {
    if (basis.workload) {
        const std::optional<double> price = ui::workloadPrice(model, basis);
        return price && *price > 0 ? price : std::nullopt;
    }
    // A router's blended price is a placeholder, not a price.
    if (model.variablePrice || !(model.blendedPrice > 0))
        return std::nullopt;
    return model.blendedPrice;
}

} // namespace

ui::PriceBasis LabelPricing::basisFor(const QString& titleStyle) const {
    if (inUse || titleStyle == cheapestForWorkloadStyle)
        return {workload, now};
    return {std::nullopt, now};
}

const AIModel* labelModel(const QList<AIModel>& models, const QSet<QString>& pinnedIds) {
    for (const AIModel& m : models) {
        if (pinnedIds.contains(m.id))
            return &m;
    }
    // The first highest score, absent counting as 0: what a stable sort by score puts first.
    const AIModel* top = nullptr;
    for (const AIModel& m : models) {
        if (!top || m.score.value_or(0) > top->score.value_or(0))
            top = &m;
    }
    return top;
}

QString labelPriceText(const AIModel& model, const ui::PriceBasis& basis) {
    if (const std::optional<double> price = ui::workloadPrice(model, basis)) {
        // A call that costs nothing on a model that charges for other things is no free model.
        if (*price == 0)
            return model.isFree() ? QStringLiteral("free") : QStringLiteral("$0");
        return labelAmount(*price);
    }
    if (const auto word = ui::priceWord(model))
        return *word;
    return labelAmount(model.blendedPrice);
}

const AIModel* titleModel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                          const QList<AIModel>& models, const LabelPricing& pricing) {
    if (titleStyle == QLatin1String("iconOnly"))
        return nullptr;
    const AIModel* model = labelModel(models, pinnedIds);
    if (isCheapestStyle(titleStyle)) {
        const ui::PriceBasis basis = pricing.basisFor(titleStyle);
        const AIModel* cheapest = nullptr;
        std::optional<double> lowest;
        for (const AIModel& m : models) {
            const std::optional<double> price = rankedPrice(m, basis);
            if (price && (!lowest || *price < *lowest)) {
                cheapest = &m;
                lowest = price;
            }
        }
        if (cheapest)
            return cheapest;
    }
    return model;
}

QString statusLabel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                    const QList<AIModel>& models, const LabelPricing& pricing) {
    if (titleStyle == QLatin1String("iconOnly"))
        return iconOnlyTitle;
    const AIModel* model = titleModel(titleStyle, pinnedIds, models, pricing);
    if (!model)
        return titleWithoutModel;
    const QString name = QStringLiteral("✦ ") + shortName(model->name);
    const ui::PriceBasis basis = pricing.basisFor(titleStyle);
    // The cheapest styles fall back to the label model, by name alone, when no model has a
    // price.
    const bool unpricedCheapest = isCheapestStyle(titleStyle) && !rankedPrice(*model, basis);
    if (titleStyle == QLatin1String("name") || unpricedCheapest)
        return name;
    return name + QLatin1Char(' ') + labelPriceText(*model, basis);
}

QString withoutStar(const QString& label) {
    const QString star = QStringLiteral("✦");
    if (!label.startsWith(star) || label == star)
        return label;
    return label.mid(star.size()).trimmed();
}

QString freshnessDetail(Freshness freshness, const QDateTime& fetchedAt, const QDateTime& now,
                        const QString& error) {
    QString detail;
    switch (freshness) {
    case Freshness::Live:
        return detail;
    case Freshness::Stale:
        detail = QStringLiteral("Last updated ") + ui::fetchAge(fetchedAt, now);
        break;
    case Freshness::Offline:
        detail = QStringLiteral("The model catalogue cannot be reached");
        break;
    }
    if (!error.isEmpty())
        detail += QStringLiteral(" · ") + error;
    return detail;
}

} // namespace app
