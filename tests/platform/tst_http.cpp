#include "platform/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using platform::HttpClient;
using platform::HttpOptions;
using platform::HttpResult;

class TestHttp : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    HttpClient m_http{&m_manager};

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
        const QByteArray body = R"({"error":{"code":1}})";
        const auto answer = [&](int status) { return LoopbackServer::statusAnswer(status, body); };
        LoopbackServer::Response unchallenged401 = answer(401);
        unchallenged401.headers.clear();
        LoopbackServer::Response unchallenged407 = answer(407);
        unchallenged407.headers.clear();
        QTest::newRow("200") << answer(200) << true;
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
        QTest::newRow("303 relative") << 303 << QByteArray("target") << false << true;
        QTest::newRow("307") << 307 << QByteArray("/target") << false << true;
        QTest::newRow("308 of a HEAD request") << 308 << QByteArray("/target") << true << true;
        QTest::newRow("301 to ftp")
            << 301 << QByteArray("ftp://127.0.0.1/target") << false << false;
        QTest::newRow("301 to a mail address")
            << 301 << QByteArray("mailto:someone@example.org") << false << false;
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
        if (!head)
            QCOMPARE(r.body, followed ? QByteArray("here") : QByteArray("moved"));
        QCOMPARE(server.requestCount("/target"), followed ? 1 : 0);
        for (const LoopbackServer::Request& request : server.requests())
            QCOMPARE(request.method, head ? QByteArray("HEAD") : QByteArray("GET"));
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
        QCOMPARE(server.requestCount("/loop"), 11);
    }

    void requestIsPlain() {
        LoopbackServer server;
        server.setResponse("/doc", 200, "{}");
        fetch(server.url("/doc"));
        HttpOptions head;
        head.head = true;
        const HttpResult r = fetch(server.url("/doc"), head);
        QCOMPARE(r.status, 200);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
        QCOMPARE(server.requests().at(1).method, QByteArray("HEAD"));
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
        response.body = QByteArray(4096, 'x');
        HttpOptions options;
        options.timeout = std::chrono::milliseconds(300);
        QUrl url = server.url("/doc");
        if (kind == QLatin1String("refused")) {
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
            response.truncateAt = 100;
        } else if (kind == QLatin1String("timeout")) {
            response.delayMs = 3000;
        } else if (kind == QLatin1String("stall")) {
            response.stallMidBody = true;
        } else if (kind == QLatin1String("large")) {
            response.body = QByteArray(3 * 1024 * 1024, 'x');
            options.maxBodyBytes = 1024 * 1024;
        }
        server.setResponse("/doc", response);
        const HttpResult r = fetch(url, options);
        QVERIFY(r.failed());
        QVERIFY(!r.ok());
        QVERIFY(!r.transportError.isEmpty());
        QVERIFY(r.body.isEmpty());
    }

    void timeoutSaysSo() {
        LoopbackServer server;
        LoopbackServer::Response response;
        response.delayMs = 3000;
        server.setResponse("/slow", response);
        HttpOptions options;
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
        response.delayMs = 100;
        server.setResponse("/doc", response);
        bool called = false;
        auto* context = new QObject;
        m_http.send(server.url("/doc"), {}, context, [&](const HttpResult&) { called = true; });
        delete context;
        QTest::qWait(400);
        QVERIFY(!called);
    }
};

PRICELARK_TEST_MAIN(TestHttp)
#include "tst_http.moc"
