#pragma once

#include "app/tray/Autostart.h"
#include "app/tray/UpdateChecker.h"
#include "catalogue/changes/ChangeLog.h"
#include "catalogue/changes/ChangeRecorder.h"
#include "catalogue/keyed/KeyStatusStore.h"
#include "catalogue/keyed/ProviderStore.h"
#include "catalogue/store/ModelStore.h"
#include "platform/core/Endpoints.h"

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace platform {
class ApplicationService;
class ConnectivityWatch;
class StatusItem;
} // namespace platform

namespace app {

class AboutDialog;
class PopoverWindow;
class PreferencesWindow;

// The shell: owns the status item, the catalogue store, the label and refresh timers, the
// update checker, and — once first shown — the popover with the main view, the About dialog and
// the preferences window, for the whole life of the process. The windows and the QML engine are
// built on first use: a tray app spends most of its life with none of them open, and a Qt Quick
// window brings the GPU driver and the QML runtime into memory as soon as it exists.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using StatusItemMaker = std::function<std::unique_ptr<platform::StatusItem>(QObject* parent)>;

    struct Setup {
        platform::Endpoints endpoints;
        // How the status item is made; the desktop's own (createStatusItem) when empty.
        StatusItemMaker makeStatusItem;
        std::chrono::milliseconds labelTick = std::chrono::seconds(60);
        QUrl updateFeed = UpdateChecker::defaultFeedUrl();
        QString autostartDirectory; // the XDG autostart directory when empty
        QString program;            // what the autostart entry starts; this binary when empty
        QString cataloguePath;      // the catalogue cache; $XDG_CACHE_HOME/Pricelark's when empty
        // Where logind and NetworkManager tell of resume and reachability; the system bus
        // when unset.
        std::optional<QDBusConnection> systemBus;
    };

    explicit AppDelegate(Setup setup, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; call once, with the event loop about to run.
    void applicationDidFinishLaunching();
    // Routes the running instance's D-Bus requests (a second launch, desktop actions) here.
    void attach(platform::ApplicationService& service);

    // Opens the popover next to `position` (screen coordinates; the pointer's position when
    // null), or closes it. `clickedAtMs`: see PopoverWindow::toggle().
    void togglePopover(QPoint position = {}, qint64 clickedAtMs = -1);
    void openPopover(QPoint position = {});
    // A refresh the user asked for (the menu's "Refresh Now", a script's "refresh" action).
    void refreshNow();
    // What the retry timer runs: the scheduled retry after a failed fetch. Only its failure
    // lengthens the wait before the next retry.
    void retryNow();
    void updateStatusLabel();
    void showContextMenu(QPoint position);
    void showAbout();
    void showPreferences();
    void checkForUpdates();
    void quit();
    // Runs a command of the menus or of the D-Bus actions by its id ("refresh", "quit", ...).
    void perform(const QString& command);

    ModelStore& modelStore() { return m_modelStore; }
    // The catalogue's change log that every fetch adds to; a view that shows it reads the
    // file when shown, and again on ChangeLog::recorded.
    ChangeLog& changeLog() { return m_changeLog; }
    // What is read with the user's API key: a model's providers and the key's spending.
    ProviderStore& providerStore() { return m_providers; }
    KeyStatusStore& keyStatus() { return m_keyStatus; }
    // True once the API key is followed (the first opening of the popover or the
    // preferences); it is read then only when a key was saved.
    bool followsApiKey() const { return m_followsApiKey; }
    platform::StatusItem* statusItem() const { return m_statusItem.get(); }
    // Each window once built (at its first opening), else null.
    PopoverWindow* popover() const { return m_popover.get(); }
    QQuickWindow* preferencesWindow() const;
    AboutDialog* about() const;
    UpdateChecker& updateChecker() { return m_updates; }
    const QTimer& labelTimer() const { return m_labelTimer; }
    const QTimer& refreshTimer() const { return m_refreshTimer; }
    // Runs only after a failed fetch: the next try, sooner than the refresh interval.
    const QTimer& retryTimer() const { return m_retryTimer; }
    // True once the QML engine exists (the first opening of the popover or the preferences).
    bool hasQmlEngine() const { return m_engine != nullptr; }

private:
    // The QML engine of the popover and the preferences window, created on first use.
    QQmlEngine& engine();
    void createStatusItem();
    PopoverWindow& ensurePopover();
    // A left click on the status item: toggles the popover there, and remembers the place.
    void itemActivated(QPoint position);
    // Where a click on the status item would open the popover: where the last one did.
    QPoint itemAnchor() const;
    void followRefreshInterval();
    void followApiKey();
    void readApiKey();
    std::chrono::minutes refreshInterval() const;
    void fetchFinished(bool succeeded);
    void networkMayBeBack();
    void followTheme();
    void exportShellState();
    void showUpdateResult(const UpdateCheckResult& result);

    Setup m_setup;
    ModelStore m_modelStore;
    ChangeLog m_changeLog;
    ChangeRecorder m_changeRecorder;
    ProviderStore m_providers;
    KeyStatusStore m_keyStatus;
    bool m_followsApiKey = false;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<platform::StatusItem> m_statusItem;
    std::unique_ptr<PopoverWindow> m_popover;
    // Where the last click on the status item (either button) was, as the popover is placed
    // for it; none before the first.
    std::optional<QPoint> m_itemAnchor;
    std::unique_ptr<PreferencesWindow> m_preferences;
    QPointer<AboutDialog> m_about;
    QPointer<QWidget> m_updateMessage;
    QTimer m_labelTimer;
    QTimer m_refreshTimer;
    QTimer m_retryTimer;
    // Scheduled retries that failed in a row: the wait before the next one doubles with each.
    int m_failedRetries = 0;
    bool m_retryInFlight = false;
    quint64 m_successes = 0; // fetches that succeeded, to tell a retry's own outcome apart
    platform::ConnectivityWatch* m_connectivity = nullptr;
    UpdateChecker m_updates;
    Autostart m_autostart;
    bool m_launched = false;
};

} // namespace app
