#include "notify/PriceAlert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
const QString modelIdKey = QStringLiteral("modelId");
const QString thresholdKey = QStringLiteral("threshold");
} // namespace

platform::Decoded<QList<PriceAlert>> decodePriceAlerts(const QByteArray& json) {
    using Result = platform::Decoded<QList<PriceAlert>>;
    QString why;
    const std::optional<QJsonValue> root = platform::parseJson(json, why);
    if (!root)
        return Result::failure(why);
    if (!root->isArray())
        return Result::failure(QStringLiteral("alerts: expected an array"));
    const QJsonArray array = root->toArray();
    QList<PriceAlert> alerts;
    alerts.reserve(array.size());
    platform::JsonReader reader;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = platform::jsonPath(QStringLiteral("alerts"), i);
        const QJsonValue element = array.at(i);
        if (!element.isObject())
            return Result::failure(QStringLiteral("%1: expected an object").arg(path));
        const QJsonObject object = element.toObject();
        PriceAlert alert;
        if (!reader.string(object, modelIdKey, path, alert.modelId) ||
            !reader.number(object, thresholdKey, path, alert.threshold))
            return Result::failure(reader.error);
        // JSON itself has no infinity, but an out-of-range literal must not sneak one in.
        if (!std::isfinite(alert.threshold))
            return Result::failure(
                QStringLiteral("%1.threshold: expected a finite number").arg(path));
        alerts.append(alert);
    }
    return alerts;
}

QByteArray encodePriceAlerts(const QList<PriceAlert>& alerts) {
    QJsonArray array;
    for (const PriceAlert& alert : alerts)
        array.append(QJsonObject{{modelIdKey, alert.modelId}, {thresholdKey, alert.threshold}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
