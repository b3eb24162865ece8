#include "catalogue/changes/ChangeLog.h"

#include "platform/core/BrokenFile.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

namespace changes {

namespace {

const QString versionKey = QStringLiteral("version");
const QString changesKey = QStringLiteral("changes");

QJsonValue timeValue(const QDateTime& time) {
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

QJsonValue textValue(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonObject toJson(const LoggedChange& entry) {
    const Change& c = entry.change;
    QJsonObject o{{QStringLiteral("seen"), timeValue(entry.seen)},
                  {QStringLiteral("previousFetch"), timeValue(entry.previousFetch)},
                  {QStringLiteral("id"), c.modelId},
                  {QStringLiteral("name"), c.name},
                  {QStringLiteral("kind"), kindName(c.kind)},
                  {QStringLiteral("old"), textValue(c.oldValue)},
                  {QStringLiteral("new"), textValue(c.newValue)}};
    if (c.key)
        o.insert(QStringLiteral("key"), priceKeyName(*c.key));
    return o;
}

bool readTime(platform::JsonReader& r, const QJsonObject& o, const QString& key,
              const QString& path, bool required, QDateTime& out) {
    std::optional<QString> text;
    if (!r.optionalString(o, key, path, text))
        return false;
    if (!text)
        return !required || r.fail(platform::jsonPath(path, key), QStringLiteral("a time"));
    out = QDateTime::fromString(*text, Qt::ISODate);
    if (!out.isValid())
        return r.fail(platform::jsonPath(path, key), QStringLiteral("a time"));
    out = out.toUTC();
    return true;
}

std::optional<LoggedChange> fromJson(const QJsonObject& o, const QString& path,
                                     platform::JsonReader& r) {
    LoggedChange entry;
    Change& c = entry.change;
    QString kind;
    std::optional<QString> key;
    if (!(readTime(r, o, QStringLiteral("seen"), path, true, entry.seen) &&
          readTime(r, o, QStringLiteral("previousFetch"), path, false, entry.previousFetch) &&
          r.string(o, QStringLiteral("id"), path, c.modelId) &&
          r.string(o, QStringLiteral("name"), path, c.name) &&
          r.string(o, QStringLiteral("kind"), path, kind) &&
          r.optionalString(o, QStringLiteral("key"), path, key) &&
          r.optionalString(o, QStringLiteral("old"), path, c.oldValue) &&
          r.optionalString(o, QStringLiteral("new"), path, c.newValue)))
        return std::nullopt;
    const std::optional<Kind> known = kindFromName(kind);
    if (!known) {
        r.fail(platform::jsonPath(path, QStringLiteral("kind")), QStringLiteral("a known kind"));
        return std::nullopt;
    }
    c.kind = *known;
    if (c.kind == Kind::Price) {
        c.key = key ? priceKeyFromName(*key) : std::nullopt;
        if (!c.key) {
            r.fail(platform::jsonPath(path, QStringLiteral("key")), QStringLiteral("a price key"));
            return std::nullopt;
        }
    }
    return entry;
}

} // namespace

QByteArray encodeLog(const QList<LoggedChange>& entries) {
    QJsonArray array;
    for (const LoggedChange& entry : entries)
        array.append(toJson(entry));
    return platform::toStoredJson(
        QJsonDocument(QJsonObject{{versionKey, logVersion}, {changesKey, array}}));
}

platform::Decoded<QList<LoggedChange>> decodeLog(const QByteArray& json) {
    using Result = platform::Decoded<QList<LoggedChange>>;
    QString why;
    const std::optional<QJsonObject> root =
        platform::parseJsonObject(json, QStringLiteral("The change log"), why);
    if (!root)
        return Result::failure(why);
    platform::JsonReader reader;
    qint64 version = 0;
    QJsonArray array;
    if (!reader.integer(*root, versionKey, QString(), version) ||
        !reader.array(*root, changesKey, QString(), array))
        return Result::failure(reader.error);
    if (version > logVersion)
        return Result::failure(
            QStringLiteral("it is of format version %1, newer than this program's %2")
                .arg(version)
                .arg(logVersion));
    if (version < 1)
        return Result::failure(QStringLiteral("version: expected 1 or more"));
    QList<LoggedChange> entries;
    entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = platform::jsonPath(changesKey, i);
        if (!array.at(i).isObject())
            return Result::failure(path + QStringLiteral(": expected an object"));
        std::optional<LoggedChange> entry = fromJson(array.at(i).toObject(), path, reader);
        if (!entry)
            return Result::failure(reader.error);
        entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace changes

using changes::LoggedChange;

namespace {

// What is at a log's path.
struct LogFile {
    enum class State { missing, fine, broken, newer };
    State state = State::missing;
    QList<LoggedChange> entries;
    QString why; // for broken and newer
};

LogFile readLogFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return {LogFile::State::broken, {}, QStringLiteral("it is a directory")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {LogFile::State::broken, {}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {LogFile::State::broken, {}, file.errorString()};
    auto decoded = changes::decodeLog(bytes);
    if (decoded)
        return {LogFile::State::fine, std::move(decoded).value(), {}};
    // A newer program's file is sound; only this one cannot read it.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const bool newer = root.value(QStringLiteral("version")).toInteger() > changes::logVersion;
    return {newer ? LogFile::State::newer : LogFile::State::broken, {}, decoded.error()};
}

QDateTime wholeSeconds(const QDateTime& time) {
    if (!time.isValid())
        return {};
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), QTimeZone::utc());
}

} // namespace

ChangeLog::ChangeLog(QString filePath, platform::Clock clock, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(std::move(clock)) {}

platform::Decoded<QList<LoggedChange>> ChangeLog::read(const QString& path) {
    LogFile file = readLogFile(path);
    if (file.state == LogFile::State::missing || file.state == LogFile::State::fine)
        return std::move(file.entries);
    // Some reasons are sentences of their own already.
    const QString why = file.why.endsWith(QLatin1Char('.')) ? file.why.chopped(1) : file.why;
    return platform::Decoded<QList<LoggedChange>>::failure(
        QStringLiteral("The change log %1 cannot be read: %2.").arg(path, why));
}

QDateTime ChangeLog::cutoff() const {
    return m_clock().toUTC().addDays(-retentionDays);
}

bool ChangeLog::record(const QDateTime& previousFetch, const QDateTime& fetchTime,
                       const QList<changes::Change>& changes) {
    for (const changes::Change& change : changes)
        m_unwritten.append({change, wholeSeconds(fetchTime), wholeSeconds(previousFetch)});
    const QDateTime oldest = cutoff();
    m_unwritten.removeIf([&](const LoggedChange& e) { return e.seen < oldest; });
    if (!changes.isEmpty())
        emit recorded();
    if (m_unwritten.isEmpty())
        return true;

    LogFile file = readLogFile(m_filePath);
    if (file.state == LogFile::State::newer) {
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("The change log %1 was written by a newer program (%2); left as it "
                              "is, new changes are kept in memory only")
                   .arg(m_filePath, file.why);
        return false;
    }
    if (file.state == LogFile::State::broken && !moveAside(file.why))
        return false;

    QList<LoggedChange> all = std::move(file.entries);
    all.append(m_unwritten);
    all.removeIf([&](const LoggedChange& e) { return e.seen < oldest; });
    if (!write(all))
        return false;
    m_unwritten.clear();
    return true;
}

platform::Decoded<QList<LoggedChange>> ChangeLog::entries() const {
    auto decoded = read(m_filePath);
    if (!decoded)
        return decoded;
    QList<LoggedChange> all = std::move(decoded).value();
    all.append(m_unwritten);
    const QDateTime oldest = cutoff();
    all.removeIf([&](const LoggedChange& e) { return e.seen < oldest; });
    return all;
}

bool ChangeLog::moveAside(const QString& why) {
    const std::optional<QString> target = platform::moveBrokenFileAside(m_filePath, m_clock());
    if (!target) {
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("The change log %1 cannot be read (%2) nor moved aside; left as "
                              "it is, new changes are kept in memory only")
                   .arg(m_filePath, why);
        return false;
    }
    qCWarning(lcCatalogue).noquote()
        << QStringLiteral("The change log %1 cannot be read (%2); moved it to %3 and started a "
                          "new one")
               .arg(m_filePath, why, *target);
    return true;
}

bool ChangeLog::write(const QList<LoggedChange>& entries) {
    const QByteArray bytes = changes::encodeLog(entries);
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile renames a complete temporary file into place, or leaves the old file alone.
    // Qt 6.4's commit() overlooks a write that fails while it flushes (a full disk), hence
    // the explicit flush.
    QSaveFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
        file.commit())
        return true;
    qCWarning(lcCatalogue).noquote()
        << QStringLiteral("Could not write the change log to %1 (%2); keeping %3 changes in "
                          "memory")
               .arg(m_filePath, file.errorString())
               .arg(m_unwritten.size());
    return false;
}
