#pragma once

#include "platform/desktop/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QDBusPendingCallWatcher;

namespace platform {

// Escapes the three characters that the notification body markup gives a meaning to, so that
// catalogue text such as "<instruction>" or "R&D" is shown as written.
QString escapeBodyMarkup(const QString& text);

// Notices through the desktop's notification server (org.freedesktop.Notifications) on a
// D-Bus connection, normally the session bus.
//
// Notices may be shown while a server owns the name on the bus. Each identifier remembers the
// id the server gave its last notice; the next notice with that identifier names it as the one
// to replace. A notice is sent only once the server has answered for the previous notice with
// the same identifier, so quick repeats still replace rather than pile up. Server ids are
// forgotten when the server closes the notice, and all of them when the server changes.
// Every call is asynchronous.
class FreedesktopNotifications : public DesktopNotifications {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    // The name the notices are signed with, and the icon installed with the app.
    static inline const QString appName = QStringLiteral("Lumenrow");
    static inline const QString appIcon = QStringLiteral("pricelark");
    // The installed desktop entry, which lets the desktop group the notices under the app.
    static inline const QString desktopEntry = QStringLiteral("app.pricelark.Pricelark");
    // The sound theme's name for an ordinary incoming notice.
    static inline const QString soundName = QStringLiteral("message-new-instant");

    explicit FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // The client on the session bus; created on first use and kept for the whole process.
    static FreedesktopNotifications& shared();

    void post(const QString& identifier, const QString& title, const QString& body) override;
    void queryAuthorization(QObject* context, AuthorizationCallback done) override;

    // The server's id for the notice last posted with `identifier`, or 0 when there is none
    // (never posted, not answered yet, closed, or the server changed since).
    uint serverId(const QString& identifier) const { return m_serverIds.value(identifier); }

private slots:
    // Connected by name through QDBusConnection::connect, hence a slot.
    void onNotificationClosed(uint id, uint reason);

private:
    struct Notice {
        QString identifier;
        QString title;
        QString body;
    };
    enum class Markup { Unknown, Asking, Supported, Unsupported };

    void sendWaiting();
    void askCapabilities();
    void send(const Notice& notice);
    void onNotifyAnswered(QDBusPendingCallWatcher* watcher, const QString& identifier,
                          quint64 generation);
    void onOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    // Bumped whenever the server changes: answers from an earlier server are ignored.
    quint64 m_generation = 0;
    Markup m_markup = Markup::Unknown;
    QHash<QString, uint> m_serverIds;
    // Identifiers whose Notify call has not been answered yet.
    QSet<QString> m_inFlight;
    // Notices not sent yet, in posting order; at most one per identifier (the latest).
    QList<Notice> m_waiting;
};

} // namespace platform
