#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QObject;

namespace platform {
class HttpClient;
}

// What a view shows of something read with the user's API key.
enum class KeyedState { Idle, NoKey, Loading, Loaded, KeyRefused, Failed };

// The names views compare a state with: "idle", "noKey", "loading", "loaded", "keyRefused",
// "failed".
QString keyedStateName(KeyedState state);

// The answer to a request made with the user's API key, told apart as the views tell it.
struct KeyedAnswer {
    enum class Kind { Body, KeyRefused, Failed };
    Kind kind = Kind::Failed;
    QByteArray body; // Body: the document of a 200 answer
    QString why;     // otherwise one line for the user: "HTTP 404", a transport failure, ...
};

// One line for the user when `what` ("Providers", "The key's spending") could not be loaded:
// "<what> could not be loaded: <why>." (`why` as KeyedAnswer or a decoder gives it).
QString loadFailure(const QString& what, const QString& why);

// GETs `url` with `key` as a bearer token. The key goes only where
// platform::mayCarryCredentials() lets it go for `api` (the API's own origin over HTTPS, or a
// loopback test server); for any other address the answer is Failed, and no request is made.
// The answer's `why` never holds the key. `done` runs once, later, unless `context` is destroyed
// first, which abandons the request.
void getWithKey(platform::HttpClient& http, const QUrl& url, const QUrl& api, const QString& key,
                std::chrono::milliseconds timeout, QObject* context,
                std::function<void(const KeyedAnswer&)> done);
