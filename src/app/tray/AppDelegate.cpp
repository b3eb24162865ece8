#include "app/tray/AppDelegate.h"

#include "app/common/BarStateBus.h"
#include "app/common/TrackingWiring.h"
#include "app/tray/item/ContextMenu.h"
#include "app/tray/item/PanelIcon.h"
#include "app/tray/item/StatusItemFactory.h"
#include "app/tray/windows/AboutDialog.h"
#include "app/tray/windows/PopoverWindow.h"
#include "app/tray/windows/PreferencesWindow.h"
#include "config/ConfigStore.h"
#include "notify/NotificationService.h"
#include "platform/core/Http.h"
#include "platform/core/Logging.h"
#include "platform/core/Memory.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ApiKeyStore.h"
#include "platform/desktop/ApplicationService.h"
#include "platform/desktop/ConnectivityWatch.h"
#include "platform/panel/StatusItem.h"
#include "text/StatusLabel.h"
#include "tracking/LatencyTracker.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"
#include "tracking/WorkloadSettings.h"
#include "ui/theme/Tokens.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QQuickWindow>
#include <QScreen>

namespace app {

namespace {

// The user's workload and its switch, as the label prices with them now.
LabelPricing labelPricing() {
    const WorkloadSettings& workload = WorkloadSettings::shared();
    return {workload.workload(), workload.inUse(), QDateTime::currentDateTimeUtc()};
}

// Read-only state of the shell's windows on the session bus, next to the application object,
// for scripts and the end-to-end tests: whatever a person would see on screen. Reading it
// builds nothing: a window that was never opened is simply not visible. It also carries what
// status bars show (BarStateBus.h) and announces each change of that.
class ShellState : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.pricelark.Pricelark.Shell")
    Q_PROPERTY(bool PopoverVisible READ popoverVisible)
    Q_PROPERTY(int PopoverWidth READ popoverWidth)
    Q_PROPERTY(int PopoverHeight READ popoverHeight)
    Q_PROPERTY(bool PreferencesVisible READ preferencesVisible)
    Q_PROPERTY(bool AboutVisible READ aboutVisible)
    Q_PROPERTY(QString Label READ label)
    // "live", "stale" or "offline": how current the data behind the label is.
    Q_PROPERTY(QString Freshness READ freshness)
    Q_PROPERTY(QString Price READ price)
    Q_PROPERTY(QString FetchedAt READ fetchedAt)
    Q_PROPERTY(QString LastError READ lastError)
    Q_PROPERTY(QList<app::BarRow> TopModels READ topModels)

public:
    static QString path() { return barbus::shellPath; }

    explicit ShellState(AppDelegate& delegate)
        : QObject(&delegate)
        , m_delegate(delegate) {
        // A fetch changes the lists, the freshness and the label one after the other: the
        // change is announced once, when the event loop is back and all of it is in.
        m_announce.setSingleShot(true);
        m_announce.setInterval(0);
        connect(&m_announce, &QTimer::timeout, this, &ShellState::announceChanges);
        const auto announceSoon = [this] { m_announce.start(); };
        barbus::whenBarDataChanges(delegate.modelStore(), this, announceSoon);
        connect(&Prefs::shared(), &Prefs::titleStyleChanged, this, announceSoon);
        connect(&Pins::shared(), &Pins::idsChanged, this, announceSoon);
        connect(&WorkloadSettings::shared(), &WorkloadSettings::appliedTextChanged, this,
                announceSoon);
        connect(&WorkloadSettings::shared(), &WorkloadSettings::workloadChanged, this,
                announceSoon);
        // A refresh started from the popover shows in the label at the next tick.
        connect(&delegate.labelTimer(), &QTimer::timeout, this, announceSoon);
        // Announced once from the start too, for a watcher that asked before this was there.
        announceSoon();
    }

    bool popoverVisible() const {
        return m_delegate.popover() && m_delegate.popover()->isVisible();
    }
    int popoverWidth() const { return m_delegate.popover() ? m_delegate.popover()->width() : 0; }
    int popoverHeight() const { return m_delegate.popover() ? m_delegate.popover()->height() : 0; }
    bool preferencesVisible() const {
        return m_delegate.preferencesWindow() && m_delegate.preferencesWindow()->isVisible();
    }
    bool aboutVisible() const { return m_delegate.about() && m_delegate.about()->isVisible(); }
    QString label() const {
        return m_delegate.statusItem() ? m_delegate.statusItem()->label() : QString();
    }
    QString freshness() const { return m_delegate.modelStore().freshnessText(); }
    QString price() const { return barState().price; }
    QString fetchedAt() const { return barbus::timeText(m_delegate.modelStore().lastFetch()); }
    QString lastError() const { return m_delegate.modelStore().lastErrorText(); }
    QList<BarRow> topModels() const { return barState().top; }

private:
    BarState barState() const {
        const ModelStore& store = m_delegate.modelStore();
        const LabelPricing pricing = labelPricing();
        return app::barState(label(), store.models(), store.freshness(), store.lastFetch(),
                             store.lastErrorText(), pricing.basisFor(Prefs::shared().titleStyle()),
                             pricing.basisFor({}));
    }

    void announceChanges() {
        const BarState now = barState();
        const QVariantMap changed =
            m_announced ? barbus::changedProperties(*m_announced, now) : barbus::properties(now);
        m_announced = now;
        if (changed.isEmpty())
            return;
        QDBusMessage signal =
            QDBusMessage::createSignal(path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        signal << barbus::shellInterface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

    AppDelegate& m_delegate;
    QTimer m_announce;
    std::optional<BarState> m_announced;
};

// Where a click on the status item happened. Hosts report positions in their own ways (MATE's
// notification area sends the panel's corner, others the icon's), so where the pointer can be
// read (X11) the pointer is the click point; elsewhere the host's position, or the pointer when
// the host gave none.
QPoint clickPoint(QPoint hostPosition) {
    if (hostPosition.isNull() || QGuiApplication::platformName() == QLatin1String("xcb"))
        return QCursor::pos();
    return hostPosition;
}

QString orDefault(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

} // namespace

AppDelegate::AppDelegate(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_modelStore(platform::HttpClient::shared(), m_setup.endpoints.catalogue,
                   [] { return ConfigStore::shared().config().curatedModels; })
    , m_changeLog(platform::changeLogPath())
    , m_changeRecorder(m_changeLog, platform::changeBaselinePath())
    // The key goes to the API's address only, never to a catalogue address from the command
    // line: a mirror serves the public catalogue, not the user's account.
    , m_providers(platform::HttpClient::shared(), m_setup.endpoints.apiModels())
    , m_keyStatus(platform::HttpClient::shared(), m_setup.endpoints.apiModels())
    , m_updates(platform::HttpClient::shared(), m_setup.updateFeed,
                QCoreApplication::applicationVersion(), platform::appSettings())
    , m_autostart(Prefs::shared(),
                  orDefault(m_setup.autostartDirectory, platform::autostartDirectory()),
                  orDefault(m_setup.program, QCoreApplication::applicationFilePath())) {
    // The process-wide stores talk to the addresses this shell was given (--catalogue-url,
    // --config-url); they are created later, at launch.
    ConfigStore::setSharedUrl(m_setup.endpoints.config);
    LatencyTracker::setSharedUrl(m_setup.endpoints.catalogue);
    m_labelTimer.setInterval(m_setup.labelTick);
    m_refreshTimer.setTimerType(Qt::VeryCoarseTimer);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &AppDelegate::retryNow);
    m_modelStore.setCache(
        CatalogueCache(orDefault(m_setup.cataloguePath, platform::catalogueCachePath())),
        ModelStore::CacheUse::ReadWrite);
    connectUserList(m_modelStore, UserModels::shared());
    connect(&m_modelStore, &ModelStore::fetchFinished, this, &AppDelegate::fetchFinished);
    // The label follows the lists however a refresh or a merge was started (the cache at
    // launch, the popover's refresh button, the user's own list), and how current the data is
    // and the last error show in the item's tool tip.
    for (const auto changed :
         {&ModelStore::modelsChanged, &ModelStore::freshnessChanged, &ModelStore::lastErrorChanged})
        connect(&m_modelStore, changed, this, &AppDelegate::updateStatusLabel);
    connect(&m_labelTimer, &QTimer::timeout, this, &AppDelegate::updateStatusLabel);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AppDelegate::refreshNow);
    connect(&m_updates, &UpdateChecker::updateFound, this, &AppDelegate::showUpdateResult);
}

AppDelegate::~AppDelegate() {
    delete m_about.data();
    delete m_updateMessage.data();
}

AboutDialog* AppDelegate::about() const {
    return m_about;
}

void AppDelegate::applicationDidFinishLaunching() {
    if (m_launched)
        return;
    m_launched = true;

    followTheme();
    connect(&Prefs::shared(), &Prefs::lightThemeChanged, this, &AppDelegate::followTheme);

    createStatusItem();
    connectTracking(m_modelStore, PriceHistory::shared(), NotificationService::shared(),
                    {&m_changeRecorder, &Prefs::shared(), &Pins::shared()});
    ConfigStore::shared().start();
    // The service asks the desktop whether notices may be shown when it is created; asking
    // again here covers a notification server that started since.
    NotificationService::shared().refreshPermissionState();
    LatencyTracker::shared().start();
    // The last good catalogue is on show at once, also when the network is not there yet.
    m_modelStore.loadCache();
    refreshNow();
    m_labelTimer.start();
    // The user's own changes show at once; the tick catches up with everything else.
    connect(&Prefs::shared(), &Prefs::titleStyleChanged, this, &AppDelegate::updateStatusLabel);
    connect(&Prefs::shared(), &Prefs::panelShowsChanged, this, &AppDelegate::updateStatusLabel);
    connect(&Pins::shared(), &Pins::idsChanged, this, &AppDelegate::updateStatusLabel);
    // The "cheapest for my workload" style follows the workload also while it is not in use.
    connect(&WorkloadSettings::shared(), &WorkloadSettings::workloadChanged, this,
            &AppDelegate::updateStatusLabel);
    connect(&WorkloadSettings::shared(), &WorkloadSettings::inUseChanged, this,
            &AppDelegate::updateStatusLabel);
    followRefreshInterval();
    connect(&Prefs::shared(), &Prefs::refreshIntervalMinChanged, this,
            &AppDelegate::followRefreshInterval);
    m_connectivity = new platform::ConnectivityWatch(
        m_setup.systemBus.value_or(QDBusConnection::systemBus()), this);
    connect(m_connectivity, &platform::ConnectivityWatch::networkReachable, this,
            &AppDelegate::networkMayBeBack);
    // After a suspend the data on show may be hours old, whatever the last fetch said.
    connect(m_connectivity, &platform::ConnectivityWatch::resumed, this, &AppDelegate::refreshNow);
    m_updates.startScheduledChecks();
    exportShellState();
}

void AppDelegate::attach(platform::ApplicationService& service) {
    // A second launch (a bar's click) toggles as a click on the item does, judged at the
    // time of its click.
    connect(&service, &platform::ApplicationService::toggleRequested, this,
            [this](qint64 clickedAtMs) { togglePopover({}, clickedAtMs); });
    connect(&service, &platform::ApplicationService::actionRequested, this, &AppDelegate::perform);
}

void AppDelegate::createStatusItem() {
    m_statusItem =
        m_setup.makeStatusItem ? m_setup.makeStatusItem(this) : app::createStatusItem(this);
    m_statusItem->setLabel(titleWithoutModel);
    m_statusItem->setMenuProvider([] { return statusMenuEntries(); });
    connect(m_statusItem.get(), &platform::StatusItem::activated, this,
            &AppDelegate::itemActivated);
    connect(m_statusItem.get(), &platform::StatusItem::contextMenuRequested, this,
            &AppDelegate::showContextMenu);
    connect(m_statusItem.get(), &platform::StatusItem::menuTriggered, this, &AppDelegate::perform);
    // Whether the panel draws the label decides between the label and the price in the icon.
    connect(m_statusItem.get(), &platform::StatusItem::hostChanged, this,
            &AppDelegate::updateStatusLabel);
}

QQmlEngine& AppDelegate::engine() {
    if (!m_engine)
        m_engine = std::make_unique<QQmlEngine>();
    return *m_engine;
}

PopoverWindow& AppDelegate::ensurePopover() {
    if (!m_popover) {
        readApiKey();
        QElapsedTimer building;
        building.start();
        const QVariantMap properties{
            {QStringLiteral("store"), QVariant::fromValue<QObject*>(&m_modelStore)},
            {QStringLiteral("siteRoot"), m_setup.endpoints.siteRoot},
            {QStringLiteral("providerStore"), QVariant::fromValue<QObject*>(&m_providers)},
            {QStringLiteral("keyStatus"), QVariant::fromValue<QObject*>(&m_keyStatus)},
        };
        QQmlEngine& qml = engine();
        const qint64 engineMs = building.elapsed();
        m_popover = std::make_unique<PopoverWindow>(qml, properties);
        const qint64 windowMs = building.elapsed();
        connect(m_popover.get(), &PopoverWindow::preferencesRequested, this,
                &AppDelegate::showPreferences);
        connect(m_popover.get(), &PopoverWindow::quitRequested, this, &AppDelegate::quit);
        // Providers asked for while it was open are of no use once it is gone.
        connect(m_popover.get(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                m_providers.cancelAll();
        });
        m_popover->ensureView();
        qCDebug(lcTray) << "Popover built in" << building.elapsed() << "ms: engine" << engineMs
                        << "window" << windowMs - engineMs << "view"
                        << building.elapsed() - windowMs;
        connect(
            m_popover.get(), &QQuickWindow::frameSwapped, this,
            [building] { qCDebug(lcTray) << "First frame after" << building.elapsed() << "ms"; },
            Qt::SingleShotConnection);
    }
    return *m_popover;
}

void AppDelegate::togglePopover(QPoint position, qint64 clickedAtMs) {
    ensurePopover().toggle(clickPoint(position), clickedAtMs);
}

void AppDelegate::openPopover(QPoint position) {
    ensurePopover().showAt(clickPoint(position));
}

void AppDelegate::itemActivated(QPoint position) {
    m_itemAnchor = clickPoint(position);
    ensurePopover().toggle(*m_itemAnchor);
}

QPoint AppDelegate::itemAnchor() const {
    if (m_itemAnchor)
        return *m_itemAnchor;
    // No click on the item yet (its menu was opened by the host, which reports no place): the
    // menu hangs from the item, so the panel's edge beside the pointer is near it.
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? panelAnchor(pointer, screen->geometry(), screen->availableGeometry()) : pointer;
}

void AppDelegate::refreshNow() {
    m_modelStore.refresh([self = QPointer<AppDelegate>(this)] {
        // Once the fetch's buffers are gone too (its reply is deleted later).
        if (self)
            QTimer::singleShot(std::chrono::seconds(1), self, &platform::releaseFreedMemory);
    });
}

void AppDelegate::updateStatusLabel() {
    if (!m_statusItem)
        return;
    const QString style = Prefs::shared().titleStyle();
    const QSet<QString> pins = Pins::shared().ids();
    const LabelPricing pricing = labelPricing();
    const QString label = statusLabel(style, pins, m_modelStore.models(), pricing);
    m_statusItem->setLabel(label);
    // Where the panel draws no label the icon carries the price, and the label only the tool
    // tip; where it draws the star icon beside the label, the label's own star goes.
    const platform::PanelHost host = m_statusItem->host();
    if (panelForm(Prefs::shared().panelShows(), host.label) == PanelForm::PriceIcon) {
        const Freshness freshness = m_modelStore.freshness();
        const auto text = badgeTextFor(style, pins, m_modelStore.models(), freshness, pricing);
        m_statusItem->setBadge(
            text ? std::optional(platform::PriceBadge{*text, badgeColours(freshness)})
                 : std::nullopt);
        m_statusItem->setPanelText(QString());
    } else {
        m_statusItem->setBadge(std::nullopt);
        m_statusItem->setPanelText(host.iconBesideLabel ? std::optional(withoutStar(label))
                                                        : std::nullopt);
    }
    m_statusItem->setToolTipDetail(
        freshnessDetail(m_modelStore.freshness(), m_modelStore.lastFetch(),
                        QDateTime::currentDateTimeUtc(), m_modelStore.lastErrorText()));
}

void AppDelegate::showContextMenu(QPoint position) {
    m_itemAnchor = clickPoint(position);
    popUpContextMenu(*m_itemAnchor, [self = QPointer<AppDelegate>(this)](const QString& id) {
        if (self)
            self->perform(id);
    });
}

void AppDelegate::showAbout() {
    if (!m_about)
        m_about = new AboutDialog;
    m_about->present();
}

QQuickWindow* AppDelegate::preferencesWindow() const {
    return m_preferences ? m_preferences->window() : nullptr;
}

void AppDelegate::showPreferences() {
    followApiKey();
    if (!m_preferences)
        m_preferences = std::make_unique<PreferencesWindow>(engine());
    m_preferences->present();
}

void AppDelegate::checkForUpdates() {
    m_updates.checkNow([this](const UpdateCheckResult& result) { showUpdateResult(result); });
}

void AppDelegate::showUpdateResult(const UpdateCheckResult& result) {
    // One answer on screen at a time: a newer one replaces the one still open.
    delete m_updateMessage.data();
    QMessageBox* box = makeUpdateMessageBox(result, m_updates.currentVersion());
    m_updateMessage = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void AppDelegate::quit() {
    QCoreApplication::quit();
}

void AppDelegate::perform(const QString& command) {
    // "Open Lumenrow" is chosen in the panel's menu, away from the item: the popover opens
    // where a click on the item would open it, not under the pointer.
    if (command == command::open)
        ensurePopover().showAt(itemAnchor());
    else if (command == command::about)
        showAbout();
    else if (command == command::preferences)
        showPreferences();
    else if (command == command::refresh)
        refreshNow();
    else if (command == command::checkUpdates)
        checkForUpdates();
    else if (command == command::quit)
        quit();
    else
        qCWarning(lcTray).noquote() << "Unknown command" << command;
}

std::chrono::minutes AppDelegate::refreshInterval() const {
    return std::chrono::minutes(Prefs::shared().refreshIntervalMin());
}

void AppDelegate::followRefreshInterval() {
    // The catalogue refresh period is the user's choice; a change restarts the period.
    m_refreshTimer.start(refreshInterval());
    m_modelStore.setRefreshInterval(refreshInterval());
    m_providers.setRefreshInterval(refreshInterval());
}

void AppDelegate::followApiKey() {
    // The stores read with the key follow it from the first opening of the popover or the
    // preferences. Creating the key store reads nothing: the secret store is opened only when
    // a key was saved and the popover, whose providers and spending are read with it, opens
    // (see readApiKey()). Opening it wakes the desktop's secret store (KWallet may ask to
    // create a wallet) and loads its client library into the process.
    if (m_followsApiKey)
        return;
    m_followsApiKey = true;
    auto& keys = platform::ApiKeyStore::shared();
    const auto follow = [this, &keys] {
        m_providers.setApiKey(keys.key());
        m_keyStatus.setApiKey(keys.key());
    };
    connect(&keys, &platform::ApiKeyStore::keyChanged, this, follow);
    follow();
}

void AppDelegate::readApiKey() {
    followApiKey();
    platform::ApiKeyStore::shared().readIfSaved();
}

void AppDelegate::fetchFinished(bool succeeded) {
    // A failed fetch is tried again sooner than the refresh interval, backing off while the
    // scheduled retries go on failing; a success ends the backing off. The refresh timer keeps
    // its own pace. Whoever started the fetch, a failure only makes sure a retry is on its
    // way: a refresh the user asked for (Try Again, Refresh Now) neither brings the pending
    // retry forward nor puts it off, nor lengthens the waits after it.
    if (succeeded) {
        ++m_successes;
        m_failedRetries = 0;
        m_retryTimer.stop();
        // The key's spending is shown as current as the prices beside it.
        m_keyStatus.refresh();
        return;
    }
    if (!m_retryInFlight && !m_retryTimer.isActive())
        m_retryTimer.start(retryDelay(m_failedRetries + 1, refreshInterval()));
}

void AppDelegate::retryNow() {
    m_retryTimer.stop(); // this is the retry it was waiting for
    m_retryInFlight = true;
    m_modelStore.refresh([self = QPointer<AppDelegate>(this), successes = m_successes] {
        if (!self)
            return;
        self->m_retryInFlight = false;
        // Its own failure, unless a fetch that began later succeeded meanwhile (and its
        // answer was dropped as older than the data on show).
        if (self->m_modelStore.lastAttemptFailed() && self->m_successes == successes)
            ++self->m_failedRetries;
        if (self->m_modelStore.lastAttemptFailed() && !self->m_retryTimer.isActive())
            self->m_retryTimer.start(
                retryDelay(self->m_failedRetries + 1, self->refreshInterval()));
        QTimer::singleShot(std::chrono::seconds(1), self, &platform::releaseFreedMemory);
    });
}

void AppDelegate::networkMayBeBack() {
    if (m_modelStore.freshness() != Freshness::Live)
        refreshNow();
}

void AppDelegate::followTheme() {
    Tokens::shared().setDark(!Prefs::shared().lightTheme());
}

void AppDelegate::exportShellState() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    barbus::registerTypes();
    auto* state = new ShellState(*this);
    if (!bus.registerObject(ShellState::path(), state, QDBusConnection::ExportAllProperties))
        qCInfo(lcTray) << "Shell state not exported:" << bus.lastError().message();
}

} // namespace app

#include "AppDelegate.moc"
