#include "notify/PriceAlert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
const QString modelIdKey = QStringLiteral("modelId");
const QString thresholdKey = QStringLiteral("threshold");
const QString notifiedKey = QStringLiteral("notified");
} // namespace

platform::Decoded<QList<PriceAlert>> decodePriceAlerts(const QByteArray& json) {
    return platform::decodeObjectArray<PriceAlert>(
        json, QStringLiteral("alerts"),
        [](const QJsonObject& object, const QString& path,
           platform::JsonReader& reader) -> std::optional<PriceAlert> {
            PriceAlert alert;
            if (!reader.string(object, modelIdKey, path, alert.modelId) ||
                !reader.number(object, thresholdKey, path, alert.threshold))
                return std::nullopt;
            // JSON itself has no infinity, but an out-of-range literal must not sneak one in.
            if (!std::isfinite(alert.threshold)) {
                reader.fail(platform::jsonPath(path, thresholdKey),
                            QStringLiteral("a finite number"));
                return std::nullopt;
            }
            alert.notified = object.value(notifiedKey) == QJsonValue(true);
            return alert;
        });
}

QByteArray encodePriceAlerts(const QList<PriceAlert>& alerts) {
    QJsonArray array;
    for (const PriceAlert& alert : alerts) {
        QJsonObject object{{modelIdKey, alert.modelId}, {thresholdKey, alert.threshold}};
        if (alert.notified)
            object.insert(notifiedKey, true);
        array.append(object);
    }
    return platform::toStoredJson(QJsonDocument(array));
}
