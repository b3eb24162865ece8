#pragma once

#include "platform/panel/StatusItem.h"
#include "platform/panel/StatusNotifierItem.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace app {

class TrayIconFallback;

// The status item for this desktop.
//
// - With a session bus: a StandInStatusItem, a StatusNotifierItem that registers with the
//   panel's StatusNotifierWatcher whenever one runs (it registers again by itself when the
//   watcher restarts), and a QSystemTrayIcon that stands in, where the desktop has such a tray,
//   while no watcher has the item: a panel that starts after the app (as autostart often has
//   it), a desktop with an XEmbed tray only, or a watcher that went away while the app runs
//   (Cinnamon's xapp-sn-watcher, a crashed kded). Choosing the tray icon for good would leave
//   the app without an icon on desktops whose watcher starts late and that have no XEmbed tray
//   (GNOME with the AppIndicator extension).
// - No session bus at all: the tray icon alone.
//
// The caller owns the item; `parent` only places it in the object tree, so keep the pointer
// no longer than the parent lives.
std::unique_ptr<platform::StatusItem> createStatusItem(QObject* parent = nullptr);
std::unique_ptr<platform::StatusItem> createStatusItem(const QDBusConnection& bus, QObject* parent);

// A StatusNotifierItem with the tray icon standing in while no watcher has it. Clicks and menu
// choices from either are reported as this item's.
class StandInStatusItem : public platform::StatusItem {
    Q_OBJECT
public:
    // Whether the desktop has a tray for the stand-in icon right now.
    using TrayProbe = std::function<bool()>;

    // The tray icon is made the first time no watcher has the item, and only then is the
    // desktop's tray probed: Qt decides once per process whether its tray icons go over D-Bus
    // or XEmbed, and asking while a watcher runs would give a stand-in that needs the very
    // watcher that is missing.
    // `lookUpHost` as for the StatusNotifierItem.
    StandInStatusItem(const QDBusConnection& bus, TrayProbe trayAvailable, QObject* parent,
                      platform::StatusNotifierItem::HostLookup lookUpHost = {});
    ~StandInStatusItem() override;

    void setLabel(const QString& text) override;
    QString label() const override;
    void setMenuProvider(MenuProvider provider) override;

    // The watcher's panel while one has the item; the plain tray while the tray icon stands in.
    platform::PanelHost host() const override;

    platform::StatusNotifierItem* statusNotifierItem() const { return m_item; }
    // Null until the tray icon first stood in, and without a tray.
    TrayIconFallback* fallback() const { return m_fallback; }

protected:
    void toolTipDetailChanged() override;
    void badgeChanged() override;
    void panelTextChanged() override;

private:
    void relay(platform::StatusItem* source);
    void watcherMissing();

    platform::StatusNotifierItem* m_item;
    TrayProbe m_trayAvailable;
    MenuProvider m_menuProvider;
    TrayIconFallback* m_fallback = nullptr; // a child
    bool m_toldNoTray = false;
};

} // namespace app
