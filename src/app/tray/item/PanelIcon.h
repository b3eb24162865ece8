#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "platform/panel/PanelHost.h"
#include "platform/panel/PriceBadge.h"
#include "text/StatusLabel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The price in the status item's icon, for panels that draw no label: its short text, its
// colours, and when the item shows it instead of the label.
namespace app {

// The price of `model` short enough for the icon (four glyphs at most):
//   "$3", "$30", "$150"  whole dollars from $1 up (printf rounding, like the label)
//   "$1K", "$12K"        thousands, where whole dollars would take five glyphs or more
//   "69¢"                cents below a dollar; a price that rounds to 100¢ reads "$1"
//   "<1¢"                what whole cents would show as "0¢", which would read as free
//   "var."               a router, whose price depends on the model it picks
//   "free"               nothing charged at all
//   "4¢", "$2"           a model with free tokens that charges per image, call or search:
//                        that price, by the same rules (the label says what it is per)
//   "$?"                 charges the record does not itemise
//   "—"                  no model (no data)
// On a workload's basis the price is the effective price wherever it is a number.
QString badgeText(const AIModel* model, const ui::PriceBasis& basis = {});

// The badge for what the label shows: the short price of the model the title style names
// ("—" while there is no data), on the style's basis. None for the icon-only style, where the
// star stays.
std::optional<QString> badgeTextFor(const QString& titleStyle, const QSet<QString>& pinnedIds,
                                    const QList<AIModel>& models, Freshness freshness,
                                    const LabelPricing& pricing = {});

// The badge's colours, from the palette: the accent fill with its onAccent text while live, the
// bars' amber while stale, a grey while offline. The panel is not the app's to theme: the badge
// looks the same whatever the app's theme and carries its own fill and dark outline, so that it
// reads on light and dark panels alike.
platform::BadgeColours badgeColours(Freshness freshness);

// What the status item shows, from the "Panel shows" preference (Prefs::panelShows) and what
// is known of the panel: the label beside the star, or the price in the icon. "automatic" picks
// the icon only where the panel is known to draw no label; an unknown panel keeps the label.
enum class PanelForm { Label, PriceIcon };
PanelForm panelForm(const QString& panelShows, platform::LabelSupport hostLabel);

} // namespace app
