#include "app/common/BarState.h"

#include "catalogue/models/CatalogueMerge.h"
#include "text/PriceText.h"
#include "text/StatusLabel.h"

namespace app {

QString labelPrice(const QString& label, const QList<AIModel>& models,
                   const ui::PriceBasis& basis) {
    // The label is the star, the short name, a space and the price in the styles that show a
    // price; matching it against each model spares repeating how a style picks its model.
    for (const AIModel& m : models) {
        const QString price = labelPriceText(m, basis);
        if (label == QStringLiteral("✦ ") + shortName(m.name) + QLatin1Char(' ') + price)
            return price;
    }
    return {};
}

BarState barState(const QString& label, const QList<AIModel>& models, Freshness freshness,
                  const QDateTime& fetchedAt, const QString& error,
                  const ui::PriceBasis& labelBasis, const ui::PriceBasis& listBasis) {
    BarState state{label, labelPrice(label, models, labelBasis), freshness, fetchedAt, error, {}};
    for (const AIModel& m : catalogue::topByScore(models).mid(0, barTopRows))
        state.top.append({shortName(m.name), labelPriceText(m, listBasis), ui::rowPrice(m).line});
    return state;
}

} // namespace app
