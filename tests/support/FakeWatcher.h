#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariant>

class QDBusServiceWatcher;

namespace testenv {

// Sends `call` on `bus` and waits for the answer in a nested event loop, so that an object
// served by this same thread (on another connection) can answer it. A blocking QtDBus call, or
// a QDBusInterface built on this thread, would wait until its time-out instead.
QDBusMessage callAndWait(const QDBusConnection& bus, const QDBusMessage& call,
                         int timeoutMs = 5000);

// An org.kde.StatusNotifierWatcher for tests, on a session bus connection of its own. It
// records the items that register, announces them like a real watcher
// (StatusNotifierItemRegistered with "service/path"), forgets an item whose connection goes
// away, and pretends a host is registered. stop() and start() again give the watcher name a
// new owner, as a panel restart does.
//
//   testenv::FakeWatcher watcher;
//   QVERIFY(watcher.start());
//   ... start the app or create the item ...
//   QVERIFY(watcher.waitForItems(1));
//   QCOMPARE(watcher.itemProperty("XAyatanaLabel").toString(), "✦ Lumenrow");
//   watcher.callItem("Activate", {10, 20});
//   auto layout = watcher.callMenu("GetLayout", {0, -1, QStringList()});
class FakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit FakeWatcher(QObject* parent = nullptr);
    ~FakeWatcher() override;

    // Claims org.kde.StatusNotifierWatcher on a fresh connection. False if the name is taken.
    bool start();
    // Gives the name up, closes the connection and forgets the items, as a dying watcher would.
    void stop();
    bool isRunning() const { return m_running; }
    QDBusConnection connection() const { return m_bus; }

    // The items registered with this run of the watcher, as "service/path".
    QStringList registeredItems() const { return m_items; }
    // RegisterStatusNotifierItem calls answered over the watcher's whole life (all runs).
    int registrationCount() const { return m_registrationCount; }
    // Waits (processing events) until at least `count` items are registered with this run.
    bool waitForItems(int count = 1, int timeoutMs = 5000);
    // Waits until registrationCount() reaches `count`.
    bool waitForRegistrations(int count, int timeoutMs = 5000);

    // Talks to the registered item number `index` from the watcher's connection, as a host
    // does; works whether the item lives in this process or another.
    QVariant itemProperty(const QString& name, int index = 0) const;
    QDBusMessage callItem(const QString& method, const QVariantList& arguments = {},
                          int index = 0) const;
    // Calls com.canonical.dbusmenu on the item's Menu object.
    QDBusMessage callMenu(const QString& method, const QVariantList& arguments = {},
                          int index = 0) const;
    QString itemService(int index = 0) const;
    QString itemPath(int index = 0) const;

    // Called by the D-Bus adaptor.
    void registerItem(const QString& serviceOrPath, const QString& sender);

signals:
    void itemRegistered(const QString& item);
    void itemUnregistered(const QString& item);

private:
    void serviceGone(const QString& service);

    QDBusConnection m_bus;
    QString m_connectionName;
    QDBusServiceWatcher* m_itemWatcher = nullptr;
    QStringList m_items;
    int m_registrationCount = 0;
    bool m_running = false;
};

} // namespace testenv
