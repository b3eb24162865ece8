#include "app/TrayApp.h"

#include "app/AppDelegate.h"
#include "app/Autostart.h"
#include "app/QmlSetup.h"
#include "platform/ApplicationService.h"
#include "platform/Logging.h"

#include <QApplication>
#include <QQuickWindow>

namespace app {

namespace {

// The popover is a small, mostly still panel. Drawing it with Qt Quick's software renderer
// costs a few milliseconds per frame at most, and spares the tray process the GPU driver's
// memory and threads (about 100 MiB and a render thread per window with Mesa) for as long as
// it runs. Whoever sets a backend in the environment keeps the one they chose.
void useSoftwareRendererUnlessAsked() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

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
    useSoftwareRendererUnlessAsked();

    AppDelegate::Setup setup;
    setup.endpoints = options.endpoints;
    AppDelegate delegate(std::move(setup));
    delegate.attach(service);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}

} // namespace app
