/*
 * Sends requests that carry the user's API key and sorts each result into a KeyedAnswer that the
 * keyed stores act on; it also names their shared states. getWithKey first checks where the key
 * may go. It then sends the key only as a bearer header, with a time-out and a body cap, and maps
 * the HTTP result through answerOf.
 */
#include "catalogue/keyed/KeyedRequest.h"

#include "platform/core/Http.h"

#include <QTimer>

namespace {

// The documents read with a key are a few kilobytes; anything far larger is not one of them.
constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

// Transport failure is checked first; 401 and 403 mean the key was refused, and any other status
// that is not ok becomes a bare text such as "HTTP 404".
KeyedAnswer answerOf(const platform::HttpResult& result) {
    if (result.failed())
        return {KeyedAnswer::Kind::Failed, {}, result.transportError};
    if (result.ok())
        return {KeyedAnswer::Kind::Body, result.body, {}};
    if (result.status == 401 || result.status == 403)
        return {KeyedAnswer::Kind::KeyRefused,
                {},
                QStringLiteral("The API key was refused (HTTP %1).").arg(result.status)};
    return {KeyedAnswer::Kind::Failed, {}, QStringLiteral("HTTP %1").arg(result.status)};
}

} // namespace

QString keyedStateName(KeyedState state) {
    switch (state) {
    case KeyedState::Idle:
        return QStringLiteral("idle");
    case KeyedState::NoKey:
        return QStringLiteral("noKey");
    case KeyedState::Loading:
        return QStringLiteral("loading");
    case KeyedState::Loaded:
        return QStringLiteral("loaded");
    case KeyedState::KeyRefused:
        return QStringLiteral("keyRefused");
    case KeyedState::Failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the enum's cases, which gets an empty name.
    return {};
}

QString loadFailure(const QString& what, const QString& why) {
    QString text = QStringLiteral("%1 could not be loaded: %2").arg(what, why);
    // A why of "HTTP 500" gives "Providers could not be loaded: HTTP 500.", while a why that
    // already ends in a full stop gets no second one.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

void getWithKey(platform::HttpClient& http, const QUrl& url, const QUrl& api, const QString& key,
                std::chrono::milliseconds timeout, QObject* context,
                std::function<void(const KeyedAnswer&)> done) {
    if (!platform::mayCarryCredentials(url, api)) {
        // The refusal is still delivered through the event loop, so done runs later as it would
        // for a real answer, and not at all once context is destroyed.
        QTimer::singleShot(0, context, [done = std::move(done)] {
            done({KeyedAnswer::Kind::Failed,
                  {},
                  QStringLiteral("the API key is sent only over HTTPS to the API's own host")});
        });
        return;
    }
    platform::HttpOptions options;
    options.timeout = timeout;
    options.maxBodyBytes = maxBodyBytes;
    options.headers.emplaceBack("Authorization", "Bearer " + key.toUtf8());
    http.send(url, options, context,
              [done = std::move(done)](const platform::HttpResult& r) { done(answerOf(r)); });
}
