// The popover's own states: other filters, the search bar, the More popover, an expanded
// row with a month of price history and a price alert, and one with cache prices and a tier.

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/store/ModelStore.h"
#include "notify/NotificationService.h"
#include "tracking/PriceHistory.h"
#include "ui/ViewHelpers.h"

#include <QDate>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// Long enough for the score bars, which fill one row after another, to finish.
constexpr auto barsFilled = 1800ms;

// The popover with its header reading "updated 4m ago": the views' clock stands four minutes
// after the fetch, whose time is the tool's.
QQuickItem* popoverView(snapshot::Studio& studio) {
    const QDateTime now = studio.store().lastFetch().addSecs(4 * 60);
    ViewHelpers::shared().setClock([now] { return now; });
    return studio.popover().view();
}

QImage filtered(snapshot::Studio& studio, const QString& filter) {
    QQuickItem* view = popoverView(studio);
    view->setProperty("filter", filter);
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
}

// The delegate showing `modelId`, once the list has built it.
QQuickItem* rowOf(QQuickItem* view, const QString& modelId) {
    auto* list = view->findChild<QQuickItem*>(QStringLiteral("modelList"));
    if (!list)
        return nullptr;
    const auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->property("modelId").toString() == modelId)
            return child;
    return nullptr;
}

// Thirty days of a price drifting down with a bump in the middle, read back through a
// history of its own, the way the row reads the app's history.
QVariantList monthOfPrices(const QString& modelId, double price) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    QList<PriceSnapshot> snapshots;
    const QDate today = QDate::currentDate();
    for (int daysAgo = 29; daysAgo >= 0; --daysAgo) {
        const double factor = 1.0 + 0.004 * daysAgo + 0.05 * std::sin(daysAgo / 4.0);
        PriceSnapshot s;
        s.modelId = modelId;
        s.date = history::startOfLocalDay(today.addDays(-daysAgo));
        s.blendedPrice = price * factor;
        s.inputPrice = s.blendedPrice * 0.6;
        s.outputPrice = s.blendedPrice * 2.2;
        snapshots.append(s);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(history::encodeHistory(snapshots)) < 0)
        return {};
    file.close();
    const PriceHistory seeded(path);
    return seeded.recentPrices(modelId, PriceHistory::sparklineDays);
}

} // namespace

PRICELARK_SNAPSHOT_SCREEN("popover-all", [](snapshot::Studio& studio) {
    return filtered(studio, QStringLiteral("All"));
});

PRICELARK_SNAPSHOT_SCREEN("popover-frontier", [](snapshot::Studio& studio) {
    return filtered(studio, QStringLiteral("Frontier"));
});

PRICELARK_SNAPSHOT_SCREEN("popover-search", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    QMetaObject::invokeMethod(view, "toggleSearch");
    view->setProperty("searchText", QStringLiteral("claude"));
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});

PRICELARK_SNAPSHOT_SCREEN("popover-more", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    view->setProperty("filter", QStringLiteral("Coding"));
    view->setProperty("showMore", true);
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});

PRICELARK_SNAPSHOT_SCREEN("popover-expanded", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    auto* rows = view->property("listModel").value<QObject*>();
    const QStringList ids = rows ? rows->property("ids").toStringList() : QStringList();
    if (ids.isEmpty())
        return studio.grab(studio.popover());
    const QString id = ids.first();

    NotificationService& alerts = NotificationService::shared();
    QVariantMap model;
    QMetaObject::invokeMethod(rows, "get", Q_RETURN_ARG(QVariantMap, model), Q_ARG(int, 0));
    const double price = model.value(QStringLiteral("blendedPrice")).toDouble();
    alerts.setAlert(id, std::max(0.01, std::round(price * 80) / 100));

    view->setProperty("expandedID", id);
    studio.settle(barsFilled);
    if (QQuickItem* row = rowOf(view, id))
        row->setProperty("pricePoints", monthOfPrices(id, price));
    const QImage picture = studio.grab(studio.popover());
    alerts.removeAlert(id);
    return picture;
});

// The first curated model with cache prices and a long-context tier, expanded: its details
// list every price it has.
PRICELARK_SNAPSHOT_SCREEN("popover-expanded-prices", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    const QList<AIModel>& models = studio.store().models();
    const auto rich = std::find_if(models.begin(), models.end(), [](const AIModel& m) {
        return !m.tiers.isEmpty() && m.extraPrices.cacheRead;
    });
    if (rich == models.end())
        return studio.grab(studio.popover());
    // Found by its id, so that it is the one row and its details show whole.
    view->setProperty("filter", QStringLiteral("All"));
    QMetaObject::invokeMethod(view, "toggleSearch");
    view->setProperty("searchText", rich->id);
    view->setProperty("expandedID", rich->id);
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});

// A search that reaches past the list: its own matches, then the catalogue's under their
// heading.
PRICELARK_SNAPSHOT_SCREEN("popover-search-catalogue", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    QMetaObject::invokeMethod(view, "toggleSearch");
    view->setProperty("searchText", QStringLiteral("deepseek"));
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});

// The first row of the catalogue section, expanded: its details offer "Add to My List".
PRICELARK_SNAPSHOT_SCREEN("popover-catalogue-row", [](snapshot::Studio& studio) {
    QQuickItem* view = popoverView(studio);
    QMetaObject::invokeMethod(view, "toggleSearch");
    view->setProperty("searchText", QStringLiteral("kimi"));
    auto* rows = view->property("listModel").value<QObject*>();
    const QStringList ids = rows ? rows->property("ids").toStringList() : QStringList();
    const int section = rows ? rows->property("catalogueCount").toInt() : 0;
    if (section > 0)
        view->setProperty("expandedID", ids.at(ids.size() - section));
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});
