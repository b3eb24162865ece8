#include "catalogue/store/ModelStore.h"
#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Endpoints.h"
#include "platform/core/Http.h"
#include "support/CatalogueBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ModelStore::CacheUse)

namespace {

const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

QList<CuratedModel> curatedList() {
    const auto m = [](const char* id, qint64 score) {
        return CuratedModel{
            QString::fromLatin1(id), QStringLiteral("frontier"), score, 50, {}, 1, 0};
    };
    return {m("a/one", 60), m("b/two", 70)};
}

QByteArray catalogueV1() {
    return CatalogueBuilder()
        .add(QStringLiteral("b/two"), QStringLiteral("B: Two"), 1'800'000'000 - 100)
        .add(QStringLiteral("a/one"), QStringLiteral("A: One"))
        .add(QStringLiteral("a/one"), QStringLiteral("A: One again"))
        .json();
}

QByteArray catalogueV2() {
    return CatalogueBuilder()
        .add(QStringLiteral("a/one"), QStringLiteral("A: One"), std::nullopt,
             QStringLiteral("0.000002"), QStringLiteral("0.000002"))
        .json();
}

} // namespace

class TestModelStore : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<ModelStore> m_store;
    QList<CatalogueUpdate> m_updates;

    void refreshAndWait() {
        bool done = false;
        m_store->refresh([&] { done = true; });
        QTRY_VERIFY(done);
    }

private slots:
    void init() {
        m_server = std::make_unique<LoopbackServer>();
        m_store = std::make_unique<ModelStore>(m_http, m_server->url("/api/v1/models"), curatedList,
                                               [] { return fixedNow; });
        m_updates.clear();
        m_store->setUpdateSink([this](const CatalogueUpdate& u) {
            // The lists are already published when the sink hears of them.
            QCOMPARE(m_store->models(), u.models);
            m_updates.append(u);
        });
    }

    void successPublishesBothLists() {
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        QSignalSpy loading(m_store.get(), &ModelStore::isLoadingChanged);
        QSignalSpy models(m_store.get(), &ModelStore::modelsChanged);
        refreshAndWait();
        QCOMPARE(loading.count(), 2);
        QVERIFY(!m_store->isLoading());
        QCOMPARE(models.count(), 1);
        QCOMPARE(m_store->models().size(), 2);
        QCOMPARE(m_store->models()[0].id, QStringLiteral("a/one"));
        QCOMPARE(m_store->models()[0].name, QStringLiteral("A: One"));
        QCOMPARE(m_store->topByScore().first().id, QStringLiteral("b/two"));
        QCOMPARE(m_store->newModels().size(), 1);
        QVERIFY(m_store->newModels()[0].isNew);
        QCOMPARE(m_store->lastFetch(), fixedNow);
        QVERIFY(!m_store->lastError());
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));

        QCOMPARE(m_updates.size(), 1);
        const CatalogueUpdate& u = m_updates.first();
        QVERIFY(u.previousModels.isEmpty());
        QCOMPARE(u.catalogueIds, (QStringList{QStringLiteral("b/two"), QStringLiteral("a/one"),
                                              QStringLiteral("a/one")}));
        QCOMPARE(u.namesById.size(), 2);
        QCOMPARE(u.namesById.value(QStringLiteral("a/one")), QStringLiteral("A: One"));
    }

    void secondFetchHandsOverThePreviousList() {
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        refreshAndWait();
        const QList<AIModel> first = m_store->models();
        m_server->setResponse("/api/v1/models", 200, catalogueV2());
        refreshAndWait();
        QCOMPARE(m_updates.size(), 2);
        QCOMPARE(m_updates[1].previousModels, first);
        QCOMPARE(m_store->models().size(), 1);
        QCOMPARE(m_store->models()[0].blendedPrice, 2.0);
    }

    // An error page fails as a document.
    void failuresKeepTheLists_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::newRow("HTML page") << 200 << QByteArray("<html>busy</html>") << false;
        QTest::newRow("500 with JSON error") << 500 << QByteArray(R"({"error":"boom"})") << false;
        QTest::newRow("malformed entry") << 200 << QByteArray(R"({"data":[{"id":1}]})") << false;
        QTest::newRow("dropped connection") << 200 << QByteArray() << true;
        QTest::newRow("no models") << 200 << QByteArray(R"({"data":[]})") << false;
        QTest::newRow("no models, 503") << 503 << QByteArray(R"({"data":[]})") << false;
    }

    void failuresKeepTheLists() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        refreshAndWait();
        const QList<AIModel> models = m_store->models();
        const QList<AIModel> newModels = m_store->newModels();

        LoopbackServer::Response bad;
        bad.status = status;
        bad.body = body;
        bad.drop = drop;
        m_server->setResponse("/api/v1/models", bad);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: .+")));
        refreshAndWait();
        QCOMPARE(m_store->models(), models);
        QCOMPARE(m_store->newModels(), newModels);
        QCOMPARE(m_store->lastFetch(), fixedNow);
        QVERIFY(m_store->lastError());
        QVERIFY(!m_store->isLoading());
        QCOMPARE(m_updates.size(), 1); // history and notifications hear nothing of a failure

        m_server->setResponse("/api/v1/models", 200, catalogueV2());
        refreshAndWait();
        QVERIFY(!m_store->lastError());
    }

    // The body decides, whatever the status: a catalogue behind a 400 is published. When the
    // body does not decode, a status outside 2xx leads the reason.
    void answersByStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lead");
        QTest::newRow("200") << 200 << QString();
        for (const int status : {301, 400, 401, 404, 407, 418, 429, 500, 503})
            QTest::newRow(qPrintable(QString::number(status)))
                << status << QStringLiteral("HTTP %1: ").arg(status);
    }

    void answersByStatus() {
        QFETCH(int, status);
        QFETCH(QString, lead);
        m_server->setResponse("/api/v1/models", status, catalogueV1());
        refreshAndWait();
        QVERIFY2(!m_store->lastError(), qPrintable(m_store->lastErrorText()));
        QCOMPARE(m_store->models().size(), 2);
        QCOMPARE(m_updates.size(), 1);

        const QByteArray page = "<html><body>Too many requests</body></html>";
        const QString why = lead + decodeCatalogue(page).error();
        QVERIFY(why.contains(QLatin1String("not valid JSON")));
        m_server->setResponse("/api/v1/models", status, page);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Fetch error: ") + why));
        refreshAndWait();
        QCOMPARE(m_store->lastErrorText(), why);
        QCOMPARE(m_store->models().size(), 2);
        QCOMPARE(m_updates.size(), 1);
    }

    // A catalogue that decodes but lists nothing is no catalogue to show or keep: the lists,
    // the fetch time and the cache stay, and it ends as a failed fetch, with its reason, so the
    // data turns stale and whoever retries failed fetches does so.
    void emptyCatalogueIsAFailedFetch_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QString noModels = QStringLiteral("The catalogue answered with no models.");
        QTest::newRow("200") << 200 << QByteArray(R"({"data":[]})") << noModels;
        QTest::newRow("200, with spaces") << 200 << QByteArray(" { \"data\" : [ ] }\n") << noModels;
        QTest::newRow("503") << 503 << QByteArray(R"({"data":[]})")
                             << QStringLiteral("HTTP 503: ") + noModels;
    }

    void emptyCatalogueIsAFailedFetch() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        const QTemporaryDir dir;
        const CatalogueCache cache(dir.filePath(QStringLiteral("catalogue.json")));
        m_store->setCache(cache, ModelStore::CacheUse::ReadWrite);
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        refreshAndWait();
        const QList<AIModel> models = m_store->models();
        const QList<AIModel> newModels = m_store->newModels();
        const qsizetype entries = m_store->catalogue()->size();
        QVERIFY(entries > 0);
        const QByteArray cachedBody = testenv::readFile(cache.path());
        const QByteArray cachedTime = testenv::readFile(cache.timePath());
        QCOMPARE(cachedBody, catalogueV1());
        QCOMPARE(m_store->freshness(), Freshness::Live);

        m_server->setResponse("/api/v1/models", status, body);
        QSignalSpy finished(m_store.get(), &ModelStore::fetchFinished);
        QSignalSpy modelsChanged(m_store.get(), &ModelStore::modelsChanged);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Fetch error: ") + reason));
        refreshAndWait();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(modelsChanged.count(), 0);
        QCOMPARE(m_store->models(), models);
        QCOMPARE(m_store->newModels(), newModels);
        QCOMPARE(m_store->catalogue()->size(), entries);
        QCOMPARE(m_store->lastFetch(), fixedNow);
        QCOMPARE(m_store->lastErrorText(), reason);
        QVERIFY(m_store->lastAttemptFailed());
        QCOMPARE(m_store->freshness(), Freshness::Stale);
        QCOMPARE(m_updates.size(), 1);
        QCOMPARE(testenv::readFile(cache.path()), cachedBody);
        QCOMPARE(testenv::readFile(cache.timePath()), cachedTime);

        // An empty catalogue that is already in a cache (as an earlier version kept one) is
        // passed over at the next start like any cache that does not decode.
        QVERIFY(cache.store(body, fixedNow, m_server->url("/api/v1/models")));
        ModelStore next(m_http, m_server->url("/api/v1/models"), curatedList,
                        [] { return fixedNow; });
        next.setCache(cache, ModelStore::CacheUse::ReadWrite);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Ignored the cached catalogue ") +
                                                   cache.path() + QStringLiteral(" - ") +
                                                   QStringLiteral("The catalogue answered with "
                                                                  "no models.")));
        QVERIFY(!next.loadCache());
        QCOMPARE(next.freshness(), Freshness::Offline);
    }

    // A cached catalogue is shown only by a store of the address it came from; a cache from
    // before addresses were kept counts as the built-in address's.
    void cacheIsShownOnlyForItsAddress_data() {
        QTest::addColumn<QString>("storedFrom"); // "own", "other", "old"
        QTest::addColumn<bool>("builtInStore");  // the store asks the built-in address
        QTest::addColumn<bool>("shown");
        QTest::newRow("own address") << "own" << false << true;
        QTest::newRow("another address") << "other" << false << false;
        QTest::newRow("old cache, mirror store") << "old" << false << false;
        QTest::newRow("old cache, built-in store") << "old" << true << true;
        QTest::newRow("another address, built-in store") << "other" << true << false;
    }

    void cacheIsShownOnlyForItsAddress() {
        QFETCH(QString, storedFrom);
        QFETCH(bool, builtInStore);
        QFETCH(bool, shown);
        const QTemporaryDir dir;
        const CatalogueCache cache(dir.filePath(QStringLiteral("catalogue.json")));
        const QUrl address =
            builtInStore ? platform::defaultCatalogueUrl() : m_server->url("/api/v1/models");
        const QDateTime cachedAt = fixedNow.addSecs(-600);
        if (storedFrom == QLatin1String("old")) {
            testenv::writeFile(cache.path(), catalogueV1());
            testenv::writeFile(cache.timePath(), cachedAt.toString(Qt::ISODateWithMs).toLatin1());
        } else {
            QVERIFY(cache.store(catalogueV1(), cachedAt,
                                storedFrom == QLatin1String("own")
                                    ? address
                                    : QUrl(QStringLiteral("http://127.0.0.1:1/other/models"))));
        }
        ModelStore store(m_http, address, curatedList, [] { return fixedNow; });
        store.setCache(cache, ModelStore::CacheUse::ReadWrite);
        QCOMPARE(store.loadCache(), shown);
        QCOMPARE(store.models().size(), shown ? 2 : 0);
        QCOMPARE(store.lastFetch(), shown ? cachedAt : QDateTime());
        QCOMPARE(store.freshness(), shown ? Freshness::Live : Freshness::Offline);
        QCOMPARE(testenv::readFile(cache.path()), catalogueV1()); // never removed
    }

    // The tray lets the whole catalogue go once it is in the cache. When another program has
    // since stored another address's catalogue there, reading it back gives nothing rather
    // than that catalogue.
    void catalogueIsReadBackOnlyFromItsAddress() {
        const QTemporaryDir dir;
        const CatalogueCache cache(dir.filePath(QStringLiteral("catalogue.json")));
        m_store->setCache(cache, ModelStore::CacheUse::ReadWrite);
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        refreshAndWait();
        // Let go (nothing else holds it): the next reader reads the file.
        QCOMPARE(cache.loadFor(m_server->url("/api/v1/models"))->body, catalogueV1());

        QVERIFY(cache.store(CatalogueBuilder().add(QStringLiteral("z/other")).json(), fixedNow,
                            QUrl(QStringLiteral("http://127.0.0.1:1/other/models"))));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Could not read the catalogue")));
        QVERIFY(m_store->catalogue()->isEmpty());
        QCOMPARE(m_store->models().size(), 2); // the listed models stay on show
    }

    // Who may store a fetch over what the cache holds. The tray's store keeps every fetch; the
    // print mode's never replaces another address's catalogue (the tray's, most likely) and
    // keeps nothing read from a local file.
    void whoStoresAFetch_data() {
        QTest::addColumn<ModelStore::CacheUse>("use");
        // "none", "own", "other", "old" (written before addresses were kept, which counts as
        // the built-in address's), "unreadable"
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("stored");
        using Use = ModelStore::CacheUse;
        for (const char* held : {"none", "own", "other", "old", "unreadable"})
            QTest::addRow("tray, %s", held) << Use::ReadWrite << held << true;
        QTest::newRow("print, none") << Use::Guest << "none" << true;
        QTest::newRow("print, own") << Use::Guest << "own" << true;
        QTest::newRow("print, other") << Use::Guest << "other" << false;
        QTest::newRow("print, old") << Use::Guest << "old" << false;
        QTest::newRow("print, unreadable") << Use::Guest << "unreadable" << true;
    }

    void whoStoresAFetch() {
        QFETCH(ModelStore::CacheUse, use);
        QFETCH(QString, held);
        QFETCH(bool, stored);
        const QTemporaryDir dir;
        const CatalogueCache cache(dir.filePath(QStringLiteral("catalogue.json")));
        const QUrl address = m_server->url("/api/v1/models");
        const QByteArray before = CatalogueBuilder().add(QStringLiteral("z/before")).json();
        const QDateTime cachedAt = fixedNow.addDays(-1);
        if (held == QLatin1String("own") || held == QLatin1String("other")) {
            QVERIFY(cache.store(before, cachedAt,
                                held == QLatin1String("own")
                                    ? address
                                    : QUrl(QStringLiteral("http://127.0.0.1:1/other/models"))));
        } else if (held == QLatin1String("old")) {
            testenv::writeFile(cache.path(), before);
            testenv::writeFile(cache.timePath(), cachedAt.toString(Qt::ISODateWithMs).toLatin1());
        } else if (held == QLatin1String("unreadable")) {
            testenv::writeFile(cache.path(), before);
            testenv::writeFile(cache.timePath(), "yesterday");
        }

        ModelStore store(m_http, address, curatedList, [] { return fixedNow; });
        store.setCache(cache, use);
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY2(!store.lastError(), qPrintable(store.lastErrorText()));
        if (stored) {
            QCOMPARE(testenv::readFile(cache.path()), catalogueV1());
            QCOMPARE(cache.loadFor(address)->fetchedAt, fixedNow);
        } else {
            QCOMPARE(testenv::readFile(cache.path()), before);
            QCOMPARE(cache.load()->fetchedAt, cachedAt);
        }
    }

    // Nothing read from a local file goes into the print mode's cache: reading the file again
    // costs nothing, and the cache is kept for a catalogue that must be fetched.
    void printStoresNothingReadFromAFile() {
        const QTemporaryDir dir;
        const CatalogueCache cache(dir.filePath(QStringLiteral("cache/catalogue.json")));
        const QString file = dir.filePath(QStringLiteral("models.json"));
        testenv::writeFile(file, catalogueV1());
        ModelStore store(m_http, QUrl::fromLocalFile(file), curatedList, [] { return fixedNow; });
        store.setCache(cache, ModelStore::CacheUse::Guest);
        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(store.models().size(), 2);
        QVERIFY(!QFile::exists(cache.path()));
        QVERIFY(!QFile::exists(cache.timePath()));
    }

    void completionRunsAfterFailure() {
        m_server->setResponse("/api/v1/models", 200, "nope");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: ")));
        refreshAndWait();
        QVERIFY(m_store->lastError());
        QVERIFY(m_store->models().isEmpty());
        QVERIFY(!m_store->lastFetch().isValid());
    }

    // A slow first fetch finishing after a quicker second one must not replace its newer data,
    // and the store stays loading until both have ended.
    void overlappingRefreshes() {
        LoopbackServer::Response slow;
        slow.body = catalogueV1();
        slow.delayMs = 600;
        LoopbackServer::Response quick;
        quick.body = catalogueV2();
        m_server->queueResponses("/api/v1/models", {slow, quick});

        int completions = 0;
        m_store->refresh([&] { ++completions; });
        QTRY_COMPARE(m_server->requestCount("/api/v1/models"), 1);
        m_store->refresh([&] { ++completions; });
        QTRY_COMPARE(completions, 1);
        QVERIFY(m_store->isLoading());
        QCOMPARE(m_store->models().size(), 1); // the newer answer
        QTRY_COMPARE(completions, 2);
        QVERIFY(!m_store->isLoading());
        QCOMPARE(m_store->models().size(), 1);
        QCOMPARE(m_updates.size(), 1);
    }

    void emptyCuratedListStillFindsNewModels() {
        ModelStore store(m_http, m_server->url("/api/v1/models"), {}, [] { return fixedNow; });
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        bool done = false;
        store.refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(store.models().isEmpty());
        QCOMPARE(store.newModels().size(), 1);
    }

    void qmlViewOfTheLists() {
        m_server->setResponse("/api/v1/models", 200, catalogueV1());
        refreshAndWait();
        const QVariantList maps = m_store->property("models").toList();
        QCOMPARE(maps.size(), 2);
        const QVariantMap first = maps.first().toMap();
        QCOMPARE(first.value(QStringLiteral("id")).toString(), QStringLiteral("a/one"));
        QVERIFY(first.value(QStringLiteral("context")).isNull());
        QCOMPARE(first.value(QStringLiteral("score")).toInt(), 60);
    }
};

PRICELARK_TEST_MAIN(TestModelStore)
#include "tst_modelstore.moc"
