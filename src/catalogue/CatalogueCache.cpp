#include "catalogue/CatalogueCache.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

std::optional<QByteArray> readAll(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcCatalogue).noquote()
            << "The catalogue cache could not be written to" << path << "-" << file.errorString();
        return false;
    }
    return true;
}

} // namespace

CatalogueCache::CatalogueCache(QString path)
    : m_path(std::move(path)) {}

std::optional<CachedCatalogue> CatalogueCache::load() const {
    auto body = readAll(m_path, maxBodyBytes);
    const auto timeText = readAll(timePath(), 64);
    if (!body || !timeText)
        return std::nullopt;
    const QDateTime fetchedAt =
        QDateTime::fromString(QString::fromLatin1(timeText->trimmed()), Qt::ISODateWithMs);
    if (!fetchedAt.isValid())
        return std::nullopt;
    return CachedCatalogue{std::move(*body), fetchedAt.toUTC()};
}

bool CatalogueCache::store(const QByteArray& body, const QDateTime& fetchedAt) const {
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        qCWarning(lcCatalogue).noquote()
            << "The catalogue cache folder could not be made for" << m_path;
        return false;
    }
    return writeAtomically(m_path, body) &&
           writeAtomically(timePath(), fetchedAt.toUTC().toString(Qt::ISODateWithMs).toLatin1());
}
