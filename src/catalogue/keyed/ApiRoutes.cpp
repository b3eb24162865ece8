/*
 * Builds the routes that use the API key by swapping the catalogue URL's path, so the scheme, host
 * and port stay the catalogue's.
 */
#include "catalogue/keyed/ApiRoutes.h"

#include <QStringList>

namespace {

// `catalogue` with its query and fragment dropped and `path` (already encoded) in place of
// its own.
QUrl withPath(const QUrl& catalogue, QString path) {
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QUrl url = catalogue;
    // StrictMode takes the path as already encoded, so an encoded slash inside a half stays an
    // escape.
    url.setPath(path, QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString pathWithoutFinalSlashes(const QUrl& url) {
    QString path = url.path(QUrl::FullyEncoded);
    // Trailing slashes are dropped so that ".../models/" and ".../models" build the same routes.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

std::optional<QUrl> endpointsUrl(const QUrl& catalogue, const QString& modelId) {
    const QStringList halves = modelId.split(QLatin1Char('/'));
    if (halves.size() != 2)
        return std::nullopt;
    QString path = pathWithoutFinalSlashes(catalogue);
    for (const QString& half : halves) {
        // Percent-encoding leaves "." unchanged, so dot halves are refused here before they could
        // step out of the catalogue path.
        if (half.isEmpty() || half == QLatin1String(".") || half == QLatin1String(".."))
            return std::nullopt;
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(half));
    }
    return withPath(catalogue, path + QStringLiteral("/endpoints"));
}

QUrl keyInfoUrl(const QUrl& catalogue) {
    QString path = pathWithoutFinalSlashes(catalogue);
    // "/api/v1/models" is cut to "/api/v1/" and then gives "/api/v1/key"; a path without a slash
    // is cut to empty, and withPath turns "key" into "/key".
    path.truncate(path.lastIndexOf(QLatin1Char('/')) + 1);
    return withPath(catalogue, path + QStringLiteral("key"));
}
