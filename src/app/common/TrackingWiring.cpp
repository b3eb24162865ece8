#include "app/common/TrackingWiring.h"

#include "catalogue/store/ModelStore.h"
#include "notify/NotificationService.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"

#include <QPointer>

namespace app {

void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications) {
    // Held weakly: a receiver that is gone is skipped rather than reached.
    store.setUpdateSink([history = QPointer<PriceHistory>(&history),
                         notifications = QPointer<NotificationService>(&notifications),
                         firstOfThisRun = true](const CatalogueUpdate& update) mutable {
        if (history)
            history->record(update.models);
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
        }
    });
}

void connectUserList(ModelStore& store, UserModels& userModels) {
    store.setUserListSource(
        [list = QPointer<UserModels>(&userModels)] { return list ? list->ids() : QStringList(); });
    QObject::connect(&userModels, &UserModels::idsChanged, &store, &ModelStore::remerge);
}

} // namespace app
