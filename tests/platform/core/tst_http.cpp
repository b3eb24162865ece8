/*
 * Tests HttpClient and mayCarryCredentials against LoopbackServer, a local server that serves set
 * responses and records each request, so a test can check both what was sent and what came back.
 * Most tests go through fetch, which sends through the shared client and waits on the event loop
 * for the callback. Tests that need a proxy or a deletable receiver build their own manager,
 * client or context. Rows cover status codes, which redirects are followed, where an Authorization
 * header may go, refusal before sending, transport failures, local files and a receiver deleted
 * mid-request.
 */
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QtTest>

using platform::HttpClient;
using platform::HttpOptions;
using platform::HttpResult;

class TestHttp : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    // Declared after m_manager, so the manager exists before the client is given its address;
    // members are built in declaration order.
    HttpClient m_http{&m_manager};

    // Waits up to 10 s, spinning the event loop, for the callback to fill result. The QTRY macro
    // returns from the enclosing function on failure, which a function returning HttpResult cannot
    // do, so it sits in a void lambda. On a time-out the failure is recorded and a default
    // HttpResult is returned.
    HttpResult fetch(const QUrl& url, HttpOptions options = {}) {
        std::optional<HttpResult> result;
        m_http.send(url, options, this, [&](const HttpResult& r) { result = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000); }();
        return result.value_or(HttpResult{});
    }

private slots:
    void statusCodesAreAnswers_data() {
        QTest::addColumn<LoopbackServer::Response>("response");
        QTest::addColumn<bool>("ok");
        // A JSON error body, so each row also checks that the body of a non-2xx answer is kept.
        const QByteArray body = R"({"error":{"code":1}})";
        const auto answer = [&](int status) { return LoopbackServer::statusAnswer(status, body); };
        // Clearing the headers sends the same status with none of the headers statusAnswer adds,
        // giving the rows named "without a challenge".
        LoopbackServer::Response unchallenged401 = answer(401);
        unchallenged401.headers.clear();
        LoopbackServer::Response unchallenged407 = answer(407);
        unchallenged407.headers.clear();
        QTest::newRow("200") << answer(200) << true;
        // Without a Location header there is nothing to follow, so the 301 itself is the answer
        // and not ok.
        QTest::newRow("301 without Location") << answer(301) << false;
        QTest::newRow("400") << answer(400) << false;
        QTest::newRow("401 with a challenge") << answer(401) << false;
        QTest::newRow("401 without a challenge") << unchallenged401 << false;
        QTest::newRow("404") << answer(404) << false;
        QTest::newRow("407 with a challenge") << answer(407) << false;
        QTest::newRow("407 without a challenge") << unchallenged407 << false;
        QTest::newRow("418") << answer(418) << false;
        QTest::newRow("429") << answer(429) << false;
        QTest::newRow("451") << answer(451) << false;
        QTest::newRow("500") << answer(500) << false;
        QTest::newRow("503") << answer(503) << false;
        QTest::newRow("599") << answer(599) << false;
    }

    // Any HTTP response is an answer with its body, not a transport failure, whatever Qt
    // makes of its status (400 and 418 are "protocol" errors to it, 407 a proxy's).
    void statusCodesAreAnswers() {
        QFETCH(LoopbackServer::Response, response);
        QFETCH(bool, ok);
        LoopbackServer server;
        server.setResponse("/doc", response);
        const HttpResult r = fetch(server.url("/doc"));
        QVERIFY2(!r.failed(), qPrintable(r.transportError));
        QVERIFY(r.isHttp);
        QCOMPARE(r.status, response.status);
        QCOMPARE(r.ok(), ok);
        // No row fails in transport, so for each one this must be the exact opposite of ok().
        QCOMPARE(r.hasUnsuccessfulStatus(), !ok);
        QCOMPARE(r.body, response.body);
        QCOMPARE(server.requestCount("/doc"), 1); // no challenge was answered
    }

    void redirects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location"); // "<port>" stands for the server's
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("followed");
        QTest::newRow("301 to a path") << 301 << QByteArray("/target") << false << true;
        QTest::newRow("302 to an address")
            << 302 << QByteArray("http://127.0.0.1:<port>/target") << false << true;
        // A relative reference resolves against /doc, which gives /target.
        QTest::newRow("303 relative") << 303 << QByteArray("target") << false << true;
        QTest::newRow("307") << 307 << QByteArray("/target") << false << true;
        // A 308 keeps the method, so the followed request must also be HEAD.
        QTest::newRow("308 of a HEAD request") << 308 << QByteArray("/target") << true << true;
        // Redirects to schemes other than HTTP are not followed: the 301 stays the answer.
        QTest::newRow("301 to ftp")
            << 301 << QByteArray("ftp://127.0.0.1/target") << false << false;
        QTest::newRow("301 to a mail address")
            << 301 << QByteArray("mailto:someone@example.org") << false << false;
        // 300 carries a Location here but is not followed, so its own status and body are the
        // answer.
        QTest::newRow("300 is no redirect") << 300 << QByteArray("/target") << false << false;
    }

    // A redirect is followed with the same method; one that is not followed is the answer,
    // with its own status and body.
    void redirects() {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(bool, head);
        QFETCH(bool, followed);
        LoopbackServer server;
        LoopbackServer::Response moved = LoopbackServer::statusAnswer(status, "moved");
        moved.headers.emplaceBack("Location",
                                  location.replace("<port>", QByteArray::number(server.port())));
        server.setResponse("/doc", moved);
        server.setResponse("/target", 200, "here");
        HttpOptions options;
        options.head = head;
        const HttpResult r = fetch(server.url("/doc"), options);
        QVERIFY2(!r.failed(), qPrintable(r.transportError));
        QCOMPARE(r.status, followed ? 200 : status);
        // A HEAD answer has no body, so bodies are compared only for GET.
        if (!head)
            QCOMPARE(r.body, followed ? QByteArray("here") : QByteArray("moved"));
        QCOMPARE(server.requestCount("/target"), followed ? 1 : 0);
        // Every recorded request, the followed one included, must use the method of the first.
        for (const LoopbackServer::Request& request : server.requests())
            QCOMPARE(request.method, head ? QByteArray("HEAD") : QByteArray("GET"));
    }

    void mayCarryCredentials_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("allowed");
        // The origin for most rows: HTTPS, the host and the implicit port 443.
        const QString api = QStringLiteral("https://openrouter.ai/api/v1/models");
        const auto row = [&](const char* name, const char* target, const QString& origin,
                             bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(target) << origin << allowed;
        };
        row("same host, another path", "https://openrouter.ai/api/v1/key", api, true);
        // Port 443 written out is the same origin as the implicit HTTPS port.
        row("the default port written out", "https://openrouter.ai:443/api/v1/key", api, true);
        // Host names are compared without regard to case.
        row("the host in capitals", "https://OpenRouter.AI/api/v1/key", api, true);
        row("another host", "https://example.org/api/v1/key", api, false);
        row("a subdomain", "https://api.openrouter.ai/api/v1/key", api, false);
        row("a look-alike host", "https://openrouter.ai.example.org/api/v1/key", api, false);
        // A trailing dot makes the host differ from the origin's and is refused.
        row("the host with a final dot", "https://openrouter.ai./api/v1/key", api, false);
        row("another port", "https://openrouter.ai:8443/api/v1/key", api, false);
        row("down to http", "http://openrouter.ai/api/v1/key", api, false);
        row("a catalogue mirror, for the built-in API", "https://some.mirror/api/v1/key", api,
            false);
        row("plain http to a remote host", "http://mirror.example.org/key",
            QStringLiteral("http://mirror.example.org/models"), false);
        // Plain HTTP is allowed only to a loopback address with the same host and port as the
        // origin.
        row("plain http to loopback", "http://127.0.0.1:8080/key",
            QStringLiteral("http://127.0.0.1:8080/models"), true);
        row("plain http to IPv6 loopback", "http://[::1]:8080/key",
            QStringLiteral("http://[::1]:8080/models"), true);
        row("loopback, another port", "http://127.0.0.1:8081/key",
            QStringLiteral("http://127.0.0.1:8080/models"), false);
        // Loopback is recognised only by address; the name localhost is refused even with a
        // matching origin.
        row("loopback by name", "http://localhost:8080/key",
            QStringLiteral("http://localhost:8080/models"), false);
        // Different host names are different origins, even when both mean this machine.
        row("loopback under another name", "http://localhost:8080/key",
            QStringLiteral("http://127.0.0.1:8080/models"), false);
        row("a local file", "file:///tmp/key", QStringLiteral("file:///tmp/models"), false);
        // An empty address never carries a key.
        row("no address", "", api, false);
    }

    // The one rule for where an API key may go: the API's own origin, over HTTPS, or over
    // plain HTTP only to a loopback address.
    void mayCarryCredentials() {
        QFETCH(QString, target);
        QFETCH(QString, origin);
        QFETCH(bool, allowed);
        QCOMPARE(platform::mayCarryCredentials(QUrl(target), QUrl(origin)), allowed);
    }

    void credentialsOnRedirect_data() {
        QTest::addColumn<QByteArray>("location"); // <port>: this server's; <other>: another's
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin") << QByteArray("/target") << true;
        QTest::newRow("same origin, whole address")
            << QByteArray("http://127.0.0.1:<port>/target") << true;
        QTest::newRow("another port") << QByteArray("http://127.0.0.1:<other>/target") << false;
        QTest::newRow("another host name") << QByteArray("http://localhost:<port>/target") << false;
    }

    // A request with a key follows a redirect only within its origin; a redirect elsewhere
    // is the answer, and the other server never hears of the request, key or not.
    void credentialsOnRedirect() {
        QFETCH(QByteArray, location);
        QFETCH(bool, followed);
        LoopbackServer server;
        LoopbackServer other;
        LoopbackServer::Response moved = LoopbackServer::statusAnswer(302, "moved");
        moved.headers.emplaceBack("Location",
                                  location.replace("<port>", QByteArray::number(server.port()))
                                      .replace("<other>", QByteArray::number(other.port())));
        server.setResponse("/doc", moved);
        server.setResponse("/target", 200, "here");
        other.setResponse("/target", 200, "elsewhere");
        HttpOptions options;
        // The Authorization header is what makes this a request with a key, subject to the origin
        // rule on redirect.
        options.headers.emplaceBack("Authorization", "Bearer sk-test");
        const HttpResult r = fetch(server.url("/doc"), options);
        QVERIFY2(!r.failed(), qPrintable(r.transportError));
        QCOMPARE(r.status, followed ? 200 : 302);
        QCOMPARE(r.body, followed ? QByteArray("here") : QByteArray("moved"));
        // In every row the other server gets nothing: a cross-origin 302 is returned, not
        // followed.
        QCOMPARE(other.requests().size(), 0);
        for (const LoopbackServer::Request& request : server.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test"));
        // Two requests when followed (/doc and /target), one when the 302 is the answer.
        QCOMPARE(server.requests().size(), followed ? 2 : 1);
    }

    void credentialsRefusedBeforeSending_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("why");
        // A documentation address, never routed; the client's proxy is the loopback server,
        // so a request that left would reach it all the same, key included.
        QTest::newRow("plain http to a remote host")
            << QStringLiteral("http://192.0.2.1/doc") << QByteArray("Bearer sk-test")
            << QStringLiteral("HTTPS only");
        // A CR LF in the value would start a new header line, so the request fails with a message
        // naming the line break.
        QTest::newRow("a line break in the value")
            << QStringLiteral("http://127.0.0.1/doc") << QByteArray("Bearer a\r\nX-Evil: 1")
            << QStringLiteral("line break");
    }

    // Headers that may not go where they are sent fail the request before anything leaves.
    void credentialsRefusedBeforeSending() {
        QFETCH(QString, url);
        QFETCH(QByteArray, value);
        QFETCH(QString, why);
        LoopbackServer server;
        QNetworkAccessManager manager;
        // The loopback server is the proxy, so any request that left the client would be recorded
        // by it.
        manager.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
        HttpClient http(&manager);
        HttpOptions options;
        // The client's time-out is under the 10 s wait, so even a request that hung would produce
        // a result to check.
        options.timeout = std::chrono::milliseconds(5000);
        options.headers.emplaceBack("Authorization", value);
        std::optional<HttpResult> r;
        http.send(QUrl(url), options, this, [&](const HttpResult& result) { r = result; });
        QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
        QVERIFY(r->failed());
        // why is a fragment the error text must contain, e.g. "HTTPS only" for the remote
        // plain-HTTP row.
        QVERIFY2(r->transportError.contains(why), qPrintable(r->transportError));
        QCOMPARE(server.requests().size(), 0);
    }

    // The proxy of the test above does reach the server: without it the test would prove
    // nothing.
    void loopbackProxyReachesTheServer() {
        LoopbackServer server;
        QNetworkAccessManager manager;
        manager.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
        HttpClient http(&manager);
        std::optional<HttpResult> r;
        // No Authorization header here, so nothing is refused and the request reaches the proxy.
        http.send(QUrl(QStringLiteral("http://192.0.2.1/doc")), {}, this,
                  [&](const HttpResult& result) { r = result; });
        QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), 10000);
        QCOMPARE(server.requests().size(), 1);
    }

    // A server that redirects to itself gets a bounded number of tries; its last redirect is
    // then the answer.
    void endlessRedirectsEndInAnAnswer() {
        LoopbackServer server;
        LoopbackServer::Response loop = LoopbackServer::statusAnswer(302, "again");
        loop.headers.emplaceBack("Location", "/loop");
        server.setResponse("/loop", loop);
        const HttpResult r = fetch(server.url("/loop"));
        QVERIFY2(!r.failed(), qPrintable(r.transportError));
        QCOMPARE(r.status, 302);
        QCOMPARE(r.body, QByteArray("again"));
        // 11 requests: the first and ten followed redirects, after which the eleventh 302 is
        // returned with its body.
        QCOMPARE(server.requestCount("/loop"), 11);
    }

    void requestIsPlain() {
        LoopbackServer server;
        server.setResponse("/doc", 200, "{}");
        // A plain GET with default options; its result is not needed, only the request the server
        // records.
        fetch(server.url("/doc"));
        HttpOptions head;
        head.head = true;
        const HttpResult r = fetch(server.url("/doc"), head);
        QCOMPARE(r.status, 200);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
        QCOMPARE(server.requests().at(1).method, QByteArray("HEAD"));
        // Default options add no Authorization header.
        QVERIFY(!server.requests().at(0).headers.contains("authorization"));
    }

    void transportFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused") << "refused";
        QTest::newRow("dropped") << "dropped";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("error page cut short") << "truncated 404";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("stalls mid-body") << "stall";
        QTest::newRow("too large") << "large";
    }

    void transportFailures() {
        QFETCH(QString, kind);
        LoopbackServer server;
        LoopbackServer::Response response;
        // A 4096-byte body by default, so cutting at 100 bytes leaves a partial reply.
        response.body = QByteArray(4096, 'x');
        HttpOptions options;
        // 300 ms, well under the 3000 ms delay of the time-out row and the 10 s wait in fetch.
        options.timeout = std::chrono::milliseconds(300);
        QUrl url = server.url("/doc");
        if (kind == QLatin1String("refused")) {
            // Port 0 picks a free port; closing the listener leaves nothing there, so the
            // connection is refused.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            url.setPort(closed.serverPort());
            closed.close();
        } else if (kind == QLatin1String("dropped")) {
            response.drop = true;
        } else if (kind == QLatin1String("truncated")) {
            response.truncateAt = 100;
        } else if (kind == QLatin1String("truncated 404")) {
            response.status = 404;
            // An error status does not turn a cut-short reply into an answer: it must still fail.
            response.truncateAt = 100;
        } else if (kind == QLatin1String("timeout")) {
            response.delayMs = 3000;
        } else if (kind == QLatin1String("stall")) {
            response.stallMidBody = true;
        } else if (kind == QLatin1String("large")) {
            // A 3 MiB body against a 1 MiB limit.
            response.body = QByteArray(3 * 1024 * 1024, 'x');
            options.maxBodyBytes = 1024 * 1024;
        }
        server.setResponse("/doc", response);
        const HttpResult r = fetch(url, options);
        QVERIFY(r.failed());
        QVERIFY(!r.ok());
        QVERIFY(!r.transportError.isEmpty());
        // A failed request keeps no body, even when part of one arrived.
        QVERIFY(r.body.isEmpty());
    }

    void timeoutSaysSo() {
        LoopbackServer server;
        LoopbackServer::Response response;
        response.delayMs = 3000;
        server.setResponse("/slow", response);
        HttpOptions options;
        // 200 ms against a 3000 ms delay, so the reply cannot come in time.
        options.timeout = std::chrono::milliseconds(200);
        const HttpResult r = fetch(server.url("/slow"), options);
        QVERIFY2(r.transportError.contains(QLatin1String("timed out")),
                 qPrintable(r.transportError));
    }

    // Local files work as addresses (for --catalogue-url file://...), and a missing file fails.
    void localFiles() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("doc.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"data\":[]}");
        file.close();
        // A file URL gives an ok result with isHttp false and the file's bytes as body.
        const HttpResult r = fetch(QUrl::fromLocalFile(file.fileName()));
        QVERIFY(r.ok());
        QVERIFY(!r.isHttp);
        QCOMPARE(r.body, QByteArray("{\"data\":[]}"));
        QVERIFY(fetch(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.json")))).failed());
    }

    // A receiver that is gone never hears back.
    void destroyedContextIsNotCalled() {
        LoopbackServer server;
        LoopbackServer::Response response;
        // The 100 ms delay keeps the reply pending when context is deleted.
        response.delayMs = 100;
        server.setResponse("/doc", response);
        bool called = false;
        // Allocated on the heap so it can be deleted while the request is still pending.
        auto* context = new QObject;
        m_http.send(server.url("/doc"), {}, context, [&](const HttpResult&) { called = true; });
        delete context;
        // 400 ms outlasts the 100 ms delay, so a callback that was still going to run would have
        // run by now.
        QTest::qWait(400);
        QVERIFY(!called);
    }
};

PRICELARK_TEST_MAIN(TestHttp)
#include "tst_http.moc"
