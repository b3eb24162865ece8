#include "ui/Stores.h"

#include "tracking/Pins.h"
#include "tracking/Prefs.h"

#include <QQmlEngine>

namespace ui {

void registerSharedStores() {
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "Prefs", &Prefs::shared());
    qmlRegisterSingletonInstance("Pricelark.Stores", 1, 0, "Pins", &Pins::shared());
}

} // namespace ui
