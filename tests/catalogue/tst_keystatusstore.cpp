#include "catalogue/KeyStatusStore.h"
#include "platform/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using State = KeyStatusStore::State;

namespace {

const QByteArray route = "/api/v1/key";

QByteArray keyDocument(const QByteArray& data) {
    return R"({"data": {)" + data + "}}";
}

} // namespace

class TestKeyStatusStore : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<KeyStatusStore> m_store;
    const QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    State settled() {
        [&] { QTRY_VERIFY(m_store->state() != State::Loading); }();
        return m_store->state();
    }

private slots:
    void init() {
        m_server = std::make_unique<LoopbackServer>();
        m_store = std::make_unique<KeyStatusStore>(m_http, m_server->url("/api/v1/models"),
                                                   [this] { return m_now; });
    }

    // Without a key nothing is asked; a key is asked about at once, beside the catalogue,
    // and each refresh asks again.
    void spendOfTheKey() {
        m_server->setResponse(route, 200, testenv::fixture(QStringLiteral("key-info.json")));
        m_store->refresh();
        QCOMPARE(m_store->stateName(), QStringLiteral("noKey"));
        QCOMPARE(m_server->requests().size(), 0);

        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        QCOMPARE(m_store->stateName(), QStringLiteral("loading"));
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_store->usage(), 25.5);
        QCOMPARE(m_store->limit(), QVariant(100.0));
        QCOMPARE(m_store->limitRemaining(), QVariant(74.5));
        QCOMPARE(m_store->limitReset(), QStringLiteral("monthly"));
        QCOMPARE(m_store->usageMonthly(), QVariant(25.5));
        QCOMPARE(m_store->summary(), QStringLiteral("$25.50 spent · $74.50 of $100.00 left"));
        QCOMPARE(m_store->lastFetch(), m_now);
        QCOMPARE(m_server->requests().first().path, route);
        QCOMPARE(m_server->requests().first().headers.value("authorization"),
                 QByteArray("Bearer sk-or-v1-test"));

        m_store->refresh();
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_server->requests().size(), 2);

        m_store->setApiKey(QString());
        QCOMPARE(m_store->state(), State::NoKey);
        QVERIFY(!m_store->hasInfo());
        QVERIFY(m_store->summary().isEmpty());
    }

    void summary_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("limitIsNull");
        QTest::newRow("no limit") << QByteArray(R"("usage": 0.1015, "limit": null)")
                                  << QStringLiteral("$0.10 spent · no limit") << true;
        QTest::newRow("a limit without what is left")
            << QByteArray(R"("usage": 2, "limit": 10, "limit_remaining": null)")
            << QStringLiteral("$2.00 spent · limit $10.00") << false;
        QTest::newRow("a limit used up")
            << QByteArray(R"("usage": 12.5, "limit": 10, "limit_remaining": 0)")
            << QStringLiteral("$12.50 spent · $0.00 of $10.00 left") << false;
    }

    // The footer's line, and a limit that is null (none) rather than zero.
    void summary() {
        QFETCH(QByteArray, data);
        QFETCH(QString, summary);
        QFETCH(bool, limitIsNull);
        m_server->setResponse(route, 200, keyDocument(data));
        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_store->summary(), summary);
        QCOMPARE(m_store->limit().isNull(), limitIsNull);
    }

    void failures_data() {
        QTest::addColumn<LoopbackServer::Response>("response");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << LoopbackServer::statusAnswer(401, R"({"error":{"code":401}})")
                             << QStringLiteral("keyRefused")
                             << QStringLiteral("The API key was refused (HTTP 401).");
        QTest::newRow("500") << LoopbackServer::statusAnswer(500, "oops")
                             << QStringLiteral("failed")
                             << QStringLiteral("The key's spending could not be loaded: HTTP 500.");
        QTest::newRow("garbage") << LoopbackServer::statusAnswer(200, R"({"data": {"usage": 1}})")
                                 << QStringLiteral("failed")
                                 << QStringLiteral(
                                        "The key's spending could not be loaded: The key "
                                        "information is invalid: data.limit: expected a number "
                                        "or null.");
    }

    // A failed refresh says why and keeps the figures it had.
    void failures() {
        QFETCH(LoopbackServer::Response, response);
        QFETCH(QString, state);
        QFETCH(QString, error);
        m_server->queueResponses(
            route,
            {LoopbackServer::statusAnswer(200, testenv::fixture(QStringLiteral("key-info.json"))),
             response});
        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        QCOMPARE(settled(), State::Loaded);
        m_store->refresh();
        settled();
        QCOMPARE(m_store->stateName(), state);
        QCOMPARE(m_store->lastError(), error);
        QCOMPARE(m_store->usage(), 25.5);
        QVERIFY(m_store->hasInfo());
    }

    // A refresh started while another is in flight replaces it: the older answer, however
    // late, is never shown.
    void latestRefreshWins() {
        LoopbackServer::Response slow =
            LoopbackServer::statusAnswer(200, keyDocument(R"("usage": 1, "limit": null)"));
        slow.delayMs = 300;
        m_server->queueResponses(
            route,
            {slow, LoopbackServer::statusAnswer(200, keyDocument(R"("usage": 2, "limit": null)"))});
        QSignalSpy received(m_server.get(), &LoopbackServer::requestReceived);
        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        QTRY_COMPARE(received.count(), 1);
        m_store->refresh();
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_store->usage(), 2.0);
        QTest::qWait(600);
        QCOMPARE(m_store->usage(), 2.0);
    }
};

PRICELARK_TEST_MAIN(TestKeyStatusStore)
#include "tst_keystatusstore.moc"
