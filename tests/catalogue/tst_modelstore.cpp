#include "catalogue/CatalogueWire.h"
#include "catalogue/ModelStore.h"
#include "platform/Http.h"
#include "support/CatalogueBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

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
