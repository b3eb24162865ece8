#pragma once

#include "catalogue/changes/CatalogueDiff.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace changes {

// One change as the log keeps it: with the fetch that first saw it and the fetch before,
// which had not, so that "between Tuesday 09:00 and Friday 10:00" stays honest after days
// offline. Both times are UTC, whole seconds.
struct LoggedChange {
    Change change;
    QDateTime seen;
    QDateTime previousFetch; // invalid when unknown

    friend bool operator==(const LoggedChange&, const LoggedChange&) = default;
};

// The log file's format version; a file of a higher version is left alone.
inline constexpr int logVersion = 1;

// {"version": 1, "changes": [...]}, each change {"seen", "previousFetch", "id", "name", "kind",
// "key", "old", "new"}: times as "2026-08-19T10:00:00Z", "key" only for a price, "old" and
// "new" null when absent. Compact, oldest first.
QByteArray encodeLog(const QList<LoggedChange>& entries);
// All or nothing: one malformed change fails the whole file; unknown keys are ignored.
platform::Decoded<QList<LoggedChange>> decodeLog(const QByteArray& json);

} // namespace changes

// The dated log of catalogue changes, in one JSON file, kept for 180 days. It is read on
// demand (by the view when it opens, by exporters through read()), never held: the store
// keeps in memory only what it could not write yet, and writes that with the next record.
//
// Every write replaces the whole file atomically. A file that cannot be read or decoded is
// moved aside ("changes.json.broken-20261212T130500") before anything is written there, and
// stays where it is (the new changes held in memory) when it cannot be moved. A file of a
// newer format is never touched.
class ChangeLog : public QObject {
    Q_OBJECT

public:
    static constexpr int retentionDays = 180;

    explicit ChangeLog(QString filePath, platform::Clock clock = platform::systemClock(),
                       QObject* parent = nullptr);

    const QString& filePath() const { return m_filePath; }

    // The log in the file at `path`, as it is: empty for a missing file, a failure with the
    // reason for one that cannot be read or decoded.
    static platform::Decoded<QList<changes::LoggedChange>> read(const QString& path);

    // Appends `changes`, seen at `fetchTime` and not yet at `previousFetch`, drops what was
    // seen more than 180 days before now, and writes the file (also when `changes` is empty
    // but earlier ones wait to be written). False, with one log line, when the file could not
    // be written: the changes then wait in memory and the previous file stays as it was.
    bool record(const QDateTime& previousFetch, const QDateTime& fetchTime,
                const QList<changes::Change>& changes);

    // The file's changes and those waiting to be written, seen within the last 180 days,
    // oldest first; a failure when the file cannot be read.
    platform::Decoded<QList<changes::LoggedChange>> entries() const;
    // How many changes wait in memory for a write that succeeds.
    qsizetype unwrittenCount() const { return m_unwritten.size(); }

signals:
    // Changes were recorded (written or not): a view that shows the log reads it again.
    void recorded();

private:
    QDateTime cutoff() const;
    bool moveAside(const QString& why);
    bool write(const QList<changes::LoggedChange>& entries);

    QString m_filePath;
    platform::Clock m_clock;
    QList<changes::LoggedChange> m_unwritten;
};
