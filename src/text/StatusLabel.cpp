#include "text/StatusLabel.h"

#include "platform/core/Format.h"
#include "text/PriceText.h"
#include "text/ViewText.h"

namespace app {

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

QString labelPriceText(const AIModel& model) {
    if (const auto word = ui::priceWord(model))
        return *word;
    const double price = model.blendedPrice;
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

const AIModel* titleModel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                          const QList<AIModel>& models) {
    if (titleStyle == QLatin1String("iconOnly"))
        return nullptr;
    const AIModel* model = labelModel(models, pinnedIds);
    if (titleStyle == QLatin1String("cheapest")) {
        const AIModel* cheapest = nullptr;
        for (const AIModel& m : models) {
            // A router's blended price is a placeholder, not a price.
            if (!m.variablePrice && m.blendedPrice > 0 &&
                (!cheapest || m.blendedPrice < cheapest->blendedPrice))
                cheapest = &m;
        }
        if (cheapest)
            return cheapest;
    }
    return model;
}

QString statusLabel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                    const QList<AIModel>& models) {
    if (titleStyle == QLatin1String("iconOnly"))
        return iconOnlyTitle;
    const AIModel* model = titleModel(titleStyle, pinnedIds, models);
    if (!model)
        return titleWithoutModel;
    const QString name = QStringLiteral("✦ ") + shortName(model->name);
    // "cheapest" falls back to the label model, by name alone, when no model has a price.
    const bool unpricedCheapest = titleStyle == QLatin1String("cheapest") &&
                                  (model->variablePrice || model->blendedPrice <= 0);
    if (titleStyle == QLatin1String("name") || unpricedCheapest)
        return name;
    return name + QLatin1Char(' ') + labelPriceText(*model);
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
