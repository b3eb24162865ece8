/*
 * Reads typed fields out of parsed JSON objects and turns raw bytes into JSON values with
 * one-sentence reasons. Each JsonReader method looks up a key, checks its JSON type, then either
 * writes the output and returns true or calls fail with the key's path and the expected type. The
 * optional forms treat a missing key and an explicit null alike. parseJson is the one way from
 * bytes to a value, and parseJsonObject wraps its reason in a sentence about a named document.
 */
#include "platform/core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace platform {

// Strings, booleans, null and missing values are refused at once; only JSON numbers go on.
std::optional<qint64> JsonReader::asInteger(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    // Integral literals that fit 64 bits are kept exactly by the parser.
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // Otherwise only a double with no fractional part inside the range counts (1e3 does,
    // 7.5 and 1e300 do not).
    const double d = v.toDouble();
    // The bounds are -2^63, which a double holds exactly, and 2^63 excluded, because converting a
    // double outside the qint64 range is undefined in C++; 9223372036854775808.0 is therefore
    // refused.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// The reason names the full path: with path "alerts[2]" and key "threshold" it reads
// "alerts[2].threshold: expected a string". Since fail keeps only the first reason, later failures
// on the same reader do not replace it.
bool JsonReader::string(const QJsonObject& o, const QString& key, const QString& path,
                        QString& out) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return fail(jsonPath(path, key), QStringLiteral("a string"));
    out = v.toString();
    return true;
}

bool JsonReader::optionalString(const QJsonObject& o, const QString& key, const QString& path,
                                std::optional<QString>& out) {
    const QJsonValue v = o.value(key);
    // An absent key and a key set to null both end here, and out is cleared so a value from an
    // earlier read does not survive.
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString())
        return fail(jsonPath(path, key), QStringLiteral("a string or null"));
    out = v.toString();
    return true;
}

bool JsonReader::integer(const QJsonObject& o, const QString& key, const QString& path,
                         qint64& out) {
    // A missing key gives an undefined value, which asInteger refuses, so an absent required
    // integer fails with the same reason as a wrong type.
    const auto i = asInteger(o.value(key));
    if (!i)
        return fail(jsonPath(path, key), QStringLiteral("an integer"));
    out = *i;
    return true;
}

bool JsonReader::optionalInteger(const QJsonObject& o, const QString& key, const QString& path,
                                 std::optional<qint64>& out) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    const auto i = asInteger(v);
    if (!i)
        return fail(jsonPath(path, key), QStringLiteral("an integer or null"));
    out = *i;
    return true;
}

bool JsonReader::number(const QJsonObject& o, const QString& key, const QString& path,
                        double& out) {
    const QJsonValue v = o.value(key);
    // Unlike integer, any JSON number passes here, 7.5 as well as 1e300.
    if (!v.isDouble())
        return fail(jsonPath(path, key), QStringLiteral("a number"));
    out = v.toDouble();
    return true;
}

bool JsonReader::optionalNumber(const QJsonObject& o, const QString& key, const QString& path,
                                std::optional<double>& out) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isDouble())
        return fail(jsonPath(path, key), QStringLiteral("a number or null"));
    out = v.toDouble();
    return true;
}

bool JsonReader::boolean(const QJsonObject& o, const QString& key, const QString& path, bool& out) {
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        return fail(jsonPath(path, key), QStringLiteral("true or false"));
    out = v.toBool();
    return true;
}

bool JsonReader::array(const QJsonObject& o, const QString& key, const QString& path,
                       QJsonArray& out) {
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        return fail(jsonPath(path, key), QStringLiteral("an array"));
    out = v.toArray();
    return true;
}

bool JsonReader::object(const QJsonObject& o, const QString& key, const QString& path,
                        QJsonObject& out) {
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        return fail(jsonPath(path, key), QStringLiteral("an object"));
    out = v.toObject();
    return true;
}

bool JsonReader::optionalObject(const QJsonObject& o, const QString& key, const QString& path,
                                std::optional<QJsonObject>& out) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isObject())
        return fail(jsonPath(path, key), QStringLiteral("an object or null"));
    out = v.toObject();
    return true;
}

// The replacement works on the UTF-8 bytes that toJson produces, so each three-byte U+FEFF becomes
// the six-character escape.
QByteArray toStoredJson(const QJsonDocument& document) {
    // Outside its strings the text is ASCII, so these bytes are always a U+FEFF in a string.
    return document.toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

std::optional<QJsonValue> parseJson(const QByteArray& bytes, QString& why) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        why = QStringLiteral("not valid JSON at offset %1: %2")
                  .arg(error.offset)
                  .arg(error.errorString());
        return std::nullopt;
    }
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    // A document that parses without error but holds neither an object nor an array gets this
    // reason.
    why = QStringLiteral("not a JSON object or array");
    return std::nullopt;
}

std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes, const QString& what,
                                           QString& why) {
    QString reason;
    const std::optional<QJsonValue> root = parseJson(bytes, reason);
    // The reason is inserted after "is", so bytes that fail to parse give "<what> is not valid
    // JSON at offset N: ...".
    if (!root)
        why = QStringLiteral("%1 is %2.").arg(what, reason);
    else if (!root->isObject())
        why = QStringLiteral("%1 is not a JSON object.").arg(what);
    else
        return root->toObject();
    return std::nullopt;
}

} // namespace platform
