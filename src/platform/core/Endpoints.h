#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The production addresses. Every store takes its address through its constructor; these are
// only the defaults, overridable from the command line (--catalogue-url, --config-url,
// --site-root, --api-url).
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

// Root of the OpenRouter API that requests carrying the user's API key go to (a model's
// providers, the key's spending). The key goes to this built-in address, or to one the user
// names with --api-url, and nowhere else: a catalogue address from the command line (a
// mirror) never receives it.
inline QUrl defaultApiUrl() {
    return QUrl(QStringLiteral("https://openrouter.ai/api/v1"));
}

// Origin of the API that code examples talk to.
inline QString apiOrigin() {
    return QStringLiteral("https://openrouter.ai");
}

struct Endpoints {
    QUrl catalogue = defaultCatalogueUrl();
    QUrl config = defaultConfigUrl();
    QString siteRoot = defaultSiteRoot();
    QUrl api = defaultApiUrl();

    // The API's models route ("<api>/models"), beside which the routes read with the key lie.
    QUrl apiModels() const {
        QUrl url = api;
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(path + QStringLiteral("/models"));
        url.setQuery(QString());
        url.setFragment(QString());
        return url;
    }
};

} // namespace platform
