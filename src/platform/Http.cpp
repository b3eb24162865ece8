#include "platform/Http.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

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

QString timeoutText(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration<double>(timeout).count();
    return QStringLiteral("The request timed out after %1 s.").arg(seconds);
}

// HTTP error statuses (404, 500...) are answers, not transport failures: the caller looks at
// the status. Everything else (refused, reset, truncated, protocol errors) is a failure.
bool isStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

void HttpClient::send(const QUrl& url, const HttpOptions& options, QObject* context,
                      HttpCallback done) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply* reply = options.head ? m_manager->head(request) : m_manager->get(request);

    // Our own timer rather than setTransferTimeout(): it bounds the whole exchange, so a
    // server that trickles a byte now and then cannot keep a request alive forever, and it
    // lets us tell a time-out apart from other cancellations.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto why = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout, reply, [reply, why, options] {
        *why = timeoutText(options.timeout);
        reply->abort();
    });
    timer->start(options.timeout);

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

    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, why, guard, hasContext = context != nullptr, done = std::move(done)] {
                         reply->deleteLater();
                         if (hasContext && !guard)
                             return;
                         HttpResult result;
                         const QVariant status =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         result.isHttp = status.isValid();
                         result.status = status.toInt();
                         if (!why->isEmpty()) {
                             result.transportError = *why;
                         } else if (reply->error() != QNetworkReply::NoError &&
                                    !(result.isHttp && isStatusError(reply->error()))) {
                             result.transportError = reply->errorString();
                         } else {
                             result.body = reply->readAll();
                         }
                         done(result);
                     });
}

} // namespace platform
