#include "app/common/TrackingWiring.h"
#include "catalogue/changes/ChangeLog.h"
#include "catalogue/changes/ChangeRecorder.h"
#include "catalogue/store/CatalogueCache.h"
#include "catalogue/store/ModelStore.h"
#include "notify/NotificationService.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "platform/desktop/FreedesktopNotifications.h"
#include "support/CatalogueBuilder.h"
#include "support/ChangeSamples.h"
#include "support/FakeNotificationServer.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/PriceHistory.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using samples::lines;

const QByteArray cataloguePath = "/api/v1/models";

// "a/one" (curated) at `priceOfOne` dollars per million tokens, input and output alike, and
// the catalogue's other models.
QByteArray catalogue(double priceOfOne, const QStringList& others = {QStringLiteral("x/old")}) {
    CatalogueBuilder builder;
    builder.add(QStringLiteral("a/one"), QStringLiteral("A: One"), std::nullopt,
                QString::number(priceOfOne / 1e6, 'g', 12),
                QString::number(priceOfOne / 1e6, 'g', 12));
    for (const QString& id : others)
        builder.add(id, QStringLiteral("X: ") + id.section(QLatin1Char('/'), 1));
    return builder.json();
}

QList<CuratedModel> curated() {
    return {CuratedModel{QStringLiteral("a/one"), QStringLiteral("frontier"), 80, 50, {}, 1, 0}};
}

} // namespace

// The tray's change log through the real store and wiring: every published fetch is compared
// with the one before (across restarts too), a fetch that is rejected compares nothing, and
// the watched models' changes reach a notification server on the private bus.
class TestChangeRecording : public QObject {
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
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<Pins> m_pins;

    // One run of the app's stores.
    struct Run {
        std::unique_ptr<PriceHistory> history;
        std::unique_ptr<ChangeLog> log;
        std::unique_ptr<ChangeRecorder> recorder;
        std::unique_ptr<ModelStore> store;
    };
    Run m_run;

    QString logPath() const { return m_dir->filePath(QStringLiteral("data/changes.json")); }
    CatalogueCache cache() const {
        return CatalogueCache(m_dir->filePath(QStringLiteral("cache/catalogue.json")));
    }

    // Starts the stores as the tray does: the cached catalogue on show first.
    void startRun() {
        m_run = {};
        const platform::Clock clock = [this] { return m_now; };
        m_run.history = std::make_unique<PriceHistory>(
            m_dir->filePath(QStringLiteral("data/history.json")), clock);
        m_run.log = std::make_unique<ChangeLog>(logPath(), clock);
        m_run.recorder = std::make_unique<ChangeRecorder>(
            *m_run.log, m_dir->filePath(QStringLiteral("data/changes-baseline.json")), clock);
        m_run.store =
            std::make_unique<ModelStore>(m_http, m_server->url(cataloguePath), curated, clock);
        m_run.store->setCache(cache(), ModelStore::CacheUse::ReadWrite);
        app::connectTracking(*m_run.store, *m_run.history, *m_notifications,
                             {m_run.recorder.get(), m_prefs.get(), m_pins.get()});
        m_run.store->loadCache();
    }

    bool fetch(int status, const QByteArray& body) {
        m_server->setResponse(cataloguePath, status, body);
        bool done = false;
        m_run.store->refresh([&] { done = true; });
        return QTest::qWaitFor([&] { return done; }) && !m_run.store->lastAttemptFailed();
    }

    // "price a/one input 2025-…Z -> 2026-…Z" for each logged change.
    QStringList logged() const {
        QStringList list;
        const QList<changes::LoggedChange> log = ChangeLog::read(logPath()).value();
        for (const changes::LoggedChange& e : log) {
            const changes::Change& c = e.change;
            list.append(changes::kindName(c.kind) + QLatin1Char(' ') + c.modelId +
                        (c.key ? QLatin1Char(' ') + changes::priceKeyName(*c.key) : QString()) +
                        QLatin1Char(' ') + e.previousFetch.toString(Qt::ISODate) +
                        QStringLiteral(" -> ") + e.seen.toString(Qt::ISODate));
        }
        return list;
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
        m_prefs = std::make_unique<Prefs>(*m_settings);
        m_pins = std::make_unique<Pins>(*m_settings);
        QTRY_VERIFY(m_notifications->isAuthorized());
    }

    void cleanup() {
        m_run = {};
        m_pins.reset();
        m_prefs.reset();
        m_notifications.reset();
        m_desktop.reset();
        m_notificationServer.reset();
        m_settings.reset();
        m_server.reset();
        m_dir.reset();
    }

    // The first fetch of a run is compared with what the run before kept, else with the
    // cached catalogue (what changed while the app was not running), else with nothing: then
    // it is only the baseline. A cache another program (the print mode) replaced since the
    // last run is not taken for the last run's catalogue.
    void firstFetchOfARun_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first run, no cache") << "nothing" << QStringList();
        QTest::newRow("first run, a cache")
            << "cache"
            << lines({"price a/one input 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z",
                      "price a/one output 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z",
                      "added n/new 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z"});
        QTest::newRow("a run before, cache replaced since")
            << "run"
            << lines({"price a/one input 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z",
                      "price a/one output 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z",
                      "added n/new 2026-03-01T09:00:00Z -> 2026-03-01T12:00:00Z"});
    }

    void firstFetchOfARun() {
        QFETCH(QString, before);
        QFETCH(QStringList, expected);
        const QDateTime start = m_now;
        m_now = start.addSecs(-3 * 3600);
        if (before == QLatin1String("cache")) {
            QVERIFY(cache().store(catalogue(3.0), m_now, m_server->url(cataloguePath)));
        } else if (before == QLatin1String("run")) {
            startRun();
            QVERIFY(fetch(200, catalogue(3.0)));
            m_run = {};
            // Since then the print mode fetched, and the cache holds the new price already.
            QVERIFY(
                cache().store(catalogue(2.0), start.addSecs(-3600), m_server->url(cataloguePath)));
        }
        m_now = start;
        startRun();
        QVERIFY(fetch(200, catalogue(2.0, {QStringLiteral("x/old"), QStringLiteral("n/new")})));
        QCOMPARE(logged(), expected);

        // The next fetch is compared with this one.
        m_now = start.addSecs(1800);
        QVERIFY(fetch(200, catalogue(2.0, {QStringLiteral("n/new")})));
        QCOMPARE(logged().last(),
                 QStringLiteral("removed x/old 2026-03-01T12:00:00Z -> 2026-03-01T12:30:00Z"));
    }

    // A catalogue the store rejects (empty, or no catalogue at all) is no observation: the
    // next good one is compared with the last good one, and the same catalogue again is no
    // change.
    void rejectedCatalogueIsNoChange() {
        startRun();
        QVERIFY(fetch(200, catalogue(3.0)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: ")));
        m_now = m_now.addSecs(1800);
        QVERIFY(!fetch(200, R"({"data":[]})"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: ")));
        m_now = m_now.addSecs(1800);
        QVERIFY(!fetch(503, "<html>busy</html>"));
        m_now = m_now.addSecs(1800);
        QVERIFY(fetch(200, catalogue(3.0)));
        QVERIFY(!QFileInfo::exists(logPath()));
        m_now = m_now.addSecs(1800);
        QVERIFY(fetch(200, catalogue(3.0, {})));
        QCOMPARE(logged(), lines({"removed x/old 2026-03-01T13:30:00Z -> 2026-03-01T14:00:00Z"}));
    }

    // The watched models' changes reach the desktop: the curated model's price and a pinned
    // catalogue model that left; each kind only while its preference is on.
    void watchedChangesAreTold_data() {
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all on") << true << true << lines({"One: price down", "old was removed"});
        QTest::newRow("prices off") << false << true << lines({"old was removed"});
        QTest::newRow("removals off") << true << false << lines({"One: price down"});
    }

    void watchedChangesAreTold() {
        QFETCH(bool, prices);
        QFETCH(bool, removed);
        QFETCH(QStringList, expected);
        m_prefs->setNotifyPriceChanges(prices);
        m_prefs->setNotifyRemoved(removed);
        m_pins->toggle(QStringLiteral("x/old"));
        startRun();
        QVERIFY(fetch(200, catalogue(3.0, {QStringLiteral("x/old"), QStringLiteral("y/other")})));
        m_now = m_now.addSecs(1800);
        // y/other leaves too, but nobody watches it.
        QVERIFY(fetch(200, catalogue(2.0, {})));
        // Then one new model, whose notice marks the end: notices arrive in order.
        m_now = m_now.addSecs(1800);
        QVERIFY(fetch(200, catalogue(2.0, {QStringLiteral("n/end")})));
        QTRY_VERIFY(summaries().contains(QStringLiteral("New model available")));
        expected.append(QStringLiteral("New model available"));
        QCOMPARE(summaries(), expected);
    }
};

PRICELARK_TEST_MAIN(TestChangeRecording)
#include "tst_changerecording.moc"
