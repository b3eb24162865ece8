#include "ui/Stores.h"

#include "notify/NotificationService.h"
#include "platform/desktop/ApiKeyStore.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"
#include "tracking/WorkloadSettings.h"

#include <QQmlEngine>

namespace ui {

namespace {

// Every engine gets the one process-wide instance, which stays C++'s: a second engine (each
// shell test builds its own) sees the same stores, and no engine deletes them when it goes.
template <typename Store> void registerShared(const char* name) {
    qmlRegisterSingletonType<Store>(
        "Pricelark.Stores", 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
            Store& store = Store::shared();
            QQmlEngine::setObjectOwnership(&store, QQmlEngine::CppOwnership);
            return &store;
        });
}

} // namespace

void registerSharedStores() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerShared<Prefs>("Prefs");
    // Created by the first view that reads it; creating it does not open the secret store.
    registerShared<platform::ApiKeyStore>("ApiKeyStore");
    registerShared<Pins>("Pins");
    registerShared<UserModels>("UserModels");
    registerShared<WorkloadSettings>("WorkloadSettings");
    registerShared<PriceHistory>("PriceHistory");
    registerShared<NotificationService>("NotificationService");
}

} // namespace ui
