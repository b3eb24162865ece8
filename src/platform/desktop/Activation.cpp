/*
 * Carries a desktop activation token between the bus and the environment. A token from incoming
 * platform data goes into XDG_ACTIVATION_TOKEN, and the process's own launcher token and startup
 * id are packed into platform data to hand over.
 */
#include "platform/desktop/Activation.h"

namespace platform {

namespace {
const QString tokenKey = QStringLiteral("activation-token");
const QString startupIdKey = QStringLiteral("desktop-startup-id");
} // namespace

void useActivationToken(const QString& token) {
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

QString activationToken(const QVariantMap& platformData) {
    // The newer key is tried first, so when both are present the activation token wins over the
    // startup id.
    for (const QString& key : {tokenKey, startupIdKey}) {
        const QVariant value = platformData.value(key);
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

QVariantMap platformDataWithOwnToken() {
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(tokenKey, token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(startupIdKey, id);
    return data;
}

} // namespace platform
