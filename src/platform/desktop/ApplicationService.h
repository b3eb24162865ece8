#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace platform {

class ApplicationAdaptor;

// The running instance on the session bus: it owns the well-known name app.pricelark.Pricelark
// and exports org.freedesktop.Application at /app/pricelark/Pricelark, so that a second launch,
// a desktop entry action or a script can reach it.
//
//   Activate(a{sv})                  -> toggleRequested(clickedAt): when the platform data
//                                       carries "pricelark-launched-at" (a second launch's start,
//                                       see launchedAtKey()), that time, else the call's arrival
//   ActivateAction(s, av, a{sv})     -> actionRequested(name) for "refresh", "preferences",
//                                       "about", "check-updates", "quit"; any other name, or a
//                                       parameter (these actions take none), is refused with
//                                       org.freedesktop.DBus.Error.InvalidArgs
//   Open(as, a{sv})                  -> nothing: the app opens no files or URIs
//
// Start-up, in this order:
//
//   if (ApplicationService::handOverToRunningInstance())
//       return 0;                                    // the running instance toggles its popover
//   ApplicationService service;
//   if (service.registerService() == ApplicationService::Registration::NameTaken
//       && ApplicationService::handOverToRunningInstance())
//       return 0;                                    // lost a race with a simultaneous launch
//   // NoBus: carry on without single-instance handling.
class ApplicationService : public QObject {
    Q_OBJECT
public:
    enum class Registration {
        Registered, // this process owns the name and serves the interface
        NameTaken,  // another process owns the name
        NoBus,      // no session bus, or the object could not be exported
    };
    Q_ENUM(Registration)

    static QString serviceName() { return QStringLiteral("app.pricelark.Pricelark"); }
    static QString objectPath() { return QStringLiteral("/app/pricelark/Pricelark"); }
    static QString interfaceName() { return QStringLiteral("org.freedesktop.Application"); }
    // The action names ActivateAction accepts.
    static QStringList actionNames();
    // Activate's platform-data entry in which a second launch says when it started, as a
    // QElapsedTimer reference time (ms of the monotonic clock, the same in every process of
    // the machine): the moment of the click that started it, near enough.
    static QString launchedAtKey() { return QStringLiteral("pricelark-launched-at"); }
    // The current time on that clock.
    static qint64 monotonicNowMs();

    explicit ApplicationService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~ApplicationService() override;

    // Exports the interface and claims the name (never queued behind, never replacing, another
    // owner). Calling it again once registered changes nothing.
    Registration registerService();
    bool isRegistered() const { return m_registered; }

    // For a second launch: when the name has an owner, asks it to Activate (blocking, with a
    // short time-out) and returns true once it answered; false when nobody owns the name, the
    // bus is unavailable or the owner did not answer. `launchedAtMs` (monotonicNowMs() at the
    // process's start; none when negative) goes with the request.
    static bool handOverToRunningInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                                          qint64 launchedAtMs = -1);

signals:
    // `clickedAtMs`: when the click that asked was made, on the monotonicNowMs() clock; never
    // later than the request's arrival.
    void toggleRequested(qint64 clickedAtMs);
    void actionRequested(const QString& action);

private:
    friend class ApplicationAdaptor;

    QDBusConnection m_bus;
    ApplicationAdaptor* m_adaptor = nullptr;
    bool m_exported = false;
    bool m_registered = false;
};

} // namespace platform
