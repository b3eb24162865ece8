#include "platform/desktop/ApplicationService.h"

#include "platform/core/Logging.h"
#include "platform/desktop/Activation.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>

namespace platform {

namespace {

// A running instance answers at once; one that hangs must not keep a second launch waiting
// for D-Bus's default 25 seconds.
constexpr int handOverTimeoutMs = 5000;

} // namespace

// org.freedesktop.Application, as desktop shells and launchers call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(ApplicationService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(service) {
        setAutoRelaySignals(false);
    }

public slots:
    void Activate(const QVariantMap& platformData) {
        useActivationToken(activationToken(platformData));
        // A second launch says when it began, which is when its click was made; whatever takes
        // it long to get here (starting a Qt application) does not count. Other callers are
        // taken to have been clicked just now.
        const qint64 now = ApplicationService::monotonicNowMs();
        qint64 clickedAt = now;
        const QVariant launchedAt = platformData.value(ApplicationService::launchedAtKey());
        if (launchedAt.typeId() == QMetaType::LongLong)
            clickedAt = std::min(launchedAt.toLongLong(), now);
        later([service = m_service, clickedAt] { emit service->toggleRequested(clickedAt); });
    }

    // The message comes last (QtDBus passes it) so that a refusal can answer with an error.
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData, const QDBusMessage& message) {
        if (!ApplicationService::actionNames().contains(actionName)) {
            refuse(message, QStringLiteral("Unknown action \"%1\"").arg(actionName));
            return;
        }
        if (!parameter.isEmpty()) {
            refuse(message, QStringLiteral("The action \"%1\" takes no parameter").arg(actionName));
            return;
        }
        useActivationToken(activationToken(platformData));
        later([service = m_service, actionName] { emit service->actionRequested(actionName); });
    }

    // The app opens no files or URIs; the call is accepted and does nothing.
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(uris);
        Q_UNUSED(platformData);
    }

private:
    // After the reply: a slot may run a nested event loop (a dialog's exec()), and the caller,
    // perhaps a second launch waiting to exit, should not wait on it.
    template <typename Emit> void later(Emit emitSignal) {
        QTimer::singleShot(0, m_service, std::move(emitSignal));
    }

    void refuse(const QDBusMessage& message, const QString& text) {
        qCWarning(lcApp) << "Refused a bus request:" << text;
        message.setDelayedReply(true); // no normal reply goes out
        m_service->m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, text));
    }

    ApplicationService* m_service;
};

QStringList ApplicationService::actionNames() {
    return {QStringLiteral("refresh"), QStringLiteral("preferences"), QStringLiteral("about"),
            QStringLiteral("check-updates"), QStringLiteral("quit")};
}

qint64 ApplicationService::monotonicNowMs() {
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

ApplicationService::ApplicationService(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_adaptor(new ApplicationAdaptor(this)) {}

ApplicationService::~ApplicationService() {
    if (m_registered)
        m_bus.unregisterService(serviceName());
    if (m_exported)
        m_bus.unregisterObject(objectPath());
}

ApplicationService::Registration ApplicationService::registerService() {
    if (m_registered)
        return Registration::Registered;
    if (!m_bus.isConnected()) {
        qCWarning(lcApp) << "No session bus; running without single-instance handling";
        return Registration::NoBus;
    }
    // The object first: whoever sees the name appear can call it at once.
    if (!m_exported) {
        m_exported = m_bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors);
        if (!m_exported) {
            qCWarning(lcApp) << "Could not export the application object:"
                             << m_bus.lastError().message();
            return Registration::NoBus;
        }
    }
    if (!m_bus.registerService(serviceName())) {
        // Keep the object only while we own the name; a second instance serves nothing.
        m_bus.unregisterObject(objectPath());
        m_exported = false;
        qCDebug(lcApp) << serviceName() << "is owned by another process";
        return Registration::NameTaken;
    }
    m_registered = true;
    return Registration::Registered;
}

bool ApplicationService::handOverToRunningInstance(QDBusConnection bus, qint64 launchedAtMs) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(serviceName()).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(),
                                                       QStringLiteral("Activate"));
    QVariantMap platformData = platformDataWithOwnToken();
    if (launchedAtMs >= 0)
        platformData.insert(launchedAtKey(), launchedAtMs);
    call << platformData;
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcApp) << "The running instance did not answer:" << reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace platform

#include "ApplicationService.moc"
