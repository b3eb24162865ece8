#pragma once

#include "platform/StatusItem.h"

#include <QDBusConnection>

#include <memory>

namespace platform {
class StatusNotifierItem;
}

namespace app {

class TrayIconFallback;

// The status item for this desktop.
//
// - A StatusNotifierWatcher owns its name on the session bus: a platform::StatusNotifierItem
//   (it registers again by itself whenever the watcher restarts).
// - There is a session bus but no watcher yet (a panel that starts after the app, as autostart
//   often has it, or a desktop with an XEmbed tray only): a StandInStatusItem, which keeps a
//   StatusNotifierItem waiting for a watcher and shows the QSystemTrayIcon fallback, where the
//   desktop has such a tray, only while no watcher has accepted the item. Choosing the fallback
//   for good would leave the app without an icon on desktops whose watcher starts late and that
//   have no XEmbed tray (GNOME with the AppIndicator extension).
// - No session bus at all: the fallback alone.
//
// The caller owns the item; `parent` only places it in the object tree, so keep the pointer
// no longer than the parent lives.
std::unique_ptr<platform::StatusItem> createStatusItem(QObject* parent = nullptr);
std::unique_ptr<platform::StatusItem> createStatusItem(const QDBusConnection& bus, QObject* parent);

// A StatusNotifierItem not yet accepted by a watcher, with the tray icon standing in while no
// watcher has taken it. Clicks and menu choices from either are reported as this item's.
class StandInStatusItem : public platform::StatusItem {
    Q_OBJECT
public:
    // `withTrayIcon`: whether to show the tray icon while no watcher has the item (the factory
    // passes QSystemTrayIcon::isSystemTrayAvailable()).
    StandInStatusItem(const QDBusConnection& bus, bool withTrayIcon, QObject* parent);
    ~StandInStatusItem() override;

    void setLabel(const QString& text) override;
    QString label() const override;
    void setMenuProvider(MenuProvider provider) override;

    platform::StatusNotifierItem* statusNotifierItem() const { return m_item; }
    // Null without the tray icon.
    TrayIconFallback* fallback() const { return m_fallback; }

protected:
    void toolTipDetailChanged() override;

private:
    void relay(platform::StatusItem* source);
    void updateStandIn();

    platform::StatusNotifierItem* m_item;
    TrayIconFallback* m_fallback = nullptr; // a child
};

} // namespace app
