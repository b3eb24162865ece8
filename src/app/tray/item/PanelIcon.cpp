/*
 * Works out what the status item's icon badge shows. For a model it gives a price text of at most
 * four glyphs; the colours follow how fresh the data is; a preference decides whether the item
 * shows the icon or the label. badgeTextFor picks the model through titleModel and the basis
 * through the title style, then hands both to badgeText, which tries the price sources in a fixed
 * order.
 */
#include "app/tray/item/PanelIcon.h"

#include "platform/core/Format.h"
#include "text/PriceText.h"
#include "tracking/Prefs.h"
#include "ui/theme/Tokens.h"

namespace app {

namespace {

const QString noData = QStringLiteral("—");

// Worked through, with fixed rounding as printf does: 0.004 gives cents "0", so "<1¢". 0.69 gives
// "69¢". 0.996 gives cents "100", so it falls through to dollars "1" and reads "$1". 150 gives
// "$150". 1234 gives "1234", four glyphs, so fixed(1.234) gives "$1K".
QString shortAmount(double price) {
    const QString cents = platform::fixed(price * 100, 0);
    if (cents == QLatin1String("0"))
        return QStringLiteral("<1¢");
    if (price < 1 && cents != QLatin1String("100"))
        return cents + QStringLiteral("¢");
    const QString dollars = platform::fixed(price, 0);
    if (dollars.size() <= 3)
        return QLatin1Char('$') + dollars;
    return QLatin1Char('$') + platform::fixed(price / 1000, 0) + QLatin1Char('K');
}

} // namespace

// The order of preference is the workload price, the variable-price flag, the blended price,
// isFree, and then the unit price; "$?" shows only when none of these applies.
QString badgeText(const AIModel* model, const ui::PriceBasis& basis) {
    if (!model)
        return noData;
    if (const std::optional<double> price = ui::workloadPrice(*model, basis)) {
        // A workload price of zero reads "free" only when the model itself is free; otherwise it
        // shows "$0", so a paid model never looks free.
        if (*price == 0)
            return model->isFree() ? QStringLiteral("free") : QStringLiteral("$0");
        return shortAmount(*price);
    }
    if (model->variablePrice)
        return QStringLiteral("var.");
    if (model->blendedPrice > 0)
        return shortAmount(model->blendedPrice);
    if (model->isFree())
        return QStringLiteral("free");
    if (const auto unit = ui::unitPriceOf(*model))
        return shortAmount(unit->amount);
    return QStringLiteral("$?");
}

std::optional<QString> badgeTextFor(const QString& titleStyle, const QSet<QString>& pinnedIds,
                                    const QList<AIModel>& models, Freshness freshness,
                                    const LabelPricing& pricing) {
    // Offline or without models, every style gets "—", whether or not titleModel would pick a
    // model.
    if (freshness == Freshness::Offline || models.isEmpty())
        return noData;
    if (const AIModel* model = titleModel(titleStyle, pinnedIds, models, pricing))
        return badgeText(model, pricing.basisFor(titleStyle));
    // No badge, so the caller keeps the plain icon.
    return std::nullopt;
}

platform::BadgeColours badgeColours(Freshness freshness) {
    const Tokens& dark = Tokens::darkPalette();
    // Only the fill depends on freshness; the other two colours stay onAccent in every state.
    platform::BadgeColours colours{Tokens::accentFill(), Tokens::onAccent(), Tokens::onAccent()};
    switch (freshness) {
    case Freshness::Live:
        break;
    case Freshness::Stale:
        colours.fill = dark.warn();
        break;
    case Freshness::Offline:
        colours.fill = dark.dim();
        break;
    }
    return colours;
}

PanelForm panelForm(const QString& panelShows, platform::LabelSupport hostLabel) {
    if (panelShows == Prefs::panelShowsIcon)
        return PanelForm::PriceIcon;
    if (panelShows == Prefs::panelShowsLabel)
        return PanelForm::Label;
    // "automatic" and any unrecognised value land here. Only a panel known to draw nothing gets
    // the icon.
    return hostLabel == platform::LabelSupport::DrawsNone ? PanelForm::PriceIcon : PanelForm::Label;
}

} // namespace app
