#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

class QNetworkAccessManager;

namespace platform {

// What came back from one request. `transportError` is set when no whole answer arrived
// (refused, reset, cut short, time-out, body too large). Otherwise `body` holds the answer,
// whatever its status: any HTTP response is an answer, a 404 or a 503 as much as a 200, and
// `status` holds its code, or 0 when the answer is not HTTP (a file:// or qrc: read).
struct HttpResult {
    QString transportError;
    int status = 0;
    bool isHttp = false;
    QByteArray body;

    bool failed() const { return !transportError.isEmpty(); }
    // A good answer: HTTP 200, or a successful local read of a file:// or qrc: address.
    bool ok() const { return !failed() && (isHttp ? status == 200 : true); }
    // An HTTP answer outside 2xx: a redirect not followed, a client or a server error.
    bool hasUnsuccessfulStatus() const {
        return !failed() && isHttp && (status < 200 || status > 299);
    }
};

struct HttpOptions {
    std::chrono::milliseconds timeout{60000};
    bool head = false;
    // Bodies beyond this size are abandoned and reported as a transport error.
    qint64 maxBodyBytes = 32 * 1024 * 1024;
    // Extra request headers, taken to hold credentials (an API key): they are sent only where
    // mayCarryCredentials() allows, and never follow a redirect to another origin.
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Whether a request to `target` may carry the credentials meant for `origin`: both must have
// the same scheme, host and port, and the scheme must be https, or plain http to a loopback
// address (a test server on this machine).
bool mayCarryCredentials(const QUrl& target, const QUrl& origin);

using HttpCallback = std::function<void(const HttpResult&)>;

// The app's one HTTP client: a thin layer over a QNetworkAccessManager on the main thread.
// Requests bypass the local cache (always a fresh answer) and carry no headers beyond the
// options' own. Redirects to http(s) addresses are followed (never from https down to http,
// and with headers only within the same origin); a redirect that is not followed is itself
// the answer, with its body.
class HttpClient {
public:
    explicit HttpClient(QNetworkAccessManager* manager);

    // Sends the request; `done` runs once on the main thread, unless `context` is destroyed
    // first, in which case the request is abandoned and `done` never runs. Headers bound for
    // an address that may not carry them fail at once, without a request.
    void send(const QUrl& url, const HttpOptions& options, QObject* context, HttpCallback done);

    // The process-wide client over the shared QNetworkAccessManager.
    static HttpClient& shared();

private:
    QNetworkAccessManager* m_manager;
};

} // namespace platform
