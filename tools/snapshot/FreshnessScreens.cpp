// The popover when its data is not live: the last good catalogue, three hours old, that the
// network cannot refresh (STALE in the header, the reason in its tool tip), and a first start
// with no data and no network (OFFLINE in the header; the list says so and offers to try again).

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/store/ModelStore.h"
#include "ui/ViewHelpers.h"

#include <QDateTime>
#include <QQuickItem>

namespace {

// The catalogue store's surface for the views, holding still: what the store shows after a
// failed fetch, with or without the data of an earlier one.
class StillStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList models MEMBER models CONSTANT)
    Q_PROPERTY(QVariantList newModels MEMBER newModels CONSTANT)
    Q_PROPERTY(QDateTime lastFetch MEMBER lastFetch CONSTANT)
    Q_PROPERTY(QString lastError MEMBER lastError CONSTANT)
    Q_PROPERTY(bool isLoading MEMBER isLoading CONSTANT)
    Q_PROPERTY(QString freshness MEMBER freshness CONSTANT)

public:
    using QObject::QObject;
    Q_INVOKABLE void refreshNow() {}

    QVariantList models;
    QVariantList newModels;
    QDateTime lastFetch;
    QString lastError;
    bool isLoading = false;
    QString freshness;
};

QImage popoverOf(snapshot::Studio& studio, StillStore* store) {
    studio.keep(store);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ViewHelpers::shared().setClock([now] { return now; });
    app::PopoverWindow& popover = studio.popoverOver(store);
    studio.settle(std::chrono::milliseconds(1800)); // the score bars fill
    return studio.grab(popover);
}

} // namespace

PRICELARK_SNAPSHOT_SCREEN("popover-stale", [](snapshot::Studio& studio) {
    auto* store = new StillStore;
    store->models = studio.store().modelMaps();
    store->newModels = studio.store().newModelMaps();
    store->lastFetch = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 5 * 60);
    store->lastError = QStringLiteral("Connection refused");
    store->freshness = QStringLiteral("stale");
    return popoverOf(studio, store);
});

PRICELARK_SNAPSHOT_SCREEN("popover-offline", [](snapshot::Studio& studio) {
    auto* store = new StillStore;
    store->lastError = QStringLiteral("Host openrouter.ai not found");
    store->freshness = QStringLiteral("offline");
    return popoverOf(studio, store);
});

#include "FreshnessScreens.moc"
