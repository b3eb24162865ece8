#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One catalogue body as it was fetched, and when.
struct CachedCatalogue {
    QByteArray body;
    QDateTime fetchedAt; // UTC
};

// The last catalogue body that decoded, kept on disk so that a start without a network shows
// real data at once, with its age. The body goes to `path` byte for byte; the fetch time to a
// small file beside it (`<path>.fetched`, an ISO 8601 UTC time). It is derived data: a cache
// that cannot be read is ignored and the next good fetch writes over it.
class CatalogueCache {
public:
    // Bodies beyond this are not read back: the catalogue fetch refuses larger ones anyway.
    static constexpr qint64 maxBodyBytes = 16 * 1024 * 1024;

    explicit CatalogueCache(QString path);

    const QString& path() const { return m_path; }
    QString timePath() const { return m_path + QStringLiteral(".fetched"); }

    // The stored body and its fetch time; nothing when either file is missing, unreadable or
    // too large, or the time does not parse. Decoding the body is the caller's business.
    std::optional<CachedCatalogue> load() const;

    // Writes the body, then its time, each atomically (written aside, then renamed). False,
    // with one log line, when the disk refused either; the previous cache then stays as it was
    // (a refused time leaves the previous, older time, which only makes the data look older).
    bool store(const QByteArray& body, const QDateTime& fetchedAt) const;

private:
    QString m_path;
};
