#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The production addresses. Every store takes its address through its constructor; these are
// only the defaults, overridable from the command line (--catalogue-url, --config-url,
// --site-root).
inline QUrl defaultCatalogueUrl() {
    return QUrl(QStringLiteral("https://openrouter.ai/api/v1/models"));
}

inline QUrl defaultConfigUrl() {
    return QUrl(QStringLiteral("https://config.pricelark.app/config.json"));
}

// Web site root for model pages; always ends in "/".
inline QString defaultSiteRoot() {
    return QStringLiteral("https://openrouter.ai/");
}

// Origin of the API that code examples talk to.
inline QString apiOrigin() {
    return QStringLiteral("https://openrouter.ai");
}

struct Endpoints {
    QUrl catalogue = defaultCatalogueUrl();
    QUrl config = defaultConfigUrl();
    QString siteRoot = defaultSiteRoot();
};

} // namespace platform
