#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <utility>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: serves canned answers per path and records
// every request it gets. Answers can be delayed, cut short or dropped.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;           // wait before answering at all
        bool drop = false;         // close the connection without answering
        qint64 truncateAt = -1;    // send only this many body bytes, then close
        bool stallMidBody = false; // send half the body, then keep the connection open, silent
        QList<std::pair<QByteArray, QByteArray>> headers; // more headers: Location, ...
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };

    explicit LoopbackServer(QObject* parent = nullptr);

    // An answer with `status` and `body`, as a real server sends it: a 401 and a 407 carry
    // their authentication challenge (which the client leaves unanswered).
    static Response statusAnswer(int status, const QByteArray& body);

    // Answer for `path` (every later request to it, until changed).
    void setResponse(const QByteArray& path, const Response& response);
    void setResponse(const QByteArray& path, int status, const QByteArray& body); // statusAnswer
    // Queue answers for `path`: each request takes the next, the last one then stays.
    void queueResponses(const QByteArray& path, const QList<Response>& responses);

    // Stops listening, so that connections are refused as by a server that is down; restart()
    // listens again on the same port.
    void stop();
    bool restart();

    QUrl url(const QByteArray& path) const;
    quint16 port() const { return m_port; }
    const QList<Request>& requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;

signals:
    void requestReceived();

private:
    void onConnection();
    void answer(class QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QByteArray, QList<Response>> m_responses;
    QList<Request> m_requests;
};
