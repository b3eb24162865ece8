#include "ui/Stores.h"

#include "notify/NotificationService.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/PriceHistory.h"

#include <QQmlEngine>

namespace ui {

void registerSharedStores() {
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "Prefs", &Prefs::shared());
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "Pins", &Pins::shared());
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "PriceHistory", &PriceHistory::shared());
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "NotificationService",
                                 &NotificationService::shared());
}

} // namespace ui
