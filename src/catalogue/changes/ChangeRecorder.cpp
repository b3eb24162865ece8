/*
 * Each observe() reads the baseline, diffs the fetched catalogue against it, hands the changes to
 * the ChangeLog, and then saves the fetched catalogue as the next baseline. The baseline comes
 * from m_unwritten after a failed save, otherwise from the file, otherwise from the fallback.
 * m_brokenFile links baseline() and keep(). It is set when the file is unreadable and could not be
 * moved aside, and while it is set keep() will not write over that file.
 */
#include "catalogue/changes/ChangeRecorder.h"

#include "catalogue/changes/CatalogueBaseline.h"
#include "platform/core/BrokenFile.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using changes::CatalogueSnapshot;

ChangeRecorder::ChangeRecorder(ChangeLog& log, QString baselinePath, platform::Clock clock,
                               QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_baselinePath(std::move(baselinePath))
    , m_clock(std::move(clock)) {}

QList<changes::Change> ChangeRecorder::observe(const CatalogueSnapshot& latest) {
    // An empty catalogue is a failed fetch, never a baseline: everything would seem added.
    if (latest.entries.isEmpty())
        return {};
    // Must run before keep() replaces the baseline, since an unreadable file is found and moved
    // here.
    const std::optional<CatalogueSnapshot> before = baseline();
    QList<changes::Change> found;
    // With nothing to compare with, nothing is recorded, but latest is still kept so the next
    // fetch has a baseline.
    if (before) {
        found = changes::diff(*before, latest);
        // Called even when found is empty, so changes waiting in the log's memory get another
        // write; the result is not checked here.
        m_log.record(before->fetchedAt, latest.fetchedAt, found);
    }
    keep(latest);
    return found;
}

std::optional<CatalogueSnapshot> ChangeRecorder::baseline() {
    // Memory comes before the file, because m_unwritten only holds a baseline newer than the one
    // on disk.
    if (!m_unwritten.isEmpty()) {
        // This program's own encoding, which decodes.
        if (auto decoded = changes::decodeBaseline(m_unwritten))
            return std::move(decoded).value();
    } else if (QFileInfo::exists(m_baselinePath)) {
        QFile file(m_baselinePath);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // An open or read error becomes a failure with the device's message and is then treated
        // like a decode failure.
        auto decoded = file.error() == QFileDevice::NoError
                           ? changes::decodeBaseline(bytes)
                           : platform::Decoded<CatalogueSnapshot>::failure(file.errorString());
        // A file that decodes but lists no models counts as broken, just as an empty fetch never
        // becomes a baseline.
        if (decoded && !decoded.value().entries.isEmpty())
            return std::move(decoded).value();
        // The reason is stored before the move so its log line can quote it, and it stays set if
        // the move fails.
        m_brokenFile = decoded ? QStringLiteral("it lists no models") : decoded.error();
        if (!moveBrokenFileAside())
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("The catalogue baseline %1 cannot be read (%2) nor moved "
                                  "aside; left as it is, the baseline is kept in memory")
                       .arg(m_baselinePath, m_brokenFile);
    }
    if (m_fallback)
        return m_fallback();
    return std::nullopt;
}

bool ChangeRecorder::moveBrokenFileAside() {
    const std::optional<QString> aside = platform::moveBrokenFileAside(m_baselinePath, m_clock());
    if (!aside)
        return false;
    qCWarning(lcCatalogue).noquote()
        << QStringLiteral("The catalogue baseline %1 cannot be read (%2); moved it to %3")
               .arg(m_baselinePath, m_brokenFile, *aside);
    m_brokenFile.clear();
    return true;
}

void ChangeRecorder::keep(const CatalogueSnapshot& latest) {
    const QByteArray bytes = changes::encodeBaseline(latest);
    // A broken file that could not be moved aside is never written over.
    if (m_brokenFile.isEmpty() || moveBrokenFileAside()) {
        QDir().mkpath(QFileInfo(m_baselinePath).absolutePath());
        // QSaveFile replaces the target only at commit(), so a failed write leaves the previous
        // baseline whole.
        QSaveFile file(m_baselinePath);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
            file.commit()) {
            m_unwritten.clear();
            return;
        }
        // Warns only on the first failure; while a baseline already waits in memory, further
        // failures stay silent.
        if (m_unwritten.isEmpty())
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("Could not write the catalogue baseline to %1 (%2); keeping "
                                  "it in memory")
                       .arg(m_baselinePath, file.errorString());
    }
    m_unwritten = bytes;
}
