#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// One catalogue body as it was fetched, when, and from where.
struct CachedCatalogue {
    QByteArray body;
    QDateTime fetchedAt; // UTC
    // The address it was fetched from, without any password. Empty for a cache written before
    // the address was kept with it.
    QUrl address;
};

// The last catalogue body that decoded, kept on disk so that a start without a network shows
// real data at once, with its age. The body goes to `path` byte for byte; the fetch time, the
// address it came from and the body's size to a small file beside it (`<path>.fetched`, one per
// line: an ISO 8601 UTC time, the address, the size in bytes). A catalogue stands only for the
// address it came from: several programs share the one file (the tray, and the print mode that
// may be pointed elsewhere), so whoever reads it asks for its own address. It is derived data:
// a cache that cannot be read is ignored and the next good fetch writes over it.
class CatalogueCache {
public:
    // Bodies beyond this are not read back: the catalogue fetch refuses larger ones anyway.
    static constexpr qint64 maxBodyBytes = 16 * 1024 * 1024;

    explicit CatalogueCache(QString path);

    const QString& path() const { return m_path; }
    QString timePath() const { return m_path + QStringLiteral(".fetched"); }

    // The stored body, its fetch time and its address; nothing when either file is missing,
    // unreadable or too large, the time does not parse, or the body is not the size written
    // beside it (the body of one store with the time and address of another). Decoding the
    // body is the caller's business.
    std::optional<CachedCatalogue> load() const;
    // The same, but only a catalogue fetched from `address`. A cache written before addresses
    // were kept counts as the built-in catalogue address's, where nearly every cache came from.
    std::optional<CachedCatalogue> loadFor(const QUrl& address) const;
    // The address of the catalogue load() would read, without reading its body: empty for a
    // cache from before addresses were kept, nothing where load() would find none.
    std::optional<QUrl> heldAddress() const;
    // Whether a cache stored from `stored` stands for `address` (see loadFor).
    static bool sameSource(const QUrl& stored, const QUrl& address);

    // Writes the body, then its time, address and size, each atomically (written aside, then
    // renamed). False, with one log line, when the disk refused either; a refused body leaves
    // the previous cache as it was, and a refused second file leaves a body that no longer
    // matches its size, which reads as no cache at all. No password of the address is written.
    bool store(const QByteArray& body, const QDateTime& fetchedAt, const QUrl& address) const;

private:
    // What the small file beside the body says.
    struct About {
        QDateTime fetchedAt;
        QUrl address;               // empty where the file holds the time alone
        std::optional<qint64> size; // the body's, where the file holds it
    };
    std::optional<About> about() const;

    QString m_path;
};
