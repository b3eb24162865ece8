/*
 * Exercises ConfigStore against a loopback HTTP server and an INI settings file in a temporary
 * directory. The clock is pinned to fixedNow, so fetch times can be compared exactly. Each test
 * starts from emptied settings and sets the server's answer for /config.json. It then builds a
 * store, runs refresh and waits for its completion callback. Finally it checks the decoded config,
 * lastFetch, lastError and what was written under cachedKey and lastFetchKey. A second store built
 * over the same settings acts as a later process start that reads only the cache.
 */
#include "config/ConfigStore.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returned by the clock handed to makeStore, so lastFetch and the stored lastFetchKey can be
// compared for equality rather than within a time window.
const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1'765'500'000, Qt::UTC);

// Encodes the built-in document with version 7 and only its first two curated models: a valid body
// that tests tell apart from the built-in one by its version.
QByteArray otherConfig() {
    RemoteConfig c = RemoteConfig::builtIn();
    c.version = 7;
    c.curatedModels.resize(2);
    return encodeRemoteConfig(c);
}

} // namespace

class TestConfigStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    LoopbackServer m_server;
    std::unique_ptr<QSettings> m_settings;

    // Each store gets the shared settings and HTTP client, the server's /config.json URL and the
    // fixed clock; the first-launch test builds its own store without a clock.
    std::unique_ptr<ConfigStore> makeStore() {
        return std::make_unique<ConfigStore>(*m_settings, m_http, m_server.url("/config.json"),
                                             [] { return fixedNow; });
    }

    // refresh takes a callback run when the attempt ends, whether it succeeded or failed;
    // QTRY_VERIFY spins the event loop until it has run, failing the test after its timeout.
    static void refreshAndWait(ConfigStore& store) {
        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
    }

private slots:
    void init() {
        // Runs before every test; clear drops whatever an earlier test left in the file, so each
        // test starts as a first launch.
        m_settings = platform::settingsAt(m_dir.filePath(QStringLiteral("settings.ini")));
        m_settings->clear();
    }

    void firstLaunchWithoutNetwork() {
        // Binds a free local port and closes it again, so the URL points at a port nothing listens
        // on and the refresh fails at connection time.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        QUrl url = m_server.url("/config.json");
        url.setPort(closed.serverPort());
        closed.close();
        ConfigStore store(*m_settings, m_http, url);
        // With an empty cache and before any fetch, the store already serves the built-in
        // document.
        QCOMPARE(store.config(), RemoteConfig::builtIn());
        refreshAndWait(store);
        QCOMPARE(store.config(), RemoteConfig::builtIn());
        QVERIFY(!store.lastFetch().isValid());
        QVERIFY(store.lastError());
        QVERIFY(!store.lastError()->isEmpty());
        // A failed first fetch writes nothing to the cache.
        QVERIFY(!m_settings->contains(ConfigStore::cachedKey));
    }

    void successCachesTheBytesAsReceived() {
        // The leading spaces and trailing newline show that the cache holds the raw response
        // bytes, not a re-encoding of the decoded config.
        const QByteArray body = "  " + otherConfig() + "\n";
        m_server.setResponse("/config.json", 200, body);
        auto store = makeStore();
        QSignalSpy changed(store.get(), &ConfigStore::configChanged);
        refreshAndWait(*store);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store->config().version, 7);
        QCOMPARE(store->lastFetch(), fixedNow);
        QVERIFY(!store->lastError());
        QCOMPARE(m_settings->value(ConfigStore::cachedKey).toByteArray(), body);
        QCOMPARE(m_settings->value(ConfigStore::lastFetchKey).toDateTime(), fixedNow);

        // A later process starts from the cache, with the time of that fetch.
        m_settings->sync();
        // After sync, this store is built without a refresh, so its version 7 and fetch time can
        // only come from the settings.
        auto restarted = makeStore();
        QCOMPARE(restarted->config().version, 7);
        QCOMPARE(restarted->lastFetch(), fixedNow);
        QVERIFY(!restarted->lastError());
    }

    // Each failure is followed by a 200 with a valid document, which is taken.
    void failuresKeepEverything_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Only a 200 brings a new document: any other answer is refused with its status, even
        // with a valid document as its body, whatever Qt makes of that status.
        for (const int status : {301, 400, 401, 404, 407, 418, 429, 500, 503})
            QTest::newRow(qPrintable(QStringLiteral("%1 with a valid body").arg(status)))
                << status << otherConfig() << QStringLiteral("config http %1").arg(status);
        // A 200 whose body fails decoding, because the renamed key leaves curated_models missing.
        QTest::newRow("no curated_models")
            << 200 << otherConfig().replace("\"curated_models\"", "\"curated\"")
            << "The configuration is invalid: curated_models: expected an array.";
        // An empty expected error only requires that some error is set; its wording is not
        // checked.
        QTest::newRow("HTML page") << 200 << QByteArray("<html>oops</html>") << QString();
        // The document itself is valid; only the padding pushes the body past the size limit.
        QTest::newRow("valid but over 1 MiB")
            << 200 << otherConfig() + QByteArray(2 * 1024 * 1024, ' ')
            << "The response is larger than 1 MiB.";
    }

    void failuresKeepEverything() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // A first successful fetch of the built-in document sets the config, lastFetch and cached
        // bytes that every failing answer below must leave in place.
        m_server.setResponse("/config.json", 200, encodeRemoteConfig(RemoteConfig::builtIn()));
        auto store = makeStore();
        refreshAndWait(*store);
        const QByteArray cached = m_settings->value(ConfigStore::cachedKey).toByteArray();

        m_server.setResponse("/config.json", status, body);
        QSignalSpy changed(store.get(), &ConfigStore::configChanged);
        refreshAndWait(*store);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store->config(), RemoteConfig::builtIn());
        // lastFetch keeps the time of the last success; a refused answer does not move it.
        QCOMPARE(store->lastFetch(), fixedNow);
        QVERIFY(store->lastError());
        if (!error.isEmpty())
            QCOMPARE(*store->lastError(), error);
        QCOMPARE(m_settings->value(ConfigStore::cachedKey).toByteArray(), cached);

        // The next good answer clears the error.
        m_server.setResponse("/config.json", 200, otherConfig());
        refreshAndWait(*store);
        QVERIFY(!store->lastError());
        QCOMPARE(store->config().version, 7);
    }

    void unusableCacheFallsBackSilently_data() {
        QTest::addColumn<QVariant>("cached");
        // Decoding rejects this JSON layout, the next row is not bytes at all and the last is not
        // JSON: each is ignored at construction without setting lastError.
        QTest::newRow("older layout") << QVariant(QByteArray(R"({"version":1,"models":[]})"));
        QTest::newRow("not bytes") << QVariant(42);
        QTest::newRow("garbage") << QVariant(QByteArray("\x01\x02"));
    }

    void unusableCacheFallsBackSilently() {
        QFETCH(QVariant, cached);
        m_settings->setValue(ConfigStore::cachedKey, cached);
        // A fetch time that does not convert is not taken either, so lastFetch stays invalid.
        m_settings->setValue(ConfigStore::lastFetchKey, QStringLiteral("yesterday"));
        auto store = makeStore();
        QCOMPARE(store->config(), RemoteConfig::builtIn());
        QVERIFY(!store->lastError());
        QVERIFY(!store->lastFetch().isValid());
        // The unusable cache stays in the settings as it was; it is neither removed nor
        // overwritten.
        QCOMPARE(m_settings->value(ConfigStore::cachedKey), cached);
    }

    void readOnlyStoreWritesNothing() {
        m_server.setResponse("/config.json", 200, otherConfig());
        // ReadOnly still takes the fetched document but writes neither the cache nor the fetch
        // time, so the settings stay without any key.
        ConfigStore store(
            *m_settings, m_http, m_server.url("/config.json"), [] { return fixedNow; },
            ConfigStore::Persistence::ReadOnly);
        refreshAndWait(store);
        QCOMPARE(store.config().version, 7);
        QVERIFY(m_settings->allKeys().isEmpty());
    }

    // start sends one GET; the 100 ms wait after the config arrives leaves time for any second
    // request to show up in the server's count.
    void startFetchesOnce() {
        m_server.setResponse("/config.json", 200, otherConfig());
        auto store = makeStore();
        const int before = m_server.requestCount("/config.json");
        store->start();
        QTRY_COMPARE(store->config().version, 7);
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount("/config.json"), before + 1);
        QCOMPARE(m_server.requests().last().method, QByteArray("GET"));
    }
};

PRICELARK_TEST_MAIN(TestConfigStore)
#include "tst_configstore.moc"
