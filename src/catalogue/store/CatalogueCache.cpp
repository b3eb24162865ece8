/*
 * Keeps the last catalogue body in a file of its own, and its fetch time, source address and size
 * in a small file beside it. store writes the body, then the side file; about parses the side
 * file, and load and heldAddress accept a body only where its size agrees. loadFor and sameSource
 * narrow a cache to a caller's address.
 */
#include "catalogue/store/CatalogueCache.h"

#include "platform/core/Endpoints.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Room for a long mirror address; the file is three short lines.
constexpr qint64 maxTimeFileBytes = 8 * 1024;

std::optional<QByteArray> readAll(const QString& path, qint64 limit) {
    QFile file(path);
    // A file larger than the limit is refused before anything is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes beside the target and commit renames it into place; a short write also
    // fails, leaving the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcCatalogue).noquote()
            << "The catalogue cache could not be written to" << path << "-" << file.errorString();
        return false;
    }
    return true;
}

// A password has no business in a cache file, and telling sources apart needs none.
QUrl withoutPassword(const QUrl& address) {
    return address.adjusted(QUrl::RemovePassword);
}

} // namespace

CatalogueCache::CatalogueCache(QString path)
    : m_path(std::move(path)) {}

std::optional<CatalogueCache::About> CatalogueCache::about() const {
    const auto timeText = readAll(timePath(), maxTimeFileBytes);
    if (!timeText)
        return std::nullopt;
    // Trimmed first, so the trailing newline store writes does not add an empty fourth line.
    const QList<QByteArray> lines = timeText->trimmed().split('\n');
    // One line: the time alone, as written before the address was kept.
    if (lines.size() != 1 && lines.size() != 3)
        return std::nullopt;
    About about;
    about.fetchedAt =
        QDateTime::fromString(QString::fromLatin1(lines.at(0).trimmed()), Qt::ISODateWithMs);
    if (!about.fetchedAt.isValid())
        return std::nullopt;
    // A one-line file leaves the address empty and the size absent.
    if (lines.size() == 3) {
        about.address = QUrl::fromEncoded(lines.at(1).trimmed(), QUrl::StrictMode);
        bool isNumber = false;
        about.size = lines.at(2).trimmed().toLongLong(&isNumber);
        if (!isNumber || !about.address.isValid() || about.address.isEmpty())
            return std::nullopt;
    }
    return about;
}

std::optional<CachedCatalogue> CatalogueCache::load() const {
    const std::optional<About> about = this->about();
    if (!about)
        return std::nullopt;
    auto body = readAll(m_path, maxBodyBytes);
    // Without a recorded size any body within the limit is taken; with one, 1000 bytes recorded
    // against 999 on disk refuses the cache.
    if (!body || (about->size && body->size() != *about->size))
        return std::nullopt;
    return CachedCatalogue{std::move(*body), about->fetchedAt.toUTC(), about->address};
}

std::optional<QUrl> CatalogueCache::heldAddress() const {
    const std::optional<About> about = this->about();
    if (!about)
        return std::nullopt;
    // What load() would make of the body, from its size alone.
    const QFileInfo body(m_path);
    // Reads only the file's metadata; a missing body or a directory at the path gives nothing.
    if (!body.isFile() || body.size() > maxBodyBytes ||
        (about->size && body.size() != *about->size))
        return std::nullopt;
    return about->address;
}

bool CatalogueCache::sameSource(const QUrl& stored, const QUrl& address) {
    const QUrl wanted = withoutPassword(address);
    // Stored addresses were written without a password, so the asked-for one is stripped too; an
    // empty stored address stands for the built-in default.
    return stored.isEmpty() ? wanted == platform::defaultCatalogueUrl() : stored == wanted;
}

std::optional<CachedCatalogue> CatalogueCache::loadFor(const QUrl& address) const {
    auto cached = load();
    if (!cached || !sameSource(cached->address, address))
        return std::nullopt;
    return cached;
}

bool CatalogueCache::store(const QByteArray& body, const QDateTime& fetchedAt,
                           const QUrl& address) const {
    // A failed folder creation returns before either file is touched.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        qCWarning(lcCatalogue).noquote()
            << "The catalogue cache folder could not be made for" << m_path;
        return false;
    }
    const QByteArray about = fetchedAt.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n' +
                             withoutPassword(address).toEncoded() + '\n' +
                             QByteArray::number(body.size()) + '\n';
    // Body first: if it fails, && skips the side file and the old pair stays consistent.
    return writeAtomically(m_path, body) && writeAtomically(timePath(), about);
}
