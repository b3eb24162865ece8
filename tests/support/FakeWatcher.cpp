/*
 * Serves a test StatusNotifierWatcher. An adaptor, exported on the watcher's own named connection,
 * takes RegisterStatusNotifierItem and passes it to registerItem. registerItem stores
 * "service/path" and watches the caller's bus name, so serviceGone can drop that caller's items
 * when it leaves. start() and stop() create and tear down the connection, the name and the service
 * watcher together. The item and menu helpers build calls from a stored item and send them through
 * callAndWait on the watcher's connection.
 */
#include "support/FakeWatcher.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace testenv {

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString defaultItemPath = QStringLiteral("/StatusNotifierItem");

} // namespace

QDBusMessage callAndWait(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs) {
    QDBusPendingCallWatcher pending(bus.asyncCall(call, timeoutMs));
    // A call that has already finished skips the nested loop.
    if (!pending.isFinished()) {
        QEventLoop loop;
        QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // The extra second lets the call's own time-out fire first; the timer only ends the loop
        // if finished never arrives.
        QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending.reply();
}

// Properties are read through the adaptor: the item list comes from the watcher, a host is always
// reported registered, and ProtocolVersion is 0.
class FakeWatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit FakeWatcherAdaptor(FakeWatcher* watcher)
        : QDBusAbstractAdaptor(watcher)
        , m_watcher(watcher) {
        // Only the two connections made in the FakeWatcher constructor forward signals; automatic
        // relaying of the parent's signals is off.
        setAutoRelaySignals(false);
    }

    QStringList registeredItems() const { return m_watcher->registeredItems(); }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // QtDBus hands the call's message to a slot that asks for it after its inputs (an
    // adaptor's QDBusContext would not be set: the context goes to the exported object).
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // message.service() is the caller's unique bus name, which is needed when the item passes
        // only an object path.
        m_watcher->registerItem(service, message.service());
    }
    void RegisterStatusNotifierHost(const QString& service) { Q_UNUSED(service); }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    FakeWatcher* m_watcher;
};

FakeWatcher::FakeWatcher(QObject* parent)
    : QObject(parent)
    , m_bus(QString()) {
    auto* adaptor = new FakeWatcherAdaptor(this);
    connect(this, &FakeWatcher::itemRegistered, adaptor,
            &FakeWatcherAdaptor::StatusNotifierItemRegistered);
    connect(this, &FakeWatcher::itemUnregistered, adaptor,
            &FakeWatcherAdaptor::StatusNotifierItemUnregistered);
}

FakeWatcher::~FakeWatcher() {
    stop();
}

bool FakeWatcher::start() {
    if (m_running)
        return true;
    // Each run gets a new connection name, so a start() after stop() connects afresh and the
    // watcher name gets a new owner.
    static int runs = 0;
    m_connectionName = QStringLiteral("pricelark-fake-watcher-%1").arg(++runs);
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!m_bus.isConnected())
        return false;
    // ExportAdaptors publishes the adaptor's properties, slots and signals at watcherPath.
    if (!m_bus.registerObject(watcherPath, this, QDBusConnection::ExportAdaptors) ||
        !m_bus.registerService(watcherName)) {
        // On failure the half-made connection is closed and m_bus reset, so m_running stays false.
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_bus = QDBusConnection(QString());
        return false;
    }
    // The service watcher starts with no services; registerItem adds each item's bus name.
    m_itemWatcher = new QDBusServiceWatcher(QString(), m_bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_itemWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &FakeWatcher::serviceGone);
    m_running = true;
    return true;
}

void FakeWatcher::stop() {
    if (!m_running)
        return;
    m_running = false;
    delete m_itemWatcher;
    m_itemWatcher = nullptr;
    m_bus.unregisterService(watcherName);
    m_bus.unregisterObject(watcherPath);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_bus = QDBusConnection(QString());
    // Items belong to one run, while m_registrationCount is kept across runs.
    m_items.clear();
}

void FakeWatcher::registerItem(const QString& serviceOrPath, const QString& sender) {
    // The count rises before the duplicate check, so a repeated registration still raises
    // registrationCount.
    ++m_registrationCount;
    // The protocol allows a bus name (the item is at /StatusNotifierItem) or an object path
    // (on the caller's connection).
    const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
    const QString service = isPath ? sender : serviceOrPath;
    // Example: from sender ":1.42", the bus name "org.x.App" gives "org.x.App/StatusNotifierItem",
    // and the path "/Tray" gives ":1.42/Tray".
    const QString item = service + (isPath ? serviceOrPath : defaultItemPath);
    // A duplicate is ignored and does not emit itemRegistered again.
    if (m_items.contains(item))
        return;
    m_items.append(item);
    m_itemWatcher->addWatchedService(service);
    emit itemRegistered(item);
}

void FakeWatcher::serviceGone(const QString& service) {
    // The loop runs over a copy because removeAll changes m_items.
    const QStringList items = m_items;
    for (const QString& item : items) {
        // The trailing slash keeps ":1.4" from matching items of ":1.42".
        if (item.startsWith(service + QLatin1Char('/'))) {
            m_items.removeAll(item);
            emit itemUnregistered(item);
        }
    }
    m_itemWatcher->removeWatchedService(service);
}

bool FakeWatcher::waitForItems(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_items.size() >= count; }, timeoutMs);
}

bool FakeWatcher::waitForRegistrations(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_registrationCount >= count; }, timeoutMs);
}

QString FakeWatcher::itemService(int index) const {
    // value() gives an empty string for an index out of range, so itemService and itemPath then
    // return empty strings.
    const QString item = m_items.value(index);
    // A bus name holds no '/', so the first slash splits service from path: ":1.42/Tray" gives
    // ":1.42" and "/Tray".
    return item.left(item.indexOf(QLatin1Char('/')));
}

QString FakeWatcher::itemPath(int index) const {
    const QString item = m_items.value(index);
    return item.mid(item.indexOf(QLatin1Char('/')));
}

QDBusMessage FakeWatcher::callItem(const QString& method, const QVariantList& arguments,
                                   int index) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        itemService(index), itemPath(index), QStringLiteral("org.kde.StatusNotifierItem"), method);
    call.setArguments(arguments);
    return callAndWait(m_bus, call);
}

QVariant FakeWatcher::itemProperty(const QString& name, int index) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        itemService(index), itemPath(index), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = callAndWait(m_bus, call);
    // An error reply or an empty answer yields an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a variant, which is unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QDBusMessage FakeWatcher::callMenu(const QString& method, const QVariantList& arguments,
                                   int index) const {
    // The menu path is read from the item's Menu property on every call, which adds one round trip
    // before the menu call.
    const QString menuPath =
        itemProperty(QStringLiteral("Menu"), index).value<QDBusObjectPath>().path();
    QDBusMessage call = QDBusMessage::createMethodCall(
        itemService(index), menuPath, QStringLiteral("com.canonical.dbusmenu"), method);
    call.setArguments(arguments);
    return callAndWait(m_bus, call);
}

} // namespace testenv

#include "FakeWatcher.moc"
