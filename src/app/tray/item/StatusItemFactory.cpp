/*
 * Chooses and wires the status item. Without a connected session bus it is a TrayIconFallback
 * alone. Otherwise a StandInStatusItem owns a StatusNotifierItem and makes a TrayIconFallback the
 * first time that item reports a missing watcher. Each setter goes to the StatusNotifierItem and,
 * once it exists, to the fallback. The fallback's visibility follows the item's registration, and
 * each switch emits hostChanged because host() depends on which of the two is showing.
 */
#include "app/tray/item/StatusItemFactory.h"

#include "app/tray/item/TrayIconFallback.h"
#include "platform/core/Logging.h"
#include "platform/panel/StatusNotifierItem.h"

namespace app {

StandInStatusItem::StandInStatusItem(const QDBusConnection& bus, TrayProbe trayAvailable,
                                     QObject* parent,
                                     platform::StatusNotifierItem::HostLookup lookUpHost)
    : StatusItem(parent)
    , m_item(new platform::StatusNotifierItem(bus, this, std::move(lookUpHost)))
    , m_trayAvailable(std::move(trayAvailable)) {
    // Clicks and menu choices from the StatusNotifierItem surface as this object's; the fallback
    // gets the same relay when it is made.
    relay(m_item);
    connect(m_item, &StatusItem::hostChanged, this, &StatusItem::hostChanged);
    connect(m_item, &platform::StatusNotifierItem::watcherMissing, this,
            &StandInStatusItem::watcherMissing);
    // Before any fallback exists, a registration change needs nothing here; host changes from the
    // item already arrive through the connection above.
    connect(m_item, &platform::StatusNotifierItem::registeredChanged, this,
            [this](bool registered) {
                if (m_fallback) {
                    m_fallback->setVisible(!registered);
                    emit hostChanged();
                }
            });
}

StandInStatusItem::~StandInStatusItem() = default;

void StandInStatusItem::setLabel(const QString& text) {
    m_item->setLabel(text);
    if (m_fallback)
        m_fallback->setLabel(text);
}

QString StandInStatusItem::label() const {
    return m_item->label();
}

void StandInStatusItem::toolTipDetailChanged() {
    m_item->setToolTipDetail(toolTipDetail());
    if (m_fallback)
        m_fallback->setToolTipDetail(toolTipDetail());
}

void StandInStatusItem::badgeChanged() {
    m_item->setBadge(badge());
    if (m_fallback)
        m_fallback->setBadge(badge());
}

void StandInStatusItem::panelTextChanged() {
    // Only the StatusNotifierItem receives panelTextSetApart(); the fallback is never given it.
    m_item->setPanelText(panelTextSetApart());
}

platform::PanelHost StandInStatusItem::host() const {
    // A hidden fallback counts as absent, so while the item is registered its own host is
    // reported.
    if (m_fallback && m_fallback->isVisible())
        return m_fallback->host();
    return m_item->host();
}

void StandInStatusItem::setMenuProvider(MenuProvider provider) {
    // A copy is kept before the move, so a fallback made later still gets the provider.
    m_menuProvider = provider;
    if (m_fallback)
        m_fallback->setMenuProvider(provider);
    m_item->setMenuProvider(std::move(provider));
}

void StandInStatusItem::relay(platform::StatusItem* source) {
    connect(source, &StatusItem::activated, this, &StatusItem::activated);
    connect(source, &StatusItem::contextMenuRequested, this, &StatusItem::contextMenuRequested);
    connect(source, &StatusItem::menuTriggered, this, &StatusItem::menuTriggered);
}

void StandInStatusItem::watcherMissing() {
    if (!m_fallback) {
        // The probe runs on every missing-watcher report until a tray is found, but the warning is
        // logged at most once per object because m_toldNoTray is never cleared.
        if (!m_trayAvailable()) {
            if (!m_toldNoTray)
                qCWarning(lcTray) << "Neither a status notifier watcher nor a system tray is "
                                     "running; the icon appears once a watcher starts";
            m_toldNoTray = true;
            return;
        }
        qCInfo(lcTray) << "No status notifier watcher; the tray icon stands in until one "
                          "accepts the item";
        m_fallback = new TrayIconFallback(this);
        // The new fallback missed every earlier setter call, so it copies the current label,
        // tool-tip detail, badge and provider.
        m_fallback->setLabel(m_item->label());
        m_fallback->setToolTipDetail(toolTipDetail());
        m_fallback->setBadge(badge());
        m_fallback->setMenuProvider(m_menuProvider);
        relay(m_fallback);
    }
    // This also runs on later reports once the fallback exists. The fallback shows only while the
    // item is unregistered.
    m_fallback->setVisible(!m_item->isRegistered());
    emit hostChanged();
}

std::unique_ptr<platform::StatusItem> createStatusItem(QObject* parent) {
    return createStatusItem(QDBusConnection::sessionBus(), parent);
}

std::unique_ptr<platform::StatusItem> createStatusItem(const QDBusConnection& bus,
                                                       QObject* parent) {
    if (!bus.isConnected()) {
        qCInfo(lcTray) << "No session bus; using the system tray icon";
        return std::make_unique<TrayIconFallback>(parent);
    }
    // Passing the probe as a function keeps the desktop's tray unqueried until a fallback is first
    // needed.
    return std::make_unique<StandInStatusItem>(bus, &QSystemTrayIcon::isSystemTrayAvailable,
                                               parent);
}

} // namespace app
