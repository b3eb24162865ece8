/*
 * Links the static QML plugin and registers the shared stores.
 */
#include "app/tray/QmlSetup.h"

#include "ui/Stores.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PricelarkPlugin)

namespace app {

void setUpQml() {
    ui::registerSharedStores();
}

} // namespace app
