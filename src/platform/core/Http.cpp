#include "platform/core/Http.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace platform {

HttpClient::HttpClient(QNetworkAccessManager* manager)
    : m_manager(manager) {}

HttpClient& HttpClient::shared() {
    // Owned by the application object, so it is torn down (its connections closed, its worker
    // objects freed) while Qt's network stack still exists, not by static destructors after
    // the application has gone.
    static HttpClient client(new QNetworkAccessManager(QCoreApplication::instance()));
    return client;
}

namespace {

// Redirects to follow before the last redirect answer is taken as the answer itself.
constexpr int maxRedirects = 10;

// One call of send(), across the redirects it follows.
struct Exchange {
    QUrl origin; // the address asked for; headers never leave its origin
    HttpOptions options;
    QDeadlineTimer deadline;
    int redirectsLeft = maxRedirects;
    bool hasContext = false;
    QPointer<QObject> context;
    bool abandoned = false; // the context went away: nobody waits for the answer
    HttpCallback done;
};

bool isLoopback(const QUrl& url) {
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// A header line is cut at a line break: a value holding one would add headers of its own.
bool isClean(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

bool headersAreClean(const HttpOptions& options) {
    return std::all_of(options.headers.begin(), options.headers.end(), [](const auto& header) {
        return !header.first.isEmpty() && isClean(header.first) && isClean(header.second);
    });
}

// Why a request must not leave the machine at all, or nothing.
QString refusal(const QUrl& url, const HttpOptions& options) {
    if (options.headers.isEmpty())
        return {};
    if (!headersAreClean(options))
        return QStringLiteral("A request header holds a line break.");
    if (!mayCarryCredentials(url, url))
        return QStringLiteral("Credentials are sent over HTTPS only.");
    return {};
}

QString timeoutText(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration<double>(timeout).count();
    return QStringLiteral("The request timed out after %1 s.").arg(seconds);
}

// Qt reports an HTTP error status as a reply error as well: 404 as ContentNotFoundError, 400
// and 418 as ProtocolInvalidOperationError, 401 and 407 as authentication errors, 5xx as
// server errors. Such a reply is a whole answer, body included. Any other error means the
// exchange broke off (refused, reset, cut short mid-body), even after a status line arrived.
bool isStatusVerdict(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::AuthenticationRequiredError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

// Where a redirect answer sends the request, when it is one to follow: a 301, 302, 303, 307
// or 308 whose Location names an http or https address, without stepping down from https to
// http, and within the first address's origin when the request carries headers (credentials
// must not reach another host, port or scheme). Any other answer, a redirect without a usable
// Location among them, is the answer.
std::optional<QUrl> redirectTarget(const QNetworkReply& reply, const Exchange& exchange) {
    static constexpr std::array redirects{301, 302, 303, 307, 308};
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError ||
        std::find(redirects.begin(), redirects.end(), status) == redirects.end())
        return std::nullopt;
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    const auto https = QLatin1String("https");
    const bool web = target.scheme() == QLatin1String("http") || target.scheme() == https;
    const bool downgrade = reply.url().scheme() == https && target.scheme() != https;
    if (!target.isValid() || target.host().isEmpty() || !web || downgrade)
        return std::nullopt;
    if (!exchange.options.headers.isEmpty() && !mayCarryCredentials(target, exchange.origin))
        return std::nullopt;
    return target;
}

// `abortReason` is why the exchange was cut short by us, if it was.
HttpResult resultOf(QNetworkReply& reply, const QString& abortReason) {
    HttpResult result;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.isHttp = status.isValid();
    result.status = status.toInt();
    const bool answered = reply.error() == QNetworkReply::NoError ||
                          (result.isHttp && isStatusVerdict(reply.error()));
    if (!abortReason.isEmpty())
        result.transportError = abortReason;
    else if (!answered)
        result.transportError = reply.errorString();
    else
        result.body = reply.readAll();
    return result;
}

void start(QNetworkAccessManager& manager, const QUrl& url,
           const std::shared_ptr<Exchange>& exchange) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt would drop the body of a redirect it cannot follow (no Location, say); redirects are
    // followed here instead, so that such an answer keeps its body.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const HttpOptions& options = exchange->options;
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = options.head ? manager.head(request) : manager.get(request);

    // Nobody is left to hear the answer: let the connection go now rather than at the
    // time-out.
    if (QObject* context = exchange->context) {
        QObject::connect(context, &QObject::destroyed, reply, [reply, exchange] {
            exchange->abandoned = true;
            reply->abort();
        });
    }

    // Our own timer rather than setTransferTimeout(): it bounds the whole exchange, redirects
    // included, so a server that trickles a byte now and then cannot keep a request alive
    // forever, and it lets us tell a time-out apart from other cancellations.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto why = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout, reply, [reply, why, timeout = options.timeout] {
        *why = timeoutText(timeout);
        reply->abort();
    });
    timer->start(
        std::chrono::ceil<std::chrono::milliseconds>(exchange->deadline.remainingTimeAsDuration()));

    if (options.maxBodyBytes > 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, why, limit = options.maxBodyBytes](qint64 received, qint64) {
                             if (received > limit && why->isEmpty()) {
                                 *why = QStringLiteral("The response is larger than %1 MiB.")
                                            .arg(limit / (1024 * 1024));
                                 reply->abort();
                             }
                         });
    }

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, why, exchange] {
        reply->deleteLater();
        if (exchange->abandoned || (exchange->hasContext && !exchange->context))
            return;
        if (why->isEmpty() && exchange->redirectsLeft > 0) {
            if (const std::optional<QUrl> target = redirectTarget(*reply, *exchange)) {
                --exchange->redirectsLeft;
                start(*reply->manager(), *target, exchange);
                return;
            }
        }
        exchange->done(resultOf(*reply, *why));
    });
}

} // namespace

bool mayCarryCredentials(const QUrl& target, const QUrl& origin) {
    if (!target.isValid() || !origin.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme();
    const bool https = scheme == QLatin1String("https");
    const bool testServer = scheme == QLatin1String("http") && isLoopback(target);
    const int defaultPort = https ? 443 : 80;
    return (https || testServer) && scheme == origin.scheme() && target.host() == origin.host() &&
           target.port(defaultPort) == origin.port(defaultPort);
}

void HttpClient::send(const QUrl& url, const HttpOptions& options, QObject* context,
                      HttpCallback done) {
    if (QString why = refusal(url, options); !why.isEmpty()) {
        // Answered later all the same, like any request.
        QTimer::singleShot(0, context ? context : m_manager,
                           [why = std::move(why), done = std::move(done)] {
                               HttpResult result;
                               result.transportError = why;
                               done(result);
                           });
        return;
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->origin = url;
    exchange->options = options;
    exchange->deadline = QDeadlineTimer(options.timeout);
    exchange->hasContext = context != nullptr;
    exchange->context = context;
    exchange->done = std::move(done);
    start(*m_manager, url, exchange);
}

} // namespace platform
