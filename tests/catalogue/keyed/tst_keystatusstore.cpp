/*
 * Checks KeyStatusStore, which asks the key route next to the catalogue for the key's spending and
 * exposes it as properties for the views. Requests go through a platform::HttpClient to a
 * LoopbackServer, and a clock lambda fixes the fetch time. The store moves from noKey through
 * loading to loaded, keyRefused or failed. setApiKey and refresh both start a request, and a newer
 * request replaces one still in flight. A failure keeps the figures it had. The last test sends a
 * distinctive key into failing answers from both this store and ProviderStore and checks that no
 * log entry or shown message contains it.
 */
#include "catalogue/keyed/KeyStatusStore.h"
#include "catalogue/keyed/ProviderStore.h"
#include "platform/core/Http.h"
#include "support/FaultLog.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using State = KeyStatusStore::State;

namespace {

// This is what keyInfoUrl makes of the store's catalogue address "/api/v1/models".
const QByteArray route = "/api/v1/key";
// Distinctive enough that finding it anywhere can only mean the key leaked there.
const QString secretKey = QStringLiteral("sk-or-v1-7d1e5a9c3b0f4e2d8a6c1b9e0f3a5c7d");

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
    // A fixed time lets lastFetch be compared exactly.
    const QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    // QTRY_VERIFY returns from the enclosing function when it fails, which would not compile in a
    // function returning State, so it runs inside a void lambda. It waits for the store to leave
    // Loading, up to the macro's default timeout.
    State settled() {
        [&] { QTRY_VERIFY(m_store->state() != State::Loading); }();
        return m_store->state();
    }

private slots:
    // Runs before each test function, so queued responses, logged requests and the store's key
    // never carry over between tests.
    void init() {
        m_server = std::make_unique<LoopbackServer>();
        // The store gets the catalogue address, not the key route, and derives the key route from
        // it itself.
        m_store = std::make_unique<KeyStatusStore>(m_http, m_server->url("/api/v1/models"),
                                                   [this] { return m_now; });
    }

    // Without a key nothing is asked; a key is asked about at once, beside the catalogue,
    // and each refresh asks again.
    void spendOfTheKey() {
        m_server->setResponse(route, 200, testenv::fixture(QStringLiteral("key-info.json")));
        // Without a key, refresh does nothing: the state stays noKey and the server sees no
        // request.
        m_store->refresh();
        QCOMPARE(m_store->stateName(), QStringLiteral("noKey"));
        QCOMPARE(m_server->requests().size(), 0);

        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        // setApiKey starts the request at once; the state is already loading before the event loop
        // runs.
        QCOMPARE(m_store->stateName(), QStringLiteral("loading"));
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_store->usage(), 25.5);
        QCOMPARE(m_store->limit(), QVariant(100.0));
        QCOMPARE(m_store->limitRemaining(), QVariant(74.5));
        QCOMPARE(m_store->limitReset(), QStringLiteral("monthly"));
        QCOMPARE(m_store->usageMonthly(), QVariant(25.5));
        // Amounts are shown with two decimals: 25.5 becomes "$25.50", with the remaining amount
        // and the limit after the separator.
        QCOMPARE(m_store->summary(), QStringLiteral("$25.50 spent · $74.50 of $100.00 left"));
        QCOMPARE(m_store->lastFetch(), m_now);
        QCOMPARE(m_server->requests().first().path, route);
        QCOMPARE(m_server->requests().first().headers.value("authorization"),
                 QByteArray("Bearer sk-or-v1-test"));

        m_store->refresh();
        QCOMPARE(settled(), State::Loaded);
        // The second refresh is a new request, not an answer served from memory.
        QCOMPARE(m_server->requests().size(), 2);

        // Clearing the key returns to NoKey and drops the figures, and the summary becomes empty.
        m_store->setApiKey(QString());
        QCOMPARE(m_store->state(), State::NoKey);
        QVERIFY(!m_store->hasInfo());
        QVERIFY(m_store->summary().isEmpty());
    }

    void summary_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("limitIsNull");
        // 0.1015 is rounded to two decimals as $0.10, and a null limit reads "no limit".
        QTest::newRow("no limit") << QByteArray(R"("usage": 0.1015, "limit": null)")
                                  << QStringLiteral("$0.10 spent · no limit") << true;
        // With a limit but a null remaining amount, the summary names only the limit.
        QTest::newRow("a limit without what is left")
            << QByteArray(R"("usage": 2, "limit": 10, "limit_remaining": null)")
            << QStringLiteral("$2.00 spent · limit $10.00") << false;
        // Spending above the limit is shown as it is; a remaining amount of 0 is an amount, not
        // null.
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
        // A null limit must reach the property as a null QVariant, not as 0.0.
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
        // A 200 answer without a limit key fails in the decoder, and the decoder's error is nested
        // inside the store's own sentence.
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
        // The first queued answer loads the fixture; the second, from this row, answers the
        // refresh.
        m_server->queueResponses(
            route,
            {LoopbackServer::statusAnswer(200, testenv::fixture(QStringLiteral("key-info.json"))),
             response});
        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        QCOMPARE(settled(), State::Loaded);
        m_store->refresh();
        // The result is not compared here because the expected state differs between rows and is
        // checked by name below.
        settled();
        QCOMPARE(m_store->stateName(), state);
        QCOMPARE(m_store->lastError(), error);
        // Usage is still the fixture's 25.5 from the first load, so a failure does not clear the
        // figures.
        QCOMPARE(m_store->usage(), 25.5);
        QVERIFY(m_store->hasInfo());
    }

    // A refresh started while another is in flight replaces it: the older answer, however
    // late, is never shown.
    void latestRefreshWins() {
        LoopbackServer::Response slow =
            LoopbackServer::statusAnswer(200, keyDocument(R"("usage": 1, "limit": null)"));
        // Held back 300 ms, so the second request is answered before this one.
        slow.delayMs = 300;
        m_server->queueResponses(
            route,
            {slow, LoopbackServer::statusAnswer(200, keyDocument(R"("usage": 2, "limit": null)"))});
        QSignalSpy received(m_server.get(), &LoopbackServer::requestReceived);
        m_store->setApiKey(QStringLiteral("sk-or-v1-test"));
        // Waiting until the first request has reached the server makes sure the refresh replaces a
        // request that is really in flight.
        QTRY_COMPARE(received.count(), 1);
        m_store->refresh();
        QCOMPARE(settled(), State::Loaded);
        QCOMPARE(m_store->usage(), 2.0);
        // 600 ms is longer than the 300 ms delay, so the late answer has arrived by now and must
        // not overwrite usage 2.
        QTest::qWait(600);
        QCOMPARE(m_store->usage(), 2.0);
    }

    void failuresLogNoKey_data() {
        // True rows exercise ProviderStore's endpoints route; false rows exercise this store's key
        // route.
        QTest::addColumn<bool>("providers"); // else the key's spending
        QTest::addColumn<LoopbackServer::Response>("response");
        const QByteArray key = secretKey.toLatin1();
        // The key sits in the body and in the Location header, so following the redirect or
        // logging either one would expose it.
        LoopbackServer::Response redirect = LoopbackServer::statusAnswer(302, key);
        redirect.headers.emplaceBack("Location", QByteArray("http://localhost:1/") + key);
        LoopbackServer::Response dropped;
        dropped.drop = true;
        // The key inside a body: what comes before it, the key, what comes after it.
        const auto around = [&](const char* before, const char* after) {
            return QByteArray(before) + key + QByteArray(after);
        };
        const QList<std::pair<const char*, LoopbackServer::Response>> answers{
            {"refused, the key in the answer",
             LoopbackServer::statusAnswer(401, around("{\"error\": {\"message\": \"", "\"}}"))},
            {"server error, the key in the answer", LoopbackServer::statusAnswer(500, key)},
            {"not JSON, the key in it", LoopbackServer::statusAnswer(200, around("<", ""))},
            {"the key as a name", LoopbackServer::statusAnswer(200, around("{\"", "\": 1}"))},
            {"the key as the data",
             LoopbackServer::statusAnswer(200, around("{\"data\": \"", "\"}"))},
            {"redirect elsewhere, the key in the address", redirect},
            {"connection dropped", dropped},
        };
        // Each of the seven answers runs against both stores, giving fourteen rows.
        for (const bool providers : {true, false}) {
            for (const auto& [name, response] : answers)
                QTest::addRow("%s: %s", providers ? "providers" : "spending", name)
                    << providers << response;
        }
    }

    // Whatever comes back, no log line and nothing the views show holds the key, even with
    // every debug line on.
    void failuresLogNoKey() {
        QFETCH(bool, providers);
        QFETCH(LoopbackServer::Response, response);
        // Turning on every debug category makes debug-level logging part of the check as well.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        FaultLog log;
        const QString modelId = QStringLiteral("openai/gpt-5");
        // Only the route of the store under test gets the answer.
        m_server->setResponse(providers ? "/api/v1/models/openai/gpt-5/endpoints" : route,
                              response);
        QString shown;
        if (providers) {
            ProviderStore store(m_http, m_server->url("/api/v1/models"));
            store.setApiKey(secretKey);
            ModelProviders& entry = *store.providers(modelId);
            store.load(modelId);
            // The entry is taken before load, because the store updates this same object.
            QTRY_VERIFY(entry.state() != ModelProviders::State::Loading);
            QVERIFY(entry.state() != ModelProviders::State::Loaded);
            shown = entry.message();
        } else {
            m_store->setApiKey(secretKey);
            QVERIFY(settled() != State::Loaded);
            shown = m_store->lastError();
        }
        // The filter rules are reset before any assertion, so a failing check cannot leave debug
        // output on for later tests.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!m_server->requests().isEmpty()); // a dropped connection is tried twice
        // The first request did carry the key, so its absence from the messages and logs below is
        // meaningful.
        QCOMPARE(m_server->requests().constFirst().headers.value("authorization"),
                 "Bearer " + secretKey.toLatin1());
        QVERIFY(!shown.isEmpty());
        QVERIFY2(!shown.contains(secretKey), qPrintable(shown));
        // At least one entry is required, so the scan below cannot pass on an empty log.
        QVERIFY(!log.entries().isEmpty());
        for (const FaultLog::Entry& entry : log.entries())
            QVERIFY2(!entry.text.contains(secretKey), qPrintable(entry.text));
    }
};

PRICELARK_TEST_MAIN(TestKeyStatusStore)
#include "tst_keystatusstore.moc"
