/*
 * Pulls the expiration_date strings out of a raw catalogue body, keyed by entry id, apart from the
 * catalogue decoders.
 */
#include "catalogue/changes/ExpirationDates.h"

#include "platform/core/Json.h"

#include <QSet>

namespace changes {

QHash<QString, QString> readExpirationDates(const QByteArray& body) {
    static const QByteArray key = QByteArrayLiteral("\"expiration_date\"");
    QHash<QString, QString> dates;
    // This byte search lets most bodies skip a full JSON parse.
    if (!body.contains(key))
        return dates;
    QString why;
    const std::optional<QJsonValue> root = platform::parseJson(body, why);
    if (!root)
        return dates;
    const QJsonArray data = root->toObject().value(QStringLiteral("data")).toArray();
    QSet<QString> seen;
    for (const QJsonValue& element : data) {
        const QJsonObject entry = element.toObject();
        const QJsonValue id = entry.value(QStringLiteral("id"));
        // An id counts as taken once seen, even without a date, so a later duplicate that has one
        // is still ignored.
        if (!id.isString() || seen.contains(id.toString()))
            continue;
        seen.insert(id.toString());
        const QJsonValue date = entry.value(QStringLiteral("expiration_date"));
        if (date.isString())
            dates.insert(id.toString(), date.toString());
    }
    return dates;
}

} // namespace changes
