#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace platform {

// Where the app's notices go: the desktop's notification server in production, a recording
// fake in tests. Everything happens on the main thread and nothing waits for the desktop.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // Whether notices may be shown. The values follow the usual platform numbering; only
    // `Authorized` lets the app post anything.
    enum class Authorization {
        NotDetermined = 0,
        Denied = 1,
        Authorized = 2,
        Provisional = 3,
        Ephemeral = 4,
    };
    Q_ENUM(Authorization)

    using AuthorizationCallback = std::function<void(Authorization)>;

    using QObject::QObject;
    ~DesktopNotifications() override = default;

    // Shows a notice at once, with the default sound. A notice posted with the identifier of
    // an earlier one replaces it. Failures are not reported back.
    virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;

    // Finds out whether notices can be shown now. `done` runs once on the main thread, after
    // this call has returned, unless `context` is destroyed first.
    virtual void queryAuthorization(QObject* context, AuthorizationCallback done) = 0;

signals:
    // Something that decides the authorisation changed (for example the notification server
    // started or went away); ask again with queryAuthorization().
    void authorizationMayHaveChanged();
};

} // namespace platform
