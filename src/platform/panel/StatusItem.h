#pragma once

#include "platform/panel/PanelHost.h"
#include "platform/panel/PriceBadge.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// One entry of the status item's menu. A separator has no id or title.
struct MenuEntry {
    QString id; // what menuTriggered() reports, e.g. "refresh"
    QString title;
    QKeySequence shortcut; // shown beside the title; empty for none
    bool separator = false;

    static MenuEntry separatorEntry() { return MenuEntry{{}, {}, {}, true}; }
};

// The app's icon in the panel, with its text label and its menu. Implemented over D-Bus as a
// StatusNotifierItem (with the Ayatana label and an exported dbusmenu), and as a
// QSystemTrayIcon where no StatusNotifierWatcher runs.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using MenuProvider = std::function<QList<MenuEntry>()>;

    using QObject::QObject;
    ~StatusItem() override = default;

    // The label text beside the icon (or the tool tip, where hosts show no label).
    virtual void setLabel(const QString& text) = 0;
    virtual QString label() const = 0;
    // A second line under the label in the item's tool tip (how old the data is when it may no
    // longer be current); empty for none.
    void setToolTipDetail(const QString& text) {
        if (text == m_toolTipDetail)
            return;
        m_toolTipDetail = text;
        toolTipDetailChanged();
    }
    QString toolTipDetail() const { return m_toolTipDetail; }
    // What the icon shows: the price badge, or the star (none).
    void setBadge(const std::optional<PriceBadge>& badge) {
        if (badge == m_badge)
            return;
        m_badge = badge;
        badgeChanged();
    }
    const std::optional<PriceBadge>& badge() const { return m_badge; }
    // The text a host that draws labels draws beside the icon: the label itself unless set
    // apart (without its star where the host shows the star already, or nothing where the icon
    // carries the price). The tool tip always shows the whole label.
    void setPanelText(const std::optional<QString>& text) {
        if (text == m_panelText)
            return;
        m_panelText = text;
        panelTextChanged();
    }
    QString panelText() const { return m_panelText.value_or(label()); }
    const std::optional<QString>& panelTextSetApart() const { return m_panelText; }
    // The panel that shows the item, as far as it is known.
    virtual PanelHost host() const { return {}; }
    // Asked afresh each time a menu is about to be shown.
    virtual void setMenuProvider(MenuProvider provider) = 0;

signals:
    // Primary activation (left click) at a screen position; (0, 0) when the host gave none.
    void activated(QPoint position);
    // The host wants the context menu popped up by the app at `position`.
    void contextMenuRequested(QPoint position);
    // An entry of the exported menu was chosen in the host's own menu.
    void menuTriggered(const QString& id);
    // host() may tell something else now (a panel started, went away or was replaced).
    void hostChanged();

protected:
    // Shows the new toolTipDetail() where the host can see it.
    virtual void toolTipDetailChanged() {}
    // Shows the new badge() in place of the icon.
    virtual void badgeChanged() {}
    // Shows the new panelText() beside the icon.
    virtual void panelTextChanged() {}

private:
    QString m_toolTipDetail;
    std::optional<PriceBadge> m_badge;
    std::optional<QString> m_panelText;
};

} // namespace platform
