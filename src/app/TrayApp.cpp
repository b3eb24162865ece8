#include "app/TrayApp.h"

#include "app/AppDelegate.h"
#include "app/Autostart.h"
#include "app/QmlSetup.h"
#include "platform/ApplicationService.h"
#include "platform/Logging.h"

#include <QApplication>

namespace app {

int runTray(int argc, char** argv, const Options& options) {
    QApplication application(argc, argv);
    // The app lives in the panel: closing the popover, the About dialog or the preferences
    // window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(desktopFileName);

    // One instance per session: a second launch hands over to the first (which toggles its
    // popover) and ends.
    if (platform::ApplicationService::handOverToRunningInstance())
        return 0;
    platform::ApplicationService service;
    const auto registration = service.registerService();
    if (registration == platform::ApplicationService::Registration::NameTaken) {
        if (platform::ApplicationService::handOverToRunningInstance())
            return 0;
        qCWarning(lcApp) << "Another instance holds the app's bus name but does not answer;"
                            " starting without single-instance handling";
    }

    setUpQml();

    AppDelegate::Setup setup;
    setup.endpoints = options.endpoints;
    AppDelegate delegate(std::move(setup));
    delegate.attach(service);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}

} // namespace app
