#include "app/TrackingWiring.h"

#include "catalogue/ModelStore.h"
#include "notify/NotificationService.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"

#include <QPointer>

namespace app {

void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications) {
    // Held weakly: a receiver that is gone is skipped rather than reached.
    store.setUpdateSink([history = QPointer<PriceHistory>(&history),
                         notifications = QPointer<NotificationService>(&notifications)](
                            const CatalogueUpdate& update) {
        if (history)
            history->record(update.models);
        if (notifications) {
            notifications->observeCatalog(update.catalogueIds, update.namesById);
            notifications->checkPriceAlerts(update.models, update.previousModels);
        }
    });
}

void connectUserList(ModelStore& store, UserModels& userModels) {
    store.setUserListSource(
        [list = QPointer<UserModels>(&userModels)] { return list ? list->ids() : QStringList(); });
    QObject::connect(&userModels, &UserModels::idsChanged, &store, &ModelStore::remerge);
}

} // namespace app
