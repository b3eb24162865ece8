#pragma once

#include "platform/panel/StatusItem.h"

#include <QSystemTrayIcon>

namespace app {

// The status item where no StatusNotifierWatcher runs: a QSystemTrayIcon (an XEmbed tray icon
// on X11) showing the drawn star, with the label as its tool tip since it can show no text.
// Clicks report the pointer's position, the only one such a tray gives. The tray has no menu of
// its own: a right click asks the app for its context menu, like every other status item.
class TrayIconFallback : public platform::StatusItem {
    Q_OBJECT
public:
    explicit TrayIconFallback(QObject* parent = nullptr);
    ~TrayIconFallback() override;

    void setLabel(const QString& text) override;
    QString label() const override { return m_label; }
    // Kept for the app's own QMenu; the tray itself shows no menu.
    void setMenuProvider(MenuProvider provider) override { m_provider = std::move(provider); }
    const MenuProvider& menuProvider() const { return m_provider; }

    // Shown on creation; hidden while a watcher has taken the StatusNotifierItem it stands in
    // for (see createStatusItem).
    void setVisible(bool visible);
    bool isVisible() const;

    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // A plain tray draws no label: only the icon can carry the price.
    platform::PanelHost host() const override { return platform::noWatcherHost(); }

protected:
    void toolTipDetailChanged() override { updateToolTip(); }
    void badgeChanged() override;

private:
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void updateToolTip();

    QSystemTrayIcon* m_tray;
    QString m_label;
    MenuProvider m_provider;
};

} // namespace app
