#include "app/common/TrackingWiring.h"

#include "catalogue/changes/ChangeRecorder.h"
#include "catalogue/store/ModelStore.h"
#include "catalogue/wire/CatalogueWire.h"
#include "notify/NotificationService.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"

#include <QPointer>

namespace app {

namespace {

// The catalogue cached before this fetch, for a first run's comparison.
std::optional<changes::CatalogueSnapshot> cachedSnapshot(const ModelStore& store) {
    const std::optional<CachedCatalogue> cached = store.cachedCatalogue();
    if (!cached)
        return std::nullopt;
    auto decoded = decodeCatalogue(cached->body);
    if (!decoded)
        return std::nullopt;
    return changes::CatalogueSnapshot{std::move(decoded).value(), cached->fetchedAt};
}

QSet<QString> watchedIds(const CatalogueUpdate& update, const Pins* pins) {
    QSet<QString> ids = pins ? pins->ids() : QSet<QString>();
    for (const QList<AIModel>* list : {&update.models, &update.previousModels})
        for (const AIModel& m : *list)
            ids.insert(m.id);
    return ids;
}

} // namespace

void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications,
                     ChangeTracking changeTracking) {
    if (changeTracking.recorder)
        changeTracking.recorder->setFallback(
            [store = QPointer<ModelStore>(&store)]() -> std::optional<changes::CatalogueSnapshot> {
                return store ? cachedSnapshot(*store) : std::nullopt;
            });
    // Held weakly: a receiver that is gone is skipped rather than reached.
    store.setUpdateSink([history = QPointer<PriceHistory>(&history),
                         notifications = QPointer<NotificationService>(&notifications),
                         recorder = QPointer<ChangeRecorder>(changeTracking.recorder),
                         prefs = QPointer<Prefs>(changeTracking.prefs),
                         pins = QPointer<Pins>(changeTracking.pins),
                         firstOfThisRun = true](const CatalogueUpdate& update) mutable {
        if (history)
            history->record(update.models);
        QList<changes::Change> found;
        if (recorder)
            found = recorder->observe({update.entries, update.fetchedAt});
        if (notifications) {
            notifications->observeCatalog(update.catalogueIds, update.namesById);
            // The first fetch after launch compares against nothing, also when the cached
            // catalogue was on show before it: a price the cache already held below an alert
            // may never have been told (notices not allowed then, or fetched by another run
            // that watched nothing), and comparing against it would keep it untold for good.
            // A drop told before is not told again: the alert remembers it.
            notifications->checkPriceAlerts(update.models, firstOfThisRun ? QList<AIModel>()
                                                                          : update.previousModels);
            firstOfThisRun = false;
            if (recorder && prefs)
                notifications->noticeChanges(
                    found, update.entries, watchedIds(update, pins),
                    {prefs->notifyPriceChanges(), prefs->notifyLeaving(), prefs->notifyRemoved()},
                    update.fetchedAt.toLocalTime().date());
        }
    });
}

void connectUserList(ModelStore& store, UserModels& userModels) {
    store.setUserListSource(
        [list = QPointer<UserModels>(&userModels)] { return list ? list->ids() : QStringList(); });
    QObject::connect(&userModels, &UserModels::idsChanged, &store, &ModelStore::remerge);
}

} // namespace app
