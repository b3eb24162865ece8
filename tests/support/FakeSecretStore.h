#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>

// Plays every secret store QtKeychain may talk to (the Secret Service, KWallet's daemons) on
// a connection of its own to the session bus, for tests that must show the secret store is
// left alone: it records every message sent to it, at any path, and refuses each call with an
// error, so a client never waits on it. It owns its names while it exists. Header-only.
class FakeSecretStore : public QDBusVirtualObject {
public:
    static QStringList names() {
        return {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                QStringLiteral("org.kde.kwalletd")};
    }

    FakeSecretStore()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName())) {
        m_running = m_bus.isConnected() && m_bus.registerVirtualObject(QStringLiteral("/"), this,
                                                                       QDBusConnection::SubPath);
        for (const QString& name : names())
            m_running = m_running && m_bus.interface()->registerService(name).value();
    }

    ~FakeSecretStore() override {
        for (const QString& name : names())
            m_bus.unregisterService(name);
        m_bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(connectionName());
    }

    FakeSecretStore(const FakeSecretStore&) = delete;
    FakeSecretStore& operator=(const FakeSecretStore&) = delete;

    // Whether it owns every name.
    bool running() const { return m_running; }
    // "<interface>.<member> at <path>" of every message it got.
    const QStringList& calls() const { return m_calls; }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        m_calls.append(QStringLiteral("%1.%2 at %3")
                           .arg(message.interface(), message.member(), message.path()));
        if (message.type() == QDBusMessage::MethodCallMessage && !message.isReplyRequired())
            return true;
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("Not a real secret store")));
        return true;
    }

private:
    static QString connectionName() { return QStringLiteral("fake-secret-store"); }

    QDBusConnection m_bus;
    bool m_running = false;
    QStringList m_calls;
};
