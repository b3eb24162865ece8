/*
 * Decodes the key-information response into a KeyInfo, reading the fields of data through one
 * JsonReader, which keeps the first error.
 */
#include "catalogue/keyed/KeyInfo.h"

using platform::JsonReader;

platform::Decoded<KeyInfo> decodeKeyInfo(const QByteArray& json) {
    using Result = platform::Decoded<KeyInfo>;
    QString why;
    const auto root = platform::parseJsonObject(json, QStringLiteral("The key information"), why);
    if (!root)
        return Result::failure(why);

    JsonReader r;
    QJsonObject data;
    KeyInfo info;
    const QString path = QStringLiteral("data");
    // The && chain stops at the first failing read, so r.error names only that field.
    const bool read =
        r.object(*root, path, QString(), data) &&
        r.number(data, QStringLiteral("usage"), path, info.usage) &&
        (data.contains(QStringLiteral("limit")) ||
         r.fail(QStringLiteral("data.limit"), QStringLiteral("a number or null"))) &&
        r.optionalNumber(data, QStringLiteral("limit"), path, info.limit) &&
        r.optionalNumber(data, QStringLiteral("limit_remaining"), path, info.limitRemaining) &&
        r.optionalString(data, QStringLiteral("limit_reset"), path, info.limitReset) &&
        r.optionalNumber(data, QStringLiteral("usage_daily"), path, info.usageDaily) &&
        r.optionalNumber(data, QStringLiteral("usage_weekly"), path, info.usageWeekly) &&
        r.optionalNumber(data, QStringLiteral("usage_monthly"), path, info.usageMonthly);
    if (!read)
        return Result::failure(QStringLiteral("The key information is invalid: %1.").arg(r.error));
    return info;
}
