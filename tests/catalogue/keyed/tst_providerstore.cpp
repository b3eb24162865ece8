/*
 * Checks ProviderStore, which keeps a ModelProviders entry per model id and loads that model's
 * provider offers from the endpoints route next to the catalogue. load() moves an entry through
 * loading to loaded, failed, keyRefused or noKey, and emits changed on each move. Offers reach the
 * views through offerMaps in cheapest-first order. A success is reused until the refresh interval
 * has passed, while a failure is retried on the next load. cancel and cancelAll return entries to
 * Idle and ignore late answers. Key changes reload open entries. A catalogue address that is
 * neither HTTPS nor loopback, or an id endpointsUrl refuses, fails without any request.
 */
#include "catalogue/keyed/ProviderStore.h"
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using State = ModelProviders::State;

namespace {

const QString modelId = QStringLiteral("meta-llama/llama-3.3-70b-instruct");
// This is what endpointsUrl gives for modelId under the loopback catalogue "/api/v1/models".
const QByteArray route = "/api/v1/models/meta-llama/llama-3.3-70b-instruct/endpoints";
const QString key = QStringLiteral("sk-or-v1-test-key");

// The smallest document that decodes: one named provider with both prices and no optional keys.
QByteArray oneProvider(const char* name) {
    return QByteArray(R"({"data": {"endpoints": [{"provider_name": ")") + name +
           R"(", "pricing": {"prompt": "0.000001", "completion": "0.000002"}}]}})";
}

// Reads the "provider" value from each map in offerMaps, keeping the order in which the views
// would list them.
QStringList providerNames(const ModelProviders& providers) {
    QStringList names;
    for (const QVariant& offer : providers.offerMaps())
        names.append(offer.toMap().value(QStringLiteral("provider")).toString());
    return names;
}

} // namespace

class TestProviderStore : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<ProviderStore> m_store;
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    // providers() is dereferenced without a check, and each call must give the same entry, since
    // spies and references hold onto it across loads.
    ModelProviders& entry() { return *m_store->providers(modelId); }

    // Starts a load and waits for the entry to leave Loading; the void lambda is needed because
    // the QTRY macro returns on failure.
    State loaded() {
        m_store->load(modelId);
        [&] { QTRY_VERIFY(entry().state() != State::Loading); }();
        return entry().state();
    }

private slots:
    void init() {
        m_server = std::make_unique<LoopbackServer>();
        m_store = std::make_unique<ProviderStore>(m_http, m_server->url("/api/v1/models"),
                                                  [this] { return m_now; });
        // Each test starts with a key; followsTheKey clears it first to test the keyless path.
        m_store->setApiKey(key);
    }

    // Loading, then each provider cheapest first, from a request that carries the key.
    void providersCheapestFirst() {
        m_server->setResponse(route, 200, testenv::fixture(QStringLiteral("endpoints-llama.json")));
        // Attached before load, so it counts the move to loading and the move to loaded: two
        // changes.
        QSignalSpy changes(&entry(), &ModelProviders::changed);
        m_store->load(modelId);
        QCOMPARE(entry().stateName(), QStringLiteral("loading"));
        QCOMPARE(entry().message(), QStringLiteral("Loading providers…"));
        QTRY_COMPARE(entry().state(), State::Loaded);
        QCOMPARE(entry().stateName(), QStringLiteral("loaded"));
        QCOMPARE(providerNames(entry()),
                 QStringList({QStringLiteral("Lambda"), QStringLiteral("Novita"),
                              QStringLiteral("DeepInfra"), QStringLiteral("Groq"),
                              QStringLiteral("Together")}));
        const QVariantMap lambda = entry().offerMaps().first().toMap();
        // The map carries the prices after the decoder's conversion, the same amounts the wire
        // test reads from this fixture.
        QCOMPARE(lambda.value(QStringLiteral("inputPrice")).toDouble(), 0.12);
        QCOMPARE(lambda.value(QStringLiteral("outputPrice")).toDouble(), 0.3);
        QCOMPARE(lambda.value(QStringLiteral("quantization")).toString(), QStringLiteral("bf16"));
        // A missing latency reaches the view as a null value, so QML can tell it apart from 0 ms.
        QVERIFY(lambda.value(QStringLiteral("latencyMs")).isNull());
        QVERIFY(entry().message().isEmpty());
        QCOMPARE(entry().fetchedAt(), m_now);
        QCOMPARE(changes.count(), 2);

        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().path, route);
        QCOMPARE(m_server->requests().first().headers.value("authorization"),
                 "Bearer " + key.toUtf8());
    }

    void failures_data() {
        QTest::addColumn<LoopbackServer::Response>("response");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << LoopbackServer::statusAnswer(401, R"({"error":{"code":401}})")
                             << QStringLiteral("keyRefused")
                             << QStringLiteral("The API key was refused (HTTP 401).");
        // 401 and 403 both count as a refused key; other error statuses such as 404 are ordinary
        // failures.
        QTest::newRow("403") << LoopbackServer::statusAnswer(403, R"({"error":{"code":403}})")
                             << QStringLiteral("keyRefused")
                             << QStringLiteral("The API key was refused (HTTP 403).");
        QTest::newRow("404") << LoopbackServer::statusAnswer(404, R"({"error":{"code":404}})")
                             << QStringLiteral("failed")
                             << QStringLiteral("Providers could not be loaded: HTTP 404.");
        QTest::newRow("a 200 that is not the document")
            << LoopbackServer::statusAnswer(200, R"({"data": {"endpoints": {}}})")
            << QStringLiteral("failed")
            << QStringLiteral("Providers could not be loaded: The provider list is invalid: "
                              "data.endpoints: expected an array.");
        LoopbackServer::Response dropped;
        dropped.drop = true;
        // Only the prefix is fixed, because the network error text that follows comes from the
        // platform.
        QTest::newRow("no answer") << dropped << QStringLiteral("failed")
                                   << QStringLiteral("Providers could not be loaded: ");
    }

    // A refused key and every other failure each give one line; the view shows no rows.
    void failures() {
        QFETCH(LoopbackServer::Response, response);
        QFETCH(QString, state);
        QFETCH(QString, message);
        m_server->setResponse(route, response);
        // The returned state is ignored; the row's expected state is compared by name.
        loaded();
        QCOMPARE(entry().stateName(), state);
        QVERIFY2(entry().message().startsWith(message), qPrintable(entry().message()));
        // When no earlier load succeeded, a failure leaves no rows on show.
        QVERIFY(entry().offerMaps().isEmpty());
    }

    // One request per model per refresh interval; a failure is tried again at the next
    // opening, and leaves the offers of the last success on show.
    void loadedOncePerInterval() {
        m_store->setRefreshInterval(std::chrono::minutes(15));
        m_server->queueResponses(route, {LoopbackServer::statusAnswer(200, oneProvider("First")),
                                         LoopbackServer::statusAnswer(503, "busy"),
                                         LoopbackServer::statusAnswer(200, oneProvider("Third"))});
        // First request at the start time, answered with "First".
        QCOMPARE(loaded(), State::Loaded);
        m_now = m_now.addSecs(14 * 60);
        // 14 minutes later is still inside the 15-minute interval, so the entry is served from
        // memory and the server still has one request.
        QCOMPARE(loaded(), State::Loaded);
        QCOMPARE(m_server->requestCount(route), 1);

        m_now = m_now.addSecs(60);
        // 14 + 1 = 15 minutes, exactly the interval, so a new request goes out; its 503 fails the
        // entry while the "First" offers stay on show.
        QCOMPARE(loaded(), State::Failed);
        QCOMPARE(providerNames(entry()), QStringList{QStringLiteral("First")});
        // The clock has not moved, yet a failed entry asks again on the very next load and gets
        // "Third".
        QCOMPARE(loaded(), State::Loaded);
        QCOMPARE(providerNames(entry()), QStringList{QStringLiteral("Third")});
        QCOMPARE(m_server->requestCount(route), 3);
    }

    // A slow answer to a request dropped when the popover closes is never shown.
    void slowAnswerCancelled() {
        LoopbackServer::Response slow = LoopbackServer::statusAnswer(200, oneProvider("Late"));
        // A 300 ms delay keeps the answer away until after cancelAll.
        slow.delayMs = 300;
        m_server->setResponse(route, slow);
        QSignalSpy received(m_server.get(), &LoopbackServer::requestReceived);
        m_store->load(modelId);
        QTRY_COMPARE(received.count(), 1);
        // Attached after load, so it counts only what cancelAll does: one change, to Idle.
        QSignalSpy changes(&entry(), &ModelProviders::changed);
        m_store->cancelAll();
        QCOMPARE(entry().state(), State::Idle);
        // 600 ms covers the 300 ms delay, so the cancelled answer has arrived and been ignored.
        QTest::qWait(600);
        QCOMPARE(entry().state(), State::Idle);
        QVERIFY(entry().offerMaps().isEmpty());
        QCOMPARE(changes.count(), 1);

        // The next opening asks again.
        m_server->setResponse(route, 200, oneProvider("Again"));
        QCOMPARE(loaded(), State::Loaded);
        QCOMPARE(providerNames(entry()), QStringList{QStringLiteral("Again")});
    }

    // Without a key nothing is asked; a key given while the row is open loads it, a new key
    // drops what the old one loaded, and a removed key says so again.
    void followsTheKey() {
        m_server->setResponse(route, 200, oneProvider("Keyed"));
        // The key is cleared before the spy is attached, so this change is not counted.
        m_store->setApiKey(QString());
        QSignalSpy hasKey(m_store.get(), &ProviderStore::hasKeyChanged);
        m_store->load(modelId);
        QCOMPARE(entry().stateName(), QStringLiteral("noKey"));
        QCOMPARE(entry().message(),
                 QStringLiteral("Add an OpenRouter API key in Preferences to compare providers."));
        // A load without a key reports noKey and sends nothing.
        QCOMPARE(m_server->requests().size(), 0);

        m_store->setApiKey(key);
        // Giving a key while the entry is in noKey loads it without another load call.
        QTRY_COMPARE(entry().state(), State::Loaded);
        m_store->setApiKey(QStringLiteral("sk-or-v1-other"));
        // A different key drops the old key's offers at once, before its own answer arrives.
        QVERIFY(entry().offerMaps().isEmpty());
        QTRY_COMPARE(entry().state(), State::Loaded);
        // The reload uses the new key, not the one that loaded the earlier offers.
        QCOMPARE(m_server->requests().last().headers.value("authorization"),
                 QByteArray("Bearer sk-or-v1-other"));
        m_store->setApiKey(QString());
        QCOMPARE(entry().state(), State::NoKey);
        QVERIFY(entry().offerMaps().isEmpty());
        // Only changes of whether there is a key are signalled: giving the key and removing it.
        // Swapping one key for another emits nothing, so the count is 2.
        QCOMPARE(hasKey.count(), 2);

        // A model whose row was closed is not loaded behind the user's back.
        m_store->cancel(modelId);
        m_store->setApiKey(key);
        QCOMPARE(entry().state(), State::Idle);
        // Still the two requests made with the two keys; a cancelled entry stays Idle when a key
        // arrives.
        QCOMPARE(m_server->requests().size(), 2);
    }

    // The key goes nowhere but the API's own host over HTTPS (or a loopback server),
    // and an id that would leave the route is not looked up.
    void keyStaysHome_data() {
        // An empty api means the loopback server's catalogue, so the id row tests only the id
        // check.
        QTest::addColumn<QString>("api"); // empty: the loopback server's
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain http to a remote host")
            << QStringLiteral("http://192.0.2.1/api/v1/models") << modelId
            << QStringLiteral("Providers could not be loaded: the API key is sent only over HTTPS "
                              "to the API's own host.");
        QTest::newRow("a local file")
            << QStringLiteral("file:///tmp/models.json") << modelId
            << QStringLiteral("Providers could not be loaded: the API key is sent only over HTTPS "
                              "to the API's own host.");
        QTest::newRow("an id with a parent segment")
            << QString() << QStringLiteral("a/..")
            << QStringLiteral("Providers could not be loaded: the model's id cannot be looked "
                              "up.");
    }

    void keyStaysHome() {
        QFETCH(QString, api);
        QFETCH(QString, id);
        QFETCH(QString, message);
        ProviderStore store(m_http, api.isEmpty() ? m_server->url("/api/v1/models") : QUrl(api));
        store.setApiKey(key);
        ModelProviders& providers = *store.providers(id);
        store.load(id);
        // The refusal still shows as a Failed entry after the event loop turns, not as an error
        // from load().
        QTRY_COMPARE(providers.state(), State::Failed);
        QCOMPARE(providers.message(), message);
        // Nothing reached the loopback server; for the id row this shows the id is refused before
        // any request is made.
        QCOMPARE(m_server->requests().size(), 0);
    }
};

PRICELARK_TEST_MAIN(TestProviderStore)
#include "tst_providerstore.moc"
