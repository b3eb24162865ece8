#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace platform {

// The outcome of decoding a document: a value, or a human-readable reason. Decoding is all or
// nothing, so there is never a partial value.
template <typename T> class Decoded {
public:
    Decoded(T value) // NOLINT(google-explicit-constructor): reads naturally at return sites
        : m_state(std::move(value)) {}
    static Decoded failure(QString why) { return Decoded(Error{std::move(why)}); }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    QString error() const { return ok() ? QString() : std::get<Error>(m_state).why; }

private:
    struct Error {
        QString why;
    };
    explicit Decoded(Error e)
        : m_state(std::move(e)) {}
    std::variant<T, Error> m_state;
};

// Strict JSON readers. Each returns false (with a reason naming `path`) when the value is of
// the wrong JSON type. Integers must be integral numbers that fit a signed 64-bit integer.
class JsonReader {
public:
    QString error;

    bool fail(const QString& path, const QString& expected) {
        if (error.isEmpty())
            error = QStringLiteral("%1: expected %2").arg(path, expected);
        return false;
    }

    bool string(const QJsonObject& o, const QString& key, const QString& path, QString& out);
    bool optionalString(const QJsonObject& o, const QString& key, const QString& path,
                        std::optional<QString>& out);
    bool integer(const QJsonObject& o, const QString& key, const QString& path, qint64& out);
    bool optionalInteger(const QJsonObject& o, const QString& key, const QString& path,
                         std::optional<qint64>& out);
    bool number(const QJsonObject& o, const QString& key, const QString& path, double& out);
    bool optionalNumber(const QJsonObject& o, const QString& key, const QString& path,
                        std::optional<double>& out);
    bool boolean(const QJsonObject& o, const QString& key, const QString& path, bool& out);
    bool array(const QJsonObject& o, const QString& key, const QString& path, QJsonArray& out);
    bool object(const QJsonObject& o, const QString& key, const QString& path, QJsonObject& out);
    bool optionalObject(const QJsonObject& o, const QString& key, const QString& path,
                        std::optional<QJsonObject>& out);

    // An integral JSON number within the signed 64-bit range.
    static std::optional<qint64> asInteger(const QJsonValue& v);
};

// "a.b[3].c" style paths for error messages.
inline QString jsonPath(const QString& parent, const QString& key) {
    return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
}
inline QString jsonPath(const QString& parent, qsizetype index) {
    return QStringLiteral("%1[%2]").arg(parent).arg(index);
}

// The compact text of `document`, for files this app writes and reads back. Qt's reader takes a
// U+FEFF at the start of a string that holds no escape for a byte order mark and drops it, so
// every U+FEFF is written as the escape \ufeff, which any reader turns back into the character.
QByteArray toStoredJson(const QJsonDocument& document);

// Parses `bytes` as a JSON document; on failure `why` names the offset and the reason.
std::optional<QJsonValue> parseJson(const QByteArray& bytes, QString& why);

// Parses `bytes` as a document that must be a JSON object. On failure `why` is a sentence
// about the document called `what`: "The provider list is not valid JSON at offset 0: ...",
// "The provider list is not a JSON object."
std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes, const QString& what,
                                           QString& why);

// Decodes a document that is an array of objects, all or nothing. `decodeOne(object, path,
// reader)` returns one element, or nothing with the reason left in `reader.error`; `name`
// starts the paths of the reasons ("alerts[2].threshold: expected a number").
template <typename T, typename DecodeOne>
Decoded<QList<T>> decodeObjectArray(const QByteArray& json, const QString& name,
                                    DecodeOne decodeOne) {
    using Result = Decoded<QList<T>>;
    QString why;
    const std::optional<QJsonValue> root = parseJson(json, why);
    if (!root)
        return Result::failure(why);
    if (!root->isArray())
        return Result::failure(name + QStringLiteral(": expected an array"));
    const QJsonArray array = root->toArray();
    QList<T> items;
    items.reserve(array.size());
    JsonReader reader;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = jsonPath(name, i);
        if (!array.at(i).isObject())
            return Result::failure(path + QStringLiteral(": expected an object"));
        std::optional<T> item = decodeOne(array.at(i).toObject(), path, reader);
        if (!item)
            return Result::failure(reader.error);
        items.append(std::move(*item));
    }
    return items;
}

} // namespace platform
