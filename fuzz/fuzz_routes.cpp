// A model id (catalogue text anyone can publish) made into the address of its provider list:
// the address is refused, or it is the catalogue's own address with exactly the two halves of
// the id and "endpoints" below its path, each half coming back whole when decoded, so that
// no id reaches another route, host, query or fragment with the user's key.

#include "FuzzSupport.h"

#include "catalogue/keyed/ApiRoutes.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString id = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QUrl catalogue(QStringLiteral("https://openrouter.ai/api/v1/models"));
    const std::optional<QUrl> url = endpointsUrl(catalogue, id);
    const QStringList halves = id.split(QLatin1Char('/'));
    if (!url) {
        FUZZ_CHECK(halves.size() != 2 || halves.contains(QString()) ||
                       halves.contains(QStringLiteral(".")) ||
                       halves.contains(QStringLiteral("..")),
                   id);
        return 0;
    }
    FUZZ_CHECK(url->isValid(), id);
    FUZZ_CHECK(url->scheme() == catalogue.scheme() && url->host() == catalogue.host() &&
                   url->port() == catalogue.port(),
               url->toString());
    FUZZ_CHECK(!url->hasQuery() && !url->hasFragment(), url->toString());
    const QStringList segments = url->path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    FUZZ_CHECK(segments.size() == 7, url->toString());
    FUZZ_CHECK(segments.mid(0, 4).join(QLatin1Char('/')) == catalogue.path() &&
                   segments.last() == QLatin1String("endpoints"),
               url->toString());
    for (int i = 0; i < 2; ++i)
        FUZZ_CHECK(QUrl::fromPercentEncoding(segments[4 + i].toLatin1()) == halves[i],
                   url->toString());
    return 0;
}
