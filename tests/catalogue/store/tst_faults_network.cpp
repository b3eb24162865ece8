// What the two stores do when the network or the server misbehaves, end to end through the
// real QNetworkAccessManager against the loopback server: after one good fetch, each fault
// must leave the last good data on show (and the configuration cache untouched), end the
// loading state, say what went wrong in lastError, and write exactly one line to the log.

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/store/ModelStore.h"
#include "config/ConfigStore.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "support/FaultCatalogue.h"
#include "support/FaultLog.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The time-out of the faulty fetch, short for the suite (the good fetch before it keeps the
// stores' own, so a slow machine does not fail it).
constexpr auto testTimeout = 1500ms;
const QByteArray cataloguePath = "/api/v1/models";
const QByteArray configPath = "/config.json";
const QDateTime fixtureNow = QDateTime::fromSecsSinceEpoch(1'786'722'910 + 3600, Qt::UTC);

QList<CuratedModel> builtInCurated() {
    return RemoteConfig::builtIn().curatedModels;
}

// The answer that plays the fault, for the faults that a server plays ("refused" has none:
// the server is gone).
LoopbackServer::Response faultyAnswer(const QString& fault) {
    LoopbackServer::Response r;
    r.body = R"({"data":[{"id":"a/b","name":"A: B"}],"error":null})";
    if (fault == QLatin1String("time-out")) {
        r.delayMs = 60'000;
    } else if (fault == QLatin1String("stall mid-body")) {
        r.stallMidBody = true;
    } else if (fault == QLatin1String("truncated body")) {
        r.truncateAt = r.body.size() / 2;
    } else if (fault == QLatin1String("500 with a JSON body")) {
        r.status = 500;
        r.body = R"({"error":{"code":500,"message":"Internal Server Error"}})";
    } else if (fault == QLatin1String("404 with a JSON body")) {
        r.status = 404;
        r.body = R"({"error":{"code":404,"message":"Not Found"}})";
    } else if (fault == QLatin1String("200 HTML page")) {
        r.contentType = "text/html";
        r.body = "<!DOCTYPE html><html><head><title>Just a moment...</title></head>"
                 "<body>Checking your browser</body></html>";
    } else if (fault == QLatin1String("30 MB body")) {
        r.body = QByteArray(30 * 1024 * 1024, ' ');
        r.body.prepend(R"({"data":[)");
    } else if (fault == QLatin1String("empty 200")) {
        r.body.clear();
    }
    return r;
}

// The table both stores are run through: the fault and the lastError each store must show.
void faultTable() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("catalogueError");
    QTest::addColumn<QString>("configError");
    const QString timedOut = QStringLiteral("^The request timed out after 1.5 s.$");
    const QString invalid = QStringLiteral("The catalogue is invalid: data: expected an array.$");
    const QString notJson =
        QStringLiteral("^The catalogue is not valid JSON at offset \\d+: .+\\.$");
    QTest::newRow("connection refused") << "refused"
                                        << "[Cc]onnection refused"
                                        << "[Cc]onnection refused";
    QTest::newRow("time-out") << "time-out" << timedOut << timedOut;
    QTest::newRow("stall mid-body") << "stall mid-body" << timedOut << timedOut;
    QTest::newRow("truncated body") << "truncated body"
                                    << "closed"
                                    << "closed";
    QTest::newRow("500 with a JSON body")
        << "500 with a JSON body" << QStringLiteral("^HTTP 500: ") + invalid << "^config http 500$";
    QTest::newRow("404 with a JSON body")
        << "404 with a JSON body" << QStringLiteral("^HTTP 404: ") + invalid << "^config http 404$";
    QTest::newRow("200 HTML page") << "200 HTML page" << notJson
                                   << "^The configuration is not valid JSON at offset \\d+: .+\\.$";
    QTest::newRow("30 MB body") << "30 MB body"
                                << "^The response is larger than 16 MiB.$"
                                << "^The response is larger than 1 MiB.$";
    QTest::newRow("empty 200") << "empty 200" << notJson
                               << "^The configuration is not valid JSON at offset 0: .+\\.$";
}

} // namespace

class TestFaultsNetwork : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};

    // Serves `good` once at `path`, then the fault; for "refused", the server is destroyed
    // once the good answer has been fetched (see dropIfRefused).
    static std::unique_ptr<LoopbackServer> serverFor(const QString& fault, const QByteArray& path,
                                                     const QByteArray& good) {
        auto server = std::make_unique<LoopbackServer>();
        LoopbackServer::Response first;
        first.body = good;
        server->queueResponses(path, {first, faultyAnswer(fault)});
        return server;
    }

private slots:
    void modelStoreKeepsTheLastGoodLists_data() { faultTable(); }
    void modelStoreKeepsTheLastGoodLists() {
        QFETCH(QString, fault);
        QFETCH(QString, catalogueError);

        auto server =
            serverFor(fault, cataloguePath, testenv::fixture(QStringLiteral("2026-08-19.json")));
        ModelStore store(m_http, server->url(cataloguePath), builtInCurated,
                         [] { return fixtureNow; });
        int handedOn = 0;
        store.setUpdateSink([&](const CatalogueUpdate&) { ++handedOn; });

        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY2(!store.lastError(), qPrintable(store.lastErrorText()));
        QVERIFY(!store.models().isEmpty());
        QVERIFY(!store.newModels().isEmpty());
        const QList<AIModel> models = store.models();
        const QList<AIModel> newModels = store.newModels();
        const QDateTime lastFetch = store.lastFetch();
        QCOMPARE(handedOn, 1);

        if (fault == QLatin1String("refused"))
            server.reset();
        FaultLog log;
        QSignalSpy modelsChanged(&store, &ModelStore::modelsChanged);
        store.setRequestTimeout(testTimeout);
        done = false;
        store.refresh([&] { done = true; });
        QVERIFY(store.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);

        QVERIFY(!store.isLoading());
        QCOMPARE(store.models(), models);
        QCOMPARE(store.newModels(), newModels);
        QCOMPARE(store.lastFetch(), lastFetch);
        QCOMPARE(modelsChanged.count(), 0);
        QCOMPARE(handedOn, 1);
        QVERIFY(store.lastError());
        QVERIFY2(store.lastErrorText().contains(QRegularExpression(catalogueError)),
                 qPrintable(store.lastErrorText()));
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first(),
                 QStringLiteral("pricelark.catalogue: Fetch error: ") + store.lastErrorText());
    }

    void configStoreKeepsItsDocumentAndCache_data() { faultTable(); }
    void configStoreKeepsItsDocumentAndCache() {
        QFETCH(QString, fault);
        QFETCH(QString, configError);

        QFile valid(testenv::fixturePath(QStringLiteral("config-valid.json")));
        QVERIFY(valid.open(QIODevice::ReadOnly));
        const QByteArray good = valid.readAll();
        auto settings = platform::settingsAt(m_dir.filePath(
            QStringLiteral("%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())
                                             .replace(QLatin1Char(' '), QLatin1Char('-')))));
        auto server = serverFor(fault, configPath, good);
        ConfigStore store(*settings, m_http, server->url(configPath), [] { return fixtureNow; });

        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY2(!store.lastError(), qPrintable(store.lastErrorText()));
        QCOMPARE(store.config(), decodeRemoteConfig(good).value());
        const QDateTime lastFetch = store.lastFetch();
        settings->sync();
        QCOMPARE(settings->value(ConfigStore::cachedKey).toByteArray(), good);

        if (fault == QLatin1String("refused"))
            server.reset();
        FaultLog log;
        QSignalSpy configChanged(&store, &ConfigStore::configChanged);
        store.setRequestTimeout(testTimeout);
        done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);

        QCOMPARE(store.config(), decodeRemoteConfig(good).value());
        QCOMPARE(configChanged.count(), 0);
        QCOMPARE(store.lastFetch(), lastFetch);
        QVERIFY(store.lastError());
        QVERIFY2(store.lastErrorText().contains(QRegularExpression(configError)),
                 qPrintable(store.lastErrorText()));
        settings->sync();
        QCOMPARE(settings->value(ConfigStore::cachedKey).toByteArray(), good);
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first(),
                 QStringLiteral("pricelark.config: Configuration fetch failed: ") +
                     store.lastErrorText());
    }

    // Forty times the size of today's catalogue decodes, merges and publishes like a small
    // one (how long it takes is for bench/bench_refresh to say).
    void catalogueOfTwentyThousandEntries() {
        QStringList curatedIds;
        for (const CuratedModel& m : builtInCurated())
            curatedIds.append(m.id);
        const QByteArray body = faults::syntheticCatalogue(20000, fixtureNow, curatedIds);
        // Entries of today's average size (2.3 kB) would pass the body cap at about 7,000.
        QVERIFY(body.size() < ModelStore::maxBodyBytes);
        LoopbackServer server;
        server.setResponse(cataloguePath, 200, body);
        ModelStore store(m_http, server.url(cataloguePath), builtInCurated,
                         [] { return fixtureNow; });
        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY2(!store.lastError(), qPrintable(store.lastErrorText()));
        QCOMPARE(store.models().size(), builtInCurated().size());
        QCOMPARE(store.newModels().size(), catalogue::newModelCap);
        for (const AIModel& m : store.newModels())
            QVERIFY(!catalogue::isVariantId(m.id));
    }
};

PRICELARK_TEST_MAIN(TestFaultsNetwork)
#include "tst_faults_network.moc"
