/*
 * Publishes the status item on the session bus as org.kde.StatusNotifierItem. An adaptor serves
 * the item's label, tool tip, icon and menu path as D-Bus properties, and forwards the host's
 * clicks to the item, which turns them into StatusItem signals on a later pass of the event loop.
 * The constructor exports the object, then watches the watcher's bus name and registers; each new
 * owner of that name gets a new registration, and a serial counter drops replies meant for an
 * earlier owner. Changes to the label, tool tip and badge are announced twice: through the
 * interface's own signals and through a PropertiesChanged message.
 */
#include "platform/panel/StatusNotifierItem.h"

#include "platform/core/Logging.h"
#include "platform/desktop/Activation.h"
#include "platform/panel/DBusMenuExporter.h"
#include "platform/panel/PriceBadge.h"
#include "platform/panel/StarIcon.h"

#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>

namespace platform {

namespace {

// The watcher's bus name is used both as the destination of the registration call and as the name
// the service watcher follows.
const QString watcherName = QString::fromLatin1(StatusNotifierItem::watcherService);

// The icon's theme name, offered only when such an icon is installed: a host that finds an
// IconName it cannot resolve may draw a "missing" icon instead of falling back to IconPixmap.
QString installedIconName() {
    // Searches the apps folder of every size folder of every hicolor theme under the generic data
    // directories for a PNG or SVG named after the item's Id. The first hit returns the name.
    const QString name = QString::fromLatin1(StatusNotifierItem::itemId);
    const QStringList roots =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("icons/hicolor"), QStandardPaths::LocateDirectory);
    for (const QString& root : roots) {
        const QDir hicolor(root);
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir apps(hicolor.filePath(size + QStringLiteral("/apps")));
            if (!apps.entryList({name + QStringLiteral(".png"), name + QStringLiteral(".svg")},
                                QDir::Files)
                     .isEmpty())
                return name;
        }
    }
    // When nothing matches anywhere, the name is empty, so IconName is empty and hosts take
    // IconPixmap instead.
    return {};
}

// Returns the star at each size of starIconSizes() in IconPixmap's wire form. This is the icon
// whenever no badge is set.
SniIconPixmaps starPixmaps() {
    SniIconPixmaps pixmaps;
    for (int size : starIconSizes())
        pixmaps.append(toSniIconPixmap(starImage(size)));
    return pixmaps;
}

} // namespace

// org.kde.StatusNotifierItem with the Ayatana label. Qt builds the introspection data (and so
// what QDBusInterface and other Qt hosts can read as properties) from these declarations.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ emptyString)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(platform::SniIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyString)
    Q_PROPERTY(platform::SniIconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyString)
    Q_PROPERTY(platform::SniIconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyString)
    Q_PROPERTY(platform::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ panelText)
    Q_PROPERTY(QString XAyatanaLabelGuide READ panelText)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)
    // GNOME's AppIndicator extension asks for these too, and logs a failure for each one an
    // item cannot answer.
    Q_PROPERTY(QString IconAccessibleDesc READ label)
    Q_PROPERTY(QString AttentionAccessibleDesc READ emptyString)

public:
    // The item is the adaptor's parent, so the adaptor is exported at the item's path and deleted
    // with the item.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , m_item(item) {
        // Relaying is off, so the adaptor's signals go out only when the item emits them through
        // m_adaptor.
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QString::fromLatin1(StatusNotifierItem::itemId); }
    // The application's name: hosts list items by title (Cinnamon's applet settings, KDE's
    // entries), so it must not change with every price.
    QString title() const { return QString::fromLatin1(StatusNotifierItem::itemTitle); }
    QString label() const { return m_item->label(); }
    QString panelText() const { return m_item->panelText(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Answers every string property this item leaves blank, such as the overlay and attention icon
    // names.
    QString emptyString() const { return {}; }
    QDBusObjectPath menu() const {
        return QDBusObjectPath(QString::fromLatin1(StatusNotifierItem::menuPath));
    }
    // False tells hosts that a primary click calls Activate rather than opening the menu.
    bool itemIsMenu() const { return false; }
    uint orderingIndex() const { return 0; }
    // This is empty while a badge is shown, so that hosts which prefer a theme icon fall back to
    // the pixmaps.
    QString iconName() const { return m_item->iconName(); }
    platform::SniIconPixmaps iconPixmap() const { return m_item->iconPixmaps(); }
    platform::SniIconPixmaps noPixmaps() const { return {}; }
    platform::SniToolTip toolTip() const { return m_item->toolTip(); }

public slots:
    // Slots named after the interface's methods are its D-Bus methods. Each forwards the
    // coordinates to the item, which remembers them and emits its signal later.
    void Activate(int x, int y) { m_item->hostActivate(x, y); }
    void ContextMenu(int x, int y) { m_item->hostContextMenu(x, y); }
    void SecondaryActivate(int x, int y) { m_item->hostSecondaryActivate(x, y); }
    // Scrolling over the item means nothing to this app.
    void Scroll(int delta, const QString& orientation) {
        Q_UNUSED(delta);
        Q_UNUSED(orientation);
    }
    // Newer panels send the click's activation token just before Activate.
    void ProvideXdgActivationToken(const QString& token) { useActivationToken(token); }
    // The timestamp is not needed, because the item chooses the position itself.
    void XAyatanaSecondaryActivate(uint timestamp) {
        Q_UNUSED(timestamp);
        m_item->hostAyatanaSecondaryActivate();
    }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* m_item;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent, HostLookup lookUpHost)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_lookUpHost(std::move(lookUpHost))
    , m_iconName(installedIconName())
    , m_pixmaps(starPixmaps()) {
    // Without an injected lookup, the host is found by asking the bus who owns the watcher name.
    // The lambda keeps its own copy of the connection.
    if (!m_lookUpHost)
        m_lookUpHost = [bus = m_bus] { return currentPanelHost(bus); };
    // The custom types must be registered before the adaptor's properties of those types are
    // marshalled.
    registerDBusTypes();
    // The adaptor and the menu exporter are created even without a bus, so the setters that emit
    // through m_adaptor always find it.
    m_adaptor = new StatusNotifierItemAdaptor(this);
    m_menu = new DBusMenuExporter(m_bus, QString::fromLatin1(menuPath), this);
    // An entry chosen in the host's menu reaches listeners as the item's menuTriggered.
    connect(m_menu, &DBusMenuExporter::triggered, this, &StatusItem::menuTriggered);

    // Without a bus the item stays unexported and unregistered. m_ownsPath stays false, so no
    // PropertiesChanged is sent and the destructor unregisters nothing.
    if (!m_bus.isConnected()) {
        qCWarning(lcTray) << "No session bus; the status notifier item is not shown";
        return;
    }
    // ExportAdaptors puts only the adaptor's properties, slots and signals at the item path, not
    // the item's own QObject members.
    if (!m_bus.registerObject(QString::fromLatin1(itemPath), this,
                              QDBusConnection::ExportAdaptors)) {
        qCWarning(lcTray) << "Could not export the status notifier item:"
                          << m_bus.lastError().message();
        return;
    }
    // This is set only after registerObject succeeds, so the destructor removes only a path this
    // item registered.
    m_ownsPath = true;
    // isExported() needs both objects; the menu exporter reports its own export.
    m_exported = m_menu->isExported();

    // Watch before the first attempt, so that a watcher starting in between is not missed.
    m_watcherWatcher =
        new QDBusServiceWatcher(watcherName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Only the new owner matters. An empty owner means the name lost its watcher; any
                // other value is a watcher that started or restarted.
                watcherOwnerChanged(newOwner);
            });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (m_ownsPath)
        m_bus.unregisterObject(QString::fromLatin1(itemPath));
}

void StatusNotifierItem::setLabel(const QString& text) {
    // Equal text returns early, so hosts get no signals for a label that did not change.
    if (text == m_label)
        return;
    m_label = text;
    announceTextChange();
}

void StatusNotifierItem::announceTextChange() {
    // panelText() falls back to the label unless a text is set apart. The same text goes into both
    // the label and the guide, so a host sizes the space for exactly what it draws.
    const QString beside = panelText();
    // NewToolTip carries no value, so hosts that listen to it read the ToolTip property again.
    emit m_adaptor->NewToolTip();
    emit m_adaptor->XAyatanaNewLabel(beside, beside);
    // Hosts built on GDBusProxy keep a property cache that only PropertiesChanged refreshes.
    if (m_ownsPath) {
        // PropertiesChanged takes the interface name, a map of the changed properties with their
        // new values, and an empty list of invalidated names. IconAccessibleDesc gets the whole
        // label rather than the panel text.
        QDBusMessage changed = QDBusMessage::createSignal(
            QString::fromLatin1(itemPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        changed << QString::fromLatin1(itemInterface)
                << QVariantMap{{QStringLiteral("XAyatanaLabel"), beside},
                               {QStringLiteral("XAyatanaLabelGuide"), beside},
                               {QStringLiteral("IconAccessibleDesc"), m_label},
                               {QStringLiteral("ToolTip"), QVariant::fromValue(toolTip())}}
                << QStringList();
        m_bus.send(changed);
    }
}

void StatusNotifierItem::badgeChanged() {
    // With a badge, the pixmaps are drawn from its text and colours; without one, the star comes
    // back.
    if (const auto& shown = badge())
        m_pixmaps = priceBadgePixmaps(shown->text, shown->colours);
    else
        m_pixmaps = starPixmaps();
    emit m_adaptor->NewIcon();
    if (m_ownsPath) {
        QDBusMessage changed = QDBusMessage::createSignal(
            QString::fromLatin1(itemPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // IconName goes out with the pixmaps because it depends on the badge. It is empty while a
        // badge shows, so a host that cached the theme name drops it.
        changed << QString::fromLatin1(itemInterface)
                << QVariantMap{{QStringLiteral("IconName"), iconName()},
                               {QStringLiteral("IconPixmap"), QVariant::fromValue(m_pixmaps)}}
                << QStringList();
        m_bus.send(changed);
    }
}

void StatusNotifierItem::setMenuProvider(MenuProvider provider) {
    m_menu->setMenuProvider(std::move(provider));
}

SniToolTip StatusNotifierItem::toolTip() const {
    // The icon name and icon pixmaps stay empty. The title is the whole label, which is where
    // hosts that draw no label show the price, and the description is the detail line.
    return SniToolTip{{}, {}, m_label, toolTipDetail()};
}

void StatusNotifierItem::registerWithWatcher() {
    // Each attempt takes a new serial, and the reply handler compares it with the current serial.
    // For example, if attempts 3 and 4 are both in flight, the reply to 3 arrives after 4 was sent
    // and is ignored.
    const quint64 serial = ++m_registrationSerial;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherName, QString::fromLatin1(watcherPath), QString::fromLatin1(watcherInterface),
        QStringLiteral("RegisterStatusNotifierItem"));
    // The unique name: the watcher then finds the item at the standard path.
    call << m_bus.baseService();
    // Without auto-start, a missing watcher answers with an error at once. The item then waits for
    // the service watcher to report a new owner.
    call.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, serial] {
        // The pending-call watcher is deleted after its reply in every branch.
        pending->deleteLater();
        if (serial != m_registrationSerial)
            return; // a newer watcher owner has been asked since
        if (pending->isError()) {
            const QDBusError error = pending->error();
            // A name with no owner is expected and logged only for debugging; any other error is a
            // refusal. Both leave the host unknown and the item unregistered, and both emit
            // watcherMissing.
            if (error.type() == QDBusError::ServiceUnknown ||
                error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                qCDebug(lcTray) << "No status notifier watcher yet; waiting for one";
            else
                qCWarning(lcTray) << "The status notifier watcher refused the item:" << error.name()
                                  << error.message();
            setHost({});
            setRegistered(false);
            emit watcherMissing();
            return;
        }
        // The host is set before registeredChanged(true), so listeners to that signal already see
        // the new host().
        setHost(m_lookUpHost());
        qCDebug(lcTray) << "Registered with the status notifier watcher of" << m_host.name;
        setRegistered(true);
    });
}

void StatusNotifierItem::watcherOwnerChanged(const QString& newOwner) {
    if (newOwner.isEmpty()) {
        if (m_registered)
            qCInfo(lcTray) << "The status notifier watcher has gone; the item registers again "
                              "when the panel starts a new one";
        // Bumping the serial makes any reply still on its way count as stale in
        // registerWithWatcher's handler.
        ++m_registrationSerial; // any reply still on its way belongs to the watcher that left
        setHost({});
        setRegistered(false);
        emit watcherMissing();
        return;
    }
    registerWithWatcher();
}

void StatusNotifierItem::setHost(const PanelHost& host) {
    // hostChanged is emitted only when the host actually differs.
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged();
}

void StatusNotifierItem::setRegistered(bool registered) {
    if (registered == m_registered)
        return;
    m_registered = registered;
    emit registeredChanged(registered);
}

QPoint StatusNotifierItem::rememberPosition(int x, int y) {
    // Keeps the last position a host gave, for the Ayatana call that carries none.
    m_lastPosition = QPoint(x, y);
    m_hasLastPosition = true;
    return m_lastPosition;
}

// The signals go out after the D-Bus reply: a slot may run a nested event loop (a QMenu's
// exec()), and the host should not wait on it.
void StatusNotifierItem::emitLater(void (StatusItem::*signal)(QPoint), QPoint position) {
    // A zero-delay single shot with the item as context runs on a later pass of the event loop,
    // and is dropped if the item is destroyed first. The member pointer lets one helper emit
    // either position signal.
    QTimer::singleShot(0, this, [this, signal, position] { emit(this->*signal)(position); });
}

void StatusNotifierItem::hostActivate(int x, int y) {
    emitLater(&StatusItem::activated, rememberPosition(x, y));
}

void StatusNotifierItem::hostContextMenu(int x, int y) {
    emitLater(&StatusItem::contextMenuRequested, rememberPosition(x, y));
}

void StatusNotifierItem::hostSecondaryActivate(int x, int y) {
    if (x == 0 && y == 0) {
        hostAyatanaSecondaryActivate(); // hosts send (0, 0) when they know no position
        return;
    }
    // A secondary activation with a real position asks for the context menu there, just as
    // ContextMenu does.
    emitLater(&StatusItem::contextMenuRequested, rememberPosition(x, y));
}

void StatusNotifierItem::hostAyatanaSecondaryActivate() {
    // This call carries no position: use the last one a host gave, else the pointer's.
    QPoint position = m_lastPosition;
    // Until a host has given a position, the pointer's position is used, but only in a GUI
    // application, since QCursor needs one; otherwise the position stays (0, 0).
    if (!m_hasLastPosition && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        position = QCursor::pos();
    emitLater(&StatusItem::contextMenuRequested, position);
}

} // namespace platform

#include "StatusNotifierItem.moc"
