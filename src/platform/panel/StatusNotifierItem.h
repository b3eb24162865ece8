#pragma once

#include "platform/panel/DBusTypes.h"
#include "platform/panel/StatusItem.h"

#include <QDBusConnection>
#include <QPoint>

class QDBusServiceWatcher;

namespace platform {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

// The status item as an org.kde.StatusNotifierItem on the session bus, with the Ayatana label
// extension and an exported com.canonical.dbusmenu menu.
//
// The item lives at /StatusNotifierItem on `bus` and registers its connection's unique name
// with org.kde.StatusNotifierWatcher. A watcher that starts later, or restarts, is told again:
// the item registers whenever the watcher name gets a new owner. The label goes into
// XAyatanaLabel (hosts that draw a label beside the icon) and the tool tip's title (hosts that
// draw none); the tool tip's description carries the detail line. Title is the app's name.
class StatusNotifierItem : public StatusItem {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";
    // The item's Id and the icon theme name it offers when that icon is installed.
    static constexpr const char* itemId = "pricelark";
    // The item's Title: the name the app goes by in the panel.
    static constexpr const char* itemTitle = "Lumenrow";

    // Tells which panel the watcher that accepted the item stands for.
    using HostLookup = std::function<PanelHost()>;

    // Exports the item and its menu on `bus` and registers with the watcher if one runs.
    // `lookUpHost` defaults to asking `bus` who owns the watcher (currentPanelHost).
    explicit StatusNotifierItem(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr, HostLookup lookUpHost = {});
    ~StatusNotifierItem() override;

    void setLabel(const QString& text) override;
    QString label() const override { return m_label; }
    void setMenuProvider(MenuProvider provider) override;

    // True once the bus is connected and both objects are exported.
    bool isExported() const { return m_exported; }
    // True while the current watcher has accepted the item.
    bool isRegistered() const { return m_registered; }

    DBusMenuExporter* menuExporter() const { return m_menu; }
    QDBusConnection bus() const { return m_bus; }

    // The panel of the watcher that has the item; unknown while none has it.
    PanelHost host() const override { return m_host; }

    // Property values, as the adaptor serves them. The theme's icon stands for the star only:
    // hosts that find an IconName prefer it to the pixmaps.
    QString iconName() const { return badge() ? QString() : m_iconName; }
    const SniIconPixmaps& iconPixmaps() const { return m_pixmaps; }
    SniToolTip toolTip() const;

signals:
    void registeredChanged(bool registered);
    // No watcher has the item: an attempt to register found none or was refused, or the
    // watcher went away. Sent each time, also when the item was not registered before.
    void watcherMissing();

protected:
    void toolTipDetailChanged() override { announceTextChange(); }
    void panelTextChanged() override { announceTextChange(); }
    void badgeChanged() override;

private:
    friend class StatusNotifierItemAdaptor;
    // Calls from the host, through the adaptor.
    void hostActivate(int x, int y);
    void hostContextMenu(int x, int y);
    void hostSecondaryActivate(int x, int y);
    void hostAyatanaSecondaryActivate();

    void registerWithWatcher();
    void watcherOwnerChanged(const QString& newOwner);
    void setRegistered(bool registered);
    void setHost(const PanelHost& host);
    QPoint rememberPosition(int x, int y);
    void emitLater(void (StatusItem::*signal)(QPoint), QPoint position);
    // Tells hosts that the label or the tool tip changed.
    void announceTextChange();

    QDBusConnection m_bus;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    DBusMenuExporter* m_menu = nullptr;
    QDBusServiceWatcher* m_watcherWatcher = nullptr;
    HostLookup m_lookUpHost;
    PanelHost m_host;
    QString m_label;
    QString m_iconName;
    SniIconPixmaps m_pixmaps;
    QPoint m_lastPosition;
    bool m_hasLastPosition = false;
    bool m_ownsPath = false;
    bool m_exported = false;
    bool m_registered = false;
    // Counts registration attempts, so that a late reply for an older watcher is ignored.
    quint64 m_registrationSerial = 0;
};

} // namespace platform
