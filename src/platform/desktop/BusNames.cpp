/*
 * Finds out asynchronously whether a service stands behind any of a set of bus names. It first
 * asks the bus daemon for the names it has now, and only if none match, for the names it can start
 * on demand. Watchers parented to the caller's context carry the replies, so the callback never
 * runs after that context is destroyed.
 */
#include "platform/desktop/BusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// Calls a method of the bus itself; `answered` gets the reply (or the error) unless `context`
// is gone by then.
void askBus(const QDBusConnection& bus, const QString& method, QObject* context,
            std::function<void(const QDBusMessage&)> answered) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         // deleteLater rather than delete: the watcher is still emitting finished,
                         // and the next line reads its reply.
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
}

bool namesAny(const QDBusMessage& reply, const QStringList& names) {
    // An error reply has no arguments, so the list is empty and a failed call reads as no service.
    const QStringList listed = reply.arguments().value(0).toStringList();
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return listed.contains(name); });
}

} // namespace

void askWhetherServiceAnswers(const QDBusConnection& bus, const QStringList& names,
                              QObject* context, std::function<void(bool)> answered) {
    if (!bus.isConnected()) {
        // Deferred through the event loop so the callback runs after the caller returns, as it
        // does when connected.
        QTimer::singleShot(0, context, [answered = std::move(answered)] { answered(false); });
        return;
    }
    askBus(bus, QStringLiteral("ListNames"), context,
           [bus, names, context, answered = std::move(answered)](const QDBusMessage& running) {
               if (namesAny(running, names)) {
                   answered(true);
                   return;
               }
               askBus(bus, QStringLiteral("ListActivatableNames"), context,
                      [names, answered](const QDBusMessage& startable) {
                          answered(namesAny(startable, names));
                      });
           });
}

} // namespace platform
