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
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }

    // An HTTP error status is an answer with a body, not a transport failure.
    void statusCodesAreAnswers() {
        QFETCH(int, status);
        QFETCH(bool, ok);
        LoopbackServer server;
        server.setResponse("/doc", status, R"({"error":{"code":1}})");
        const HttpResult r = fetch(server.url("/doc"));
        QVERIFY2(!r.failed(), qPrintable(r.transportError));
        QVERIFY(r.isHttp);
        QCOMPARE(r.status, status);
        QCOMPARE(r.ok(), ok);
        QCOMPARE(r.body, QByteArray(R"({"error":{"code":1}})"));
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
