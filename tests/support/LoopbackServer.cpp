#include "support/LoopbackServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent) {
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
}

void LoopbackServer::stop() {
    m_server.close();
}

bool LoopbackServer::restart() {
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

void LoopbackServer::setResponse(const QByteArray& path, const Response& response) {
    m_responses[path] = {response};
}

void LoopbackServer::setResponse(const QByteArray& path, int status, const QByteArray& body) {
    setResponse(path, statusAnswer(status, body));
}

LoopbackServer::Response LoopbackServer::statusAnswer(int status, const QByteArray& body) {
    Response r;
    r.status = status;
    r.body = body;
    if (status == 401)
        r.headers.emplaceBack("WWW-Authenticate", R"(Basic realm="models")");
    if (status == 407)
        r.headers.emplaceBack("Proxy-Authenticate", R"(Basic realm="proxy")");
    return r;
}

void LoopbackServer::queueResponses(const QByteArray& path, const QList<Response>& responses) {
    m_responses[path] = responses;
}

QUrl LoopbackServer::url(const QByteArray& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QString::fromLatin1(path)));
}

int LoopbackServer::requestCount(const QByteArray& path) const {
    int n = 0;
    for (const Request& r : m_requests)
        n += r.path == path;
    return n;
}

void LoopbackServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->remove(0, end + 4);
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(request);
            emit requestReceived();
            answer(socket, request);
        });
    }
}

void LoopbackServer::answer(QTcpSocket* socket, const Request& request) {
    Response response;
    auto it = m_responses.find(request.path);
    if (it == m_responses.end() || it->isEmpty()) {
        response.status = 404;
        response.body = R"({"error":"not found"})";
    } else {
        response = it->size() > 1 ? it->takeFirst() : it->first();
    }

    QPointer<QTcpSocket> guard(socket);
    const auto send = [guard, response, head = request.method == "HEAD"] {
        if (!guard)
            return;
        if (response.drop) {
            guard->abort();
            return;
        }
        QByteArray head_ = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        head_ += "Content-Type: " + response.contentType + "\r\n";
        head_ += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            head_ += name + ": " + value + "\r\n";
        head_ += "Connection: close\r\n\r\n";
        guard->write(head_);
        if (head) {
            guard->disconnectFromHost();
            return;
        }
        if (response.stallMidBody) {
            guard->write(response.body.left(response.body.size() / 2));
            return; // keep the connection open and say nothing more
        }
        if (response.truncateAt >= 0) {
            guard->write(response.body.left(response.truncateAt));
            guard->flush();
            guard->abort();
            return;
        }
        guard->write(response.body);
        guard->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}
