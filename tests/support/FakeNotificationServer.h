/*
 * Tests start() the server, run the code that sends notices, then read calls() and shown().
 * close(), holdAnswers() and releaseAnswers() act as the server's side. Each incoming call goes
 * through handleMessage, which queues answer() onto the server's thread. answer() records a Notify
 * into a Call, picks its id and updates the on-screen map. The destructor runs stop().
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <utility>

// A notification server (org.freedesktop.Notifications) on its own connection to the session
// bus, for tests: it records every Notify call and keeps the notices "on screen" the way a
// real server does (a notice that names an earlier one replaces it in place). Header-only.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    // One Notify call as received, with its fields in the interface's argument order; returnedId
    // is the id the server answered with.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint returnedId = 0;
    };
    struct Notice {
        QString summary;
        QString body;
    };

    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    // Every instance takes the next value of the shared counter into its connection name, so
    // servers in one process get distinct named connections.
    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("body"),
                                                                QStringLiteral("body-markup")})
        : m_capabilities(std::move(capabilities))
        , m_connectionName(QStringLiteral("fake-notification-server-%1").arg(++instances())) {}

    ~FakeNotificationServer() override { stop(); }

    // Connects and takes the well-known name. False when the name could not be had.
    bool start() {
        // The server uses a private named connection, so stop() can drop the name and the object
        // by closing that connection alone.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
        // SingleNode routes only the exact object path to this object, not paths below it.
        if (!bus.isConnected() ||
            !bus.registerVirtualObject(objectPath, this, QDBusConnection::SingleNode))
            return false;
        // stop() checks only m_running, so when the name is refused, stop() does nothing.
        m_running = bus.registerService(serviceName);
        return m_running;
    }

    // Gives the name up and leaves the bus, as a server that quits does.
    void stop() {
        if (!m_running)
            return;
        // m_running is cleared first, so a second stop(), such as the destructor's, returns at
        // once.
        m_running = false;
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(serviceName);
        bus.unregisterObject(objectPath);
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    // Closes a notice as the user or the server would, and says so on the bus.
    void close(uint id, uint reason = 2) {
        // Once the id is removed, a later Notify that names it in replacesId gets a fresh id
        // instead.
        m_shown.remove(id);
        // The signal carries the id and the reason. The reason defaults to 2 (dismissed) and is 3
        // when a client's CloseNotification asks for the close.
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName,
                                                         QStringLiteral("NotificationClosed"));
        signal << id << reason;
        QDBusConnection(m_connectionName).send(signal);
    }

    // While held, Notify calls are recorded and shown but not answered, as with a slow server.
    void holdAnswers() { m_holding = true; }
    // Replies go out in arrival order, each on the connection its Notify came in on; std::exchange
    // empties m_held before any reply is sent.
    void releaseAnswers() {
        m_holding = false;
        for (const auto& [connection, reply] : std::exchange(m_held, {}))
            QDBusConnection(connection).send(reply);
    }

    const QList<Call>& calls() const { return m_calls; }
    // The notices on screen, by id.
    const QMap<uint, Notice>& shown() const { return m_shown; }

    // The XML declares the four methods answer() serves and the NotificationClosed signal, for
    // clients that introspect before calling.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves messages on other interfaces, such as introspection, to QtDBus.
        if (message.interface() != serviceName)
            return false;
        // Handled on the thread the server lives in, whichever thread delivers the call.
        QMetaObject::invokeMethod(this, [this, message, connection] {
            // The answer is built at once, so a held Notify is already recorded and shown; only
            // its reply waits.
            const QDBusMessage reply = answer(message);
            if (m_holding && message.member() == QLatin1String("Notify"))
                m_held.append({connection, reply});
            else
                QDBusConnection(connection).send(reply);
        });
        // True tells QtDBus the message is taken, because the reply is sent later from the queued
        // call.
        return true;
    }

private:
    // One counter shared by every instance in the process, used only to number connection names.
    static int& instances() {
        static int count = 0;
        return count;
    }

    QDBusMessage answer(const QDBusMessage& message) {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("GetCapabilities"))
            return message.createReply(QVariant(m_capabilities));
        if (member == QLatin1String("GetServerInformation"))
            return message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("test"),
                                                    QStringLiteral("1"), QStringLiteral("1.2")});
        // The NotificationClosed signal is emitted even when the id is not on screen.
        if (member == QLatin1String("CloseNotification") && args.size() == 1) {
            close(args.at(0).toUInt(), 3);
            return message.createReply();
        }
        // A Notify with any other argument count falls through to the UnknownMethod error.
        if (member == QLatin1String("Notify") && args.size() == 8) {
            Call call;
            call.appName = args.at(0).toString();
            call.replacesId = args.at(1).toUInt();
            call.appIcon = args.at(2).toString();
            call.summary = args.at(3).toString();
            call.body = args.at(4).toString();
            call.actions = args.at(5).toStringList();
            // The a{sv} hints arrive as a QDBusArgument, so they are cast to a map before use.
            call.hints = qdbus_cast<QVariantMap>(args.at(6).value<QDBusArgument>());
            call.expireTimeout = args.at(7).toInt();
            // An id is reused only when it names a notice still shown. Otherwise the counter
            // advances. Example: with ids 1 and 2 shown, replacing 2 returns 2, while replacing 7
            // or 0 returns 3.
            call.returnedId = call.replacesId != 0 && m_shown.contains(call.replacesId)
                                  ? call.replacesId
                                  : ++m_lastId;
            // For a reused id, insert overwrites the earlier notice; that is the in-place
            // replacement.
            m_shown.insert(call.returnedId, Notice{call.summary, call.body});
            m_calls.append(call);
            return message.createReply(QVariant::fromValue(call.returnedId));
        }
        return message.createErrorReply(QDBusError::UnknownMethod, member);
    }

    QStringList m_capabilities;
    QString m_connectionName;
    bool m_running = false;
    bool m_holding = false;
    // Each held Notify's reply, paired with the connection it must go back on.
    QList<std::pair<QDBusConnection, QDBusMessage>> m_held;
    uint m_lastId = 0;
    QList<Call> m_calls;
    QMap<uint, Notice> m_shown;
};
