#include "app/common/TrackingWiring.h"
#include "app/terminal/PrintMode.h"
#include "app/tray/QmlSetup.h"
#include "catalogue/store/CatalogueCache.h"
#include "catalogue/store/ModelStore.h"
#include "notify/NotificationService.h"
#include "notify/PriceAlert.h"
#include "platform/core/Http.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/desktop/FreedesktopNotifications.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeNotificationServer.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "tracking/PriceHistory.h"
#include "tracking/UserModels.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray cataloguePath = "/api/v1/models";

// Prices per token, as the catalogue writes them.
QString perToken(double perMillion) {
    return QString::number(perMillion / 1e6, 'g', 12);
}

QByteArray catalogueJson(double priceOfOne, const QStringList& extraIds = {},
                         std::optional<double> priceOfOld = std::nullopt) {
    CatalogueBuilder builder;
    builder.add(QStringLiteral("a/one"), QStringLiteral("A: One"), std::nullopt,
                perToken(priceOfOne), perToken(priceOfOne));
    if (priceOfOld)
        builder.add(QStringLiteral("x/old"), QStringLiteral("X: Old"), std::nullopt,
                    perToken(*priceOfOld), perToken(*priceOfOld));
    else
        builder.add(QStringLiteral("x/old"), QStringLiteral("X: Old"));
    for (const QString& id : extraIds)
        builder.add(id, QStringLiteral("New: ") + id.section(QLatin1Char('/'), 1));
    return builder.json();
}

QList<CuratedModel> curated() {
    return {CuratedModel{QStringLiteral("a/one"), QStringLiteral("frontier"), 80, 50, {}, 1, 0}};
}

} // namespace

// A successful fetch reaches the price history and the notification service, through the real
// store, the real D-Bus client and a fake notification server on the private bus.
class TestTrackingWiring : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    QDateTime m_now;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<FakeNotificationServer> m_notificationServer;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<platform::FreedesktopNotifications> m_desktop;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<PriceHistory> m_history;
    std::unique_ptr<ModelStore> m_store;

    QString historyPath() const { return m_dir->filePath(QStringLiteral("data/history.json")); }

    void makeStores() {
        const platform::Clock clock = [this] { return m_now; };
        m_history = std::make_unique<PriceHistory>(historyPath(), clock);
        m_store =
            std::make_unique<ModelStore>(m_http, m_server->url(cataloguePath), curated, clock);
        app::connectTracking(*m_store, *m_history, *m_notifications);
    }

    void fetch(const QByteArray& body) {
        m_server->setResponse(cataloguePath, 200, body);
        bool done = false;
        m_store->refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(!m_store->lastError());
    }

    QStringList summaries() const {
        QStringList list;
        for (const auto& call : m_notificationServer->calls())
            list.append(call.summary);
        return list;
    }

private slots:
    void init() {
        m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<LoopbackServer>();
        m_notificationServer = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_notificationServer->start());
        m_settings = platform::settingsAt(m_dir->filePath(QStringLiteral("settings.ini")));
        m_desktop =
            std::make_unique<platform::FreedesktopNotifications>(QDBusConnection::sessionBus());
        m_notifications = std::make_unique<NotificationService>(*m_settings, *m_desktop);
        QTRY_VERIFY(m_notifications->isAuthorized());
    }

    void cleanup() {
        m_store.reset();
        m_history.reset();
        m_notifications.reset();
        m_desktop.reset();
        m_notificationServer.reset();
        m_settings.reset();
        m_server.reset();
        m_dir.reset();
    }

    void fetchesFeedTheHistoryAndTheNotices() {
        makeStores();
        m_notifications->setAlert(QStringLiteral("a/one"), 2.0);

        // The first fetch after launch: the catalogue is only recorded as seen, and the
        // watched model is above its threshold.
        fetch(catalogueJson(2.5));
        QVERIFY(QFile::exists(historyPath()));
        const QDateTime written = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QFile file(historyPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();

        // The second fetch of the day: two new catalogue models, and the price crosses.
        m_now = m_now.addSecs(1800);
        fetch(catalogueJson(1.99, {QStringLiteral("n/first"), QStringLiteral("n/second")}));

        QTRY_COMPARE(m_notificationServer->calls().size(), 3);
        QTest::qWait(50); // nothing more arrives
        QCOMPARE(summaries(), (QStringList{QStringLiteral("New model available"),
                                           QStringLiteral("New model available"),
                                           QStringLiteral("One dropped below threshold")}));
        const auto calls = m_notificationServer->calls();
        QCOMPARE(calls.at(0).body, QStringLiteral("New: first"));
        QCOMPARE(calls.at(1).body, QStringLiteral("New: second"));
        QCOMPARE(calls.at(2).body, QStringLiteral("Now $1.99 / M (alert at $2.00)"));

        // The history file was written once: the day's prices are the first fetch's.
        QCOMPARE(QFileInfo(historyPath()).lastModified().toUTC(), written);
        QCOMPARE(m_history->snapshots().size(), 1);
        QCOMPARE(m_history->snapshots().first().blendedPrice, 2.5);

        // The next day is recorded.
        m_now = m_now.addDays(1);
        fetch(catalogueJson(1.5, {QStringLiteral("n/first"), QStringLiteral("n/second")}));
        QCOMPARE(history::decodeHistory(testenv::readFile(historyPath())).value().size(), 2);
    }

    // A catalogue answer without entries (a server having a bad moment) is no reason to
    // announce every model, or a drop told already, once the full catalogue is back.
    void emptyCatalogueBetweenTwoFullOnesTellsNothing() {
        makeStores();
        m_notifications->setAlert(QStringLiteral("a/one"), 2.0);
        fetch(catalogueJson(1.5, {QStringLiteral("n/first")}));
        QTRY_COMPARE(summaries(), QStringList{QStringLiteral("One dropped below threshold")});

        // The store takes it for the failed fetch it is, and keeps the lists.
        const QList<AIModel> listed = m_store->models();
        m_server->setResponse(cataloguePath, 200, R"({"data":[]})");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: ")));
        bool done = false;
        m_store->refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(m_store->lastErrorText(),
                 QStringLiteral("The catalogue answered with no models."));
        QCOMPARE(m_store->models(), listed);
        fetch(catalogueJson(1.5, {QStringLiteral("n/first")}));
        // One new model then marks the end: notices arrive in the order they were sent, so
        // anything the fetch before had told would be listed before it.
        fetch(catalogueJson(1.5, {QStringLiteral("n/first"), QStringLiteral("n/second")}));
        QTRY_COMPARE(m_notificationServer->calls().size(), 2);
        QCOMPARE(summaries(), (QStringList{QStringLiteral("One dropped below threshold"),
                                           QStringLiteral("New model available")}));
        QCOMPARE(m_notificationServer->calls().last().body, QStringLiteral("New: second"));
    }

    void corruptHistoryIsMovedAsideByTheNextFetch() {
        const QByteArray corrupt = "[{\"modelId\": \"a/one\", \"date\": ";
        QDir().mkpath(QFileInfo(historyPath()).absolutePath());
        QFile file(historyPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
        file.close();

        makeStores();
        QCOMPARE(testenv::readFile(historyPath()), corrupt);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        fetch(catalogueJson(2.5));

        const QDir dir(QFileInfo(historyPath()).absolutePath());
        const QStringList aside = dir.entryList({QStringLiteral("history.json.broken-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testenv::readFile(dir.filePath(aside.first())), corrupt);
        QCOMPARE(history::decodeHistory(testenv::readFile(historyPath())).value().size(), 1);
    }

    void failedFetchFeedsNothing() {
        makeStores();
        m_server->setResponse(cataloguePath, 500, "<html>down</html>");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Fetch error")));
        bool done = false;
        m_store->refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(m_store->lastError());
        QVERIFY(!QFile::exists(historyPath()));
        QVERIFY(!m_settings->contains(NotificationService::seenIdsKey));
    }

    // A start with the last good catalogue on disk: it is on show at once, but it is not a new
    // observation, so nothing is recorded or told until a live fetch succeeds.
    void startFromTheCache_data() {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("fetchWorks");
        QTest::addColumn<QString>("stateAfterLoad");
        QTest::addColumn<QString>("stateAfterFetch");
        QTest::addColumn<double>("priceShown"); // 0: no model on show

        for (const bool works : {true, false}) {
            const char* fetch = works ? "fetch works" : "fetch fails";
            QTest::addRow("no cache, %s", fetch)
                << "none" << works << "offline" << (works ? "live" : "offline")
                << (works ? 1.5 : 0.0);
            QTest::addRow("cache, %s", fetch)
                << "good" << works << "stale" << (works ? "live" : "stale") << (works ? 1.5 : 3.0);
            QTest::addRow("corrupt cache, %s", fetch)
                << "corrupt" << works << "offline" << (works ? "live" : "offline")
                << (works ? 1.5 : 0.0);
        }
    }

    void startFromTheCache() {
        QFETCH(QString, cache);
        QFETCH(bool, fetchWorks);
        QFETCH(QString, stateAfterLoad);
        QFETCH(QString, stateAfterFetch);
        QFETCH(double, priceShown);

        const CatalogueCache file(m_dir->filePath(QStringLiteral("cache/catalogue.json")));
        const QDateTime cachedAt = m_now.addSecs(-3 * 3600);
        if (cache == QLatin1String("good"))
            QVERIFY(file.store(catalogueJson(3.0, {QStringLiteral("n/brand")}), cachedAt,
                               m_server->url(cataloguePath)));
        else if (cache == QLatin1String("corrupt"))
            QVERIFY(file.store("{\"data\": [", cachedAt, m_server->url(cataloguePath)));
        const QByteArray cachedBytes = testenv::readFile(file.path());
        const QStringList seen{QStringLiteral("a/one"), QStringLiteral("x/old")};
        m_settings->setValue(NotificationService::seenIdsKey, seen);
        m_notifications->setAlert(QStringLiteral("a/one"), 4.0);

        makeStores();
        m_store->setCache(file, ModelStore::CacheUse::ReadWrite);
        if (cache == QLatin1String("corrupt"))
            QTest::ignoreMessage(
                QtInfoMsg, QRegularExpression(QStringLiteral("Ignored the cached catalogue")));
        QCOMPARE(m_store->loadCache(), cache == QLatin1String("good"));
        QCOMPARE(m_store->freshnessText(), stateAfterLoad);
        if (cache == QLatin1String("good")) {
            QCOMPARE(m_store->models().size(), 1);
            QCOMPARE(m_store->lastFetch(), cachedAt);
            QCOMPARE(m_store->newModels().size(), 0); // nothing in it has a creation time
        }
        // Not an observation: no history, no notice (not even the watched model below its
        // alert, or the model the seen list lacks), the seen list as it was.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(historyPath()));
        QVERIFY(m_notificationServer->calls().isEmpty());
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(), seen);

        if (fetchWorks) {
            fetch(catalogueJson(1.5, {QStringLiteral("n/brand")}));
            QCOMPARE(m_history->snapshots().size(), 1);
            QCOMPARE(m_history->snapshots().first().blendedPrice, 1.5);
            QTRY_VERIFY(summaries().contains(QStringLiteral("New model available")));
            // The cache now holds what was just fetched, with its time.
            QCOMPARE(file.load()->body, catalogueJson(1.5, {QStringLiteral("n/brand")}));
            QCOMPARE(file.load()->fetchedAt, m_now);
        } else {
            m_server->setResponse(cataloguePath, 503, "<html>busy</html>");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Fetch error")));
            bool done = false;
            m_store->refresh([&] { done = true; });
            QTRY_VERIFY(done);
            QVERIFY(!QFile::exists(historyPath()));
            QCOMPARE(testenv::readFile(file.path()), cachedBytes); // left as it was
        }
        QCOMPARE(m_store->freshnessText(), stateAfterFetch);
        QCOMPARE(m_store->models().isEmpty() ? 0.0 : m_store->models().first().blendedPrice,
                 priceShown);
    }

    // The first live fetch after launch measures drops against no earlier list, whether or not
    // the cache was on show before it: an alert whose model is already at or below it is told
    // once, unless an earlier run told it already.
    void firstFetchAfterLaunchComparesAgainstNothing_data() {
        QTest::addColumn<double>("cached"); // 0: no cache
        QTest::addColumn<bool>("toldBefore");
        QTest::addColumn<double>("live");
        QTest::addColumn<bool>("told");
        QTest::newRow("no cache, below") << 0.0 << false << 1.5 << true;
        QTest::newRow("cache above, below now") << 3.0 << false << 1.5 << true;
        QTest::newRow("cache below, below now") << 1.5 << false << 1.5 << true;
        QTest::newRow("cache below, above now") << 1.5 << false << 2.5 << false;
        QTest::newRow("no cache, at the threshold") << 0.0 << false << 2.0 << true;
        QTest::newRow("cache below, told in an earlier run") << 1.5 << true << 1.5 << false;
    }

    void firstFetchAfterLaunchComparesAgainstNothing() {
        QFETCH(double, cached);
        QFETCH(bool, toldBefore);
        QFETCH(double, live);
        QFETCH(bool, told);

        // Left by the run before: the alert (told or not) and, maybe, the cache.
        QList<PriceAlert> stored{PriceAlert{QStringLiteral("a/one"), 2.0, toldBefore}};
        m_settings->setValue(NotificationService::alertsKey, encodePriceAlerts(stored));
        m_settings->setValue(NotificationService::seenIdsKey,
                             QStringList{QStringLiteral("a/one"), QStringLiteral("x/old")});
        m_notifications = std::make_unique<NotificationService>(*m_settings, *m_desktop);
        QTRY_VERIFY(m_notifications->isAuthorized());
        const CatalogueCache file(m_dir->filePath(QStringLiteral("cache/catalogue.json")));
        if (cached > 0)
            QVERIFY(file.store(catalogueJson(cached), m_now.addSecs(-3600),
                               m_server->url(cataloguePath)));

        makeStores();
        m_store->setCache(file, ModelStore::CacheUse::ReadWrite);
        QCOMPARE(m_store->loadCache(), cached > 0);
        fetch(catalogueJson(live));
        // Then a second fetch at the same price, and one new model to mark the end: notices
        // arrive in the order they were sent.
        m_now = m_now.addSecs(1800);
        fetch(catalogueJson(live, {QStringLiteral("n/end")}));
        QTRY_VERIFY(summaries().contains(QStringLiteral("New model available")));
        const QStringList drops = summaries().filter(QStringLiteral("One dropped below threshold"));
        QCOMPARE(drops.size(), told ? 1 : 0);
        QCOMPARE(summaries().last(), QStringLiteral("New model available"));
    }

    // A model of the user's list is tracked like a curated one: re-merged at once when
    // added, recorded in the history and watched by its price alert at the next fetch.
    void userListModelsAreTracked() {
        makeStores();
        UserModels userModels(*m_settings);
        app::connectUserList(*m_store, userModels);
        fetch(catalogueJson(2.5, {}, 3.0));
        QCOMPARE(m_store->models().size(), 1);

        QSignalSpy changed(m_store.get(), &ModelStore::modelsChanged);
        userModels.add(QStringLiteral("x/old"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_store->models().size(), 2);
        QCOMPARE(m_store->models().at(1).id, QStringLiteral("x/old"));
        QVERIFY(!m_store->models().at(1).tier);

        m_notifications->setAlert(QStringLiteral("x/old"), 2.0);
        m_now = m_now.addDays(1);
        fetch(catalogueJson(2.5, {}, 1.5));
        QList<double> recorded;
        for (const PriceSnapshot& s : m_history->snapshots())
            if (s.modelId == QStringLiteral("x/old"))
                recorded.append(s.blendedPrice);
        QCOMPARE(recorded, QList<double>{1.5});
        QTRY_COMPARE(summaries(), QStringList{QStringLiteral("Old dropped below threshold")});

        // Removing it re-merges at once too, and the setting keeps nothing.
        userModels.remove(QStringLiteral("x/old"));
        QCOMPARE(m_store->models().size(), 1);
        QVERIFY(UserModels(*m_settings).ids().isEmpty());
    }

    // Once in the cache, the whole catalogue is let go while nobody holds it and read back
    // when asked for: the user's list still finds every entry. A cache removed under the
    // running app leaves the listed models on show.
    void wholeCatalogueIsReadBackFromTheCache() {
        makeStores();
        const CatalogueCache file(m_dir->filePath(QStringLiteral("cache/catalogue.json")));
        m_store->setCache(file, ModelStore::CacheUse::ReadWrite);
        UserModels userModels(*m_settings);
        app::connectUserList(*m_store, userModels);
        fetch(catalogueJson(2.5, {QStringLiteral("n/brand")}, 3.0));

        QStringList ids;
        for (const AIModel& m : *m_store->catalogue())
            ids.append(m.id);
        QCOMPARE(ids, (QStringList{QStringLiteral("a/one"), QStringLiteral("x/old"),
                                   QStringLiteral("n/brand")}));
        userModels.add(QStringLiteral("x/old"));
        QCOMPARE(m_store->models().size(), 2);

        // A reader holding the catalogue keeps it as it was, across a newer fetch.
        const ModelStore::Catalogue held = m_store->catalogue();
        fetch(catalogueJson(2.5, {}, 3.0));
        QCOMPARE(held->size(), 3);
        QCOMPARE(m_store->catalogue()->size(), 2);

        fetch(catalogueJson(2.5, {}, 3.0));
        QVERIFY(QFile::remove(file.path()));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Could not read the catalogue back")));
        userModels.remove(QStringLiteral("x/old"));
        QCOMPARE(m_store->models().size(), 2);
    }

    void printModeWritesNoHistoryNorChangesAndPostsNothing() {
        m_server->setResponse(cataloguePath, 200, catalogueJson(1.0, {QStringLiteral("n/first")}));
        m_settings->setValue(NotificationService::seenIdsKey, QStringList{QStringLiteral("x/old")});
        app::Options options;
        options.print = true;
        options.endpoints.catalogue = m_server->url(cataloguePath);
        options.endpoints.config = m_server->url("/config.json");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Configuration fetch failed")));
        const app::PrintResult result = app::runPrintMode(options, *m_settings);
        QCOMPARE(result.exitCode, 0);
        QTest::qWait(50);
        QVERIFY(m_notificationServer->calls().isEmpty());
        QVERIFY(!QFile::exists(platform::historyFilePath()));
        // Only the tray keeps the change log: a recorder would at least have kept this
        // catalogue to compare the next one with.
        QVERIFY(!QFile::exists(platform::changeBaselinePath()));
        QVERIFY(!QFile::exists(platform::changeLogPath()));
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(),
                 QStringList{QStringLiteral("x/old")});
    }

    // What the model rows use, as QML sees it.
    void storesAreReachableFromQml() {
        app::setUpQml();
        NotificationService::shared().setAlert(QStringLiteral("a/one"), 0.8);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Pricelark.Stores
            QtObject {
                // Reading `alerts` makes the binding follow the list.
                property var alert: NotificationService.alerts, NotificationService.alertFor("a/one")
                property var none: NotificationService.alertFor("b/two")
                property int alertCount: NotificationService.alerts.length
                property bool authorized: NotificationService.authorized
                property var prices: PriceHistory.count, PriceHistory.recentPrices("a/one", 30)
                function remove() { NotificationService.removeAlert("a/one") }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("alert").toMap().value(QStringLiteral("threshold")).toDouble(),
                 0.8);
        QVERIFY(object->property("none").isNull());
        QCOMPARE(object->property("alertCount").toInt(), 1);
        QCOMPARE(object->property("prices").toList(), QVariantList());
        // The bindings follow the stores.
        AIModel one;
        one.id = QStringLiteral("a/one");
        one.inputPrice = one.outputPrice = one.blendedPrice = 3.0;
        PriceHistory::shared().record({one});
        QCOMPARE(object->property("prices").toList(), QVariantList{3.0});
        QMetaObject::invokeMethod(object.get(), "remove");
        QCOMPARE(object->property("alertCount").toInt(), 0);
        QVERIFY(object->property("alert").isNull());
    }
};

PRICELARK_TEST_MAIN(TestTrackingWiring)
#include "tst_trackingwiring.moc"
