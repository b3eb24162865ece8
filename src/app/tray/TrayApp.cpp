#include "app/tray/TrayApp.h"

#include "app/tray/AppDelegate.h"
#include "app/tray/Autostart.h"
#include "app/tray/QmlSetup.h"
#include "platform/core/Logging.h"
#include "platform/desktop/ApplicationService.h"

#include <QApplication>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

// Without a display Qt ends the process in QApplication's constructor: it logs why each
// platform plugin failed, then aborts (status 134) with a message about reinstalling the
// application. While the application is being constructed, this holds the log back. A fatal
// message about the platform becomes one line that says what is missing and what works
// without it, and status 1; otherwise the held lines are passed on once construction is over.
class DisplayGuard {
public:
    DisplayGuard() { s_previous = qInstallMessageHandler(&hold); }
    ~DisplayGuard() {
        qInstallMessageHandler(s_previous);
        for (const Held& m : std::as_const(s_held)) {
            const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
            s_previous(m.type, context, m.text);
        }
        s_held.clear();
    }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
            std::fputs("pricelark: no graphical session found (no display to open); "
                       "`pricelark --print` works without one\n",
                       stderr);
            std::fflush(stderr);
            // Mid-construction there is nothing to save or tear down.
            std::_Exit(1);
        }
        if (type == QtFatalMsg) {
            s_previous(type, context, text);
            return;
        }
        s_held.append({type, QByteArray(context.category), text});
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QList<Held> s_held;
};

// The popover is a small, mostly still panel. Drawing it with Qt Quick's software renderer
// costs a few milliseconds per frame at most, and spares the tray process the GPU driver's
// memory and threads (about 100 MiB and a render thread per window with Mesa) for as long as
// it runs. Whoever sets a backend in the environment keeps the one they chose.
void useSoftwareRendererUnlessAsked() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    const DisplayGuard guard;
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int runTray(int argc, char** argv, const Options& options, qint64 launchedAtMs) {
    const std::unique_ptr<QApplication> application = makeApplication(argc, argv);
    // The app lives in the panel: closing the popover, the About dialog or the preferences
    // window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(desktopFileName);

    // One instance per session: a second launch hands over to the first (which toggles its
    // popover) and ends. With --open too: a bar's click on a running app does what a click on
    // its item does. The popover may well be open, and clicking a bar that takes the focus has
    // already closed it (the focus left it); the running instance judges the request by the
    // moment this process started, so it takes it for the click that closed it, as it does a
    // click on its item, rather than opening it again.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (platform::ApplicationService::handOverToRunningInstance(bus, launchedAtMs))
        return 0;
    platform::ApplicationService service;
    const auto registration = service.registerService();
    if (registration == platform::ApplicationService::Registration::NameTaken) {
        if (platform::ApplicationService::handOverToRunningInstance(bus, launchedAtMs))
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
    // Started by a bar's click: the click asked for the popover. Started at login it stays
    // closed.
    if (options.open)
        delegate.openPopover();
    return QApplication::exec();
}

} // namespace app
