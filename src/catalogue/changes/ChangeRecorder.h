#pragma once

#include "catalogue/changes/CatalogueDiff.h"
#include "catalogue/changes/ChangeLog.h"
#include "platform/core/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Fills the change log from the fetches: each catalogue is compared with the one before it,
// what changed goes into the log with both fetch times, and the new catalogue becomes the one
// the next fetch is compared with (the baseline).
//
// The baseline is a file of its own (see CatalogueBaseline.h), not the catalogue cache: the
// print mode shares the cache and may replace it every minute, and a baseline taken from there
// would lose every change made before the print mode's fetch. Nothing of it stays in memory
// between fetches, unless the disk refused it: then it waits there for the next write. A
// baseline file that cannot be read is moved aside ("….broken-<time>"), never overwritten.
class ChangeRecorder : public QObject {
    Q_OBJECT

public:
    // The catalogue the first fetch is compared with where there is no baseline yet (the first
    // run, or its file was lost): the cached catalogue, so that what changed while the app was
    // not running is still found. Nothing when there is none either.
    using Fallback = std::function<std::optional<changes::CatalogueSnapshot>()>;

    ChangeRecorder(ChangeLog& log, QString baselinePath,
                   platform::Clock clock = platform::systemClock(), QObject* parent = nullptr);

    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }
    const QString& baselinePath() const { return m_baselinePath; }
    ChangeLog& log() { return m_log; }

    // Compares `latest` (a fetched catalogue with entries, and its fetch time) with the
    // baseline, records the changes in the log, and keeps `latest` as the new baseline. The
    // changes; none, and nothing recorded, when there was nothing to compare with.
    QList<changes::Change> observe(const changes::CatalogueSnapshot& latest);

private:
    std::optional<changes::CatalogueSnapshot> baseline();
    void keep(const changes::CatalogueSnapshot& latest);
    // Moves the unreadable baseline file aside, saying so; false, silently, when it stays
    // in the way.
    bool moveBrokenFileAside();

    ChangeLog& m_log;
    QString m_baselinePath;
    platform::Clock m_clock;
    Fallback m_fallback;
    // The latest baseline, encoded, while the disk refuses it.
    QByteArray m_unwritten;
    // Why the file at m_baselinePath cannot be read, while it could not be moved aside.
    QString m_brokenFile;
};
