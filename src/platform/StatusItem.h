#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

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
    // Asked afresh each time a menu is about to be shown.
    virtual void setMenuProvider(MenuProvider provider) = 0;

signals:
    // Primary activation (left click) at a screen position; (0, 0) when the host gave none.
    void activated(QPoint position);
    // The host wants the context menu popped up by the app at `position`.
    void contextMenuRequested(QPoint position);
    // An entry of the exported menu was chosen in the host's own menu.
    void menuTriggered(const QString& id);

protected:
    // Shows the new toolTipDetail() where the host can see it.
    virtual void toolTipDetailChanged() {}

private:
    QString m_toolTipDetail;
};

} // namespace platform
