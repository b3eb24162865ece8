#include "platform/desktop/FreedesktopNotifications.h"

#include "platform/core/Logging.h"
#include "platform/desktop/BusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {

QString escapeBodyMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : DesktopNotifications(parent)
    , m_bus(bus)
    , m_watcher(serviceName, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FreedesktopNotifications::onOwnerChanged);
    // Subscribed on the connection that sends Notify: server ids are only meaningful there.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"),
                  this, SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifications& FreedesktopNotifications::shared() {
    // Never destroyed: tearing a bus client down after the application object is gone only
    // produces warnings, and the process is ending anyway.
    static auto* client = new FreedesktopNotifications(QDBusConnection::sessionBus());
    return *client;
}

void FreedesktopNotifications::post(const QString& identifier, const QString& title,
                                    const QString& body) {
    // A notice still waiting for its turn is superseded by the newer one.
    bool merged = false;
    for (Notice& waiting : m_waiting) {
        if (waiting.identifier == identifier) {
            waiting.title = title;
            waiting.body = body;
            merged = true;
            break;
        }
    }
    if (!merged)
        m_waiting.append(Notice{identifier, title, body});
    sendWaiting();
}

void FreedesktopNotifications::sendWaiting() {
    // The body is escaped or not depending on the server, so nothing goes out before it said
    // what it understands.
    if (m_markup == Markup::Unknown) {
        askCapabilities();
        return;
    }
    if (m_markup == Markup::Asking)
        return;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_inFlight.contains(it->identifier)) {
            ++it;
            continue;
        }
        const Notice notice = *it;
        it = m_waiting.erase(it);
        send(notice);
    }
}

void FreedesktopNotifications::askCapabilities() {
    m_markup = Markup::Asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation = m_generation] {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<QStringList> reply = *watcher;
                // Without an answer, plain text is the safe choice: at worst a server that
                // does understand markup shows an "&amp;" as "&", never a tag as formatting.
                m_markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"))
                               ? Markup::Supported
                               : Markup::Unsupported;
                sendWaiting();
            });
}

void FreedesktopNotifications::send(const Notice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), soundName},
                            {QStringLiteral("desktop-entry"), desktopEntry}};
    call << appName << m_serverIds.value(notice.identifier) << appIcon << notice.title
         << (m_markup == Markup::Supported ? escapeBodyMarkup(notice.body) : notice.body)
         << QStringList() << hints << qint32(-1);
    m_inFlight.insert(notice.identifier);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, identifier = notice.identifier, generation = m_generation] {
                onNotifyAnswered(watcher, identifier, generation);
            });
}

void FreedesktopNotifications::onNotifyAnswered(QDBusPendingCallWatcher* watcher,
                                                const QString& identifier, quint64 generation) {
    watcher->deleteLater();
    if (generation != m_generation)
        return;
    m_inFlight.remove(identifier);
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        qCWarning(lcNotify).noquote()
            << "Notification" << identifier << "not shown:" << reply.error().message();
        m_serverIds.remove(identifier);
    } else {
        m_serverIds.insert(identifier, reply.value());
    }
    sendWaiting();
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint) {
    for (auto it = m_serverIds.begin(); it != m_serverIds.end();) {
        if (it.value() == id)
            it = m_serverIds.erase(it);
        else
            ++it;
    }
}

void FreedesktopNotifications::onOwnerChanged(const QString&, const QString& oldOwner,
                                              const QString& newOwner) {
    if (newOwner.isEmpty())
        qCInfo(lcNotify) << "The notification server has gone; no notices are shown until one "
                            "runs again";
    else if (!oldOwner.isEmpty())
        qCInfo(lcNotify) << "The notification server was replaced";
    // A new server knows nothing of the old one's ids, and may understand other markup.
    ++m_generation;
    m_serverIds.clear();
    m_inFlight.clear();
    m_markup = Markup::Unknown;
    if (!m_waiting.isEmpty())
        sendWaiting();
    emit authorizationMayHaveChanged();
}

void FreedesktopNotifications::queryAuthorization(QObject* context, AuthorizationCallback done) {
    // A running server, or one the bus starts on the first call: light notification daemons
    // (mako, dunst) are usually started that way and are not running before the first notice.
    askWhetherServiceAnswers(m_bus, {serviceName}, context ? context : this,
                             [done = std::move(done)](bool answers) {
                                 done(answers ? Authorization::Authorized : Authorization::Denied);
                             });
}

} // namespace platform
