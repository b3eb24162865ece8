// The desktop's services coming and going under the running shell, end to end over the private
// session bus: the notification server quits mid-run, the panel's status notifier watcher
// restarts. Either way nothing crashes, what the app shows and keeps stays as it was (the
// label, the models, the alerts, the files on disk), the log gets one clear line, and once the
// service is back the app uses it again without being restarted.

#include "app/tray/AppDelegate.h"
#include "app/tray/QmlSetup.h"
#include "notify/NotificationService.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/panel/DBusTypes.h"
#include "platform/panel/StatusItem.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeWatcher.h"
#include "support/FaultLog.h"
#include "support/LoopbackServer.h"
#include "support/WidgetTestMain.h"
#include "tracking/PriceHistory.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString gpt5 = QStringLiteral("openai/gpt-5");

// GPT-5 and Claude Haiku 4.5 from the built-in curated list, GPT-5 at a blended price set by
// its prompt price ($3.44 at 1.25/M, $2.88 at 0.50/M, $6.25 at 5/M), plus any uncurated ids.
QByteArray catalogue(const QString& gpt5Prompt, const QStringList& others = {}) {
    CatalogueBuilder builder;
    builder.add(gpt5, QStringLiteral("OpenAI: GPT-5"), 1.7e9, gpt5Prompt, QStringLiteral("0.00001"))
        .add(QStringLiteral("anthropic/claude-haiku-4.5"),
             QStringLiteral("Anthropic: Claude Haiku 4.5"), 1.7e9, QStringLiteral("0.000001"),
             QStringLiteral("0.000005"));
    for (const QString& id : others)
        builder.add(id, QStringLiteral("Lab: ") + id.section(QLatin1Char('/'), 1), 1.7e9);
    return builder.json();
}

// What the app logged at info level or above under its own categories.
QStringList appLines(const FaultLog& log) {
    QStringList lines;
    for (const FaultLog::Entry& e : log.entries()) {
        if (e.type != QtDebugMsg && e.category.startsWith(QLatin1String("pricelark.")))
            lines.append(e.category + QStringLiteral(": ") + e.text);
    }
    return lines;
}

} // namespace

class TestFaultsDesktop : public QObject {
    Q_OBJECT

    LoopbackServer m_server;
    QTemporaryDir m_autostart;

    std::unique_ptr<app::AppDelegate> launch() {
        app::AppDelegate::Setup setup;
        setup.endpoints.catalogue = m_server.url("/models");
        setup.endpoints.config = m_server.url("/config.json");
        setup.endpoints.siteRoot = QStringLiteral("http://127.0.0.1:1/");
        setup.labelTick = 1h;
        setup.updateFeed = m_server.url("/appcast.xml");
        setup.autostartDirectory = m_autostart.path();
        setup.program = QStringLiteral("/usr/bin/pricelark");
        auto delegate = std::make_unique<app::AppDelegate>(std::move(setup));
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // Serves `body` and runs one refresh of the shell to its end.
    static bool refreshWith(LoopbackServer& server, app::AppDelegate& delegate,
                            const QByteArray& body) {
        server.setResponse("/models", 200, body);
        delegate.refreshNow();
        return QTest::qWaitFor([&] { return !delegate.modelStore().isLoading(); }, 5000) &&
               !delegate.modelStore().lastError();
    }

    static double priceOf(app::AppDelegate& delegate, const QString& id) {
        for (const AIModel& model : delegate.modelStore().models()) {
            if (model.id == id)
                return model.blendedPrice;
        }
        return -1;
    }

    static QString historyPath() { return platform::historyFilePath(); }

private slots:
    void initTestCase() {
        platform::registerDBusTypes();
        // The configuration fetch fails (quietly): the built-in curated list stands.
        QLoggingCategory::setFilterRules(QStringLiteral("pricelark.config.warning=false\n"
                                                        "pricelark.latency.info=false"));
        m_server.setResponse("/config.json", 404, "{}");
        m_server.setResponse("/appcast.xml", 404, "");
        app::setUpQml();
    }

    // A notice that cannot be shown is not owed later: the models that appeared meanwhile are
    // recorded as seen, and the alert stays set for the next drop.
    void notificationServerQuitsMidRun() {
        FakeNotificationServer server;
        QVERIFY(server.start());
        m_server.setResponse("/models", 200, catalogue(QStringLiteral("0.00000125")));
        auto delegate = launch();
        NotificationService& notifications = NotificationService::shared();
        QTRY_VERIFY(notifications.isAuthorized());
        QTRY_VERIFY(!delegate->modelStore().isLoading());
        QCOMPARE(delegate->modelStore().models().size(), 2);
        notifications.setAlert(gpt5, 3.0);

        {
            FaultLog log;
            server.stop();
            QTRY_VERIFY(!notifications.isAuthorized());
            // GPT-5 drops below the alert and a model appears while nobody can show notices.
            QVERIFY(refreshWith(m_server, *delegate,
                                catalogue(QStringLiteral("0.0000005"), {QStringLiteral("x/new")})));
            QCOMPARE(priceOf(*delegate, gpt5), 2.875);
            QVERIFY(server.calls().isEmpty());
            QCOMPARE(notifications.alerts().size(), 1);
            // On disk, not just in memory: the alert and the model seen meanwhile.
            platform::appSettings().sync();
            const QByteArray stored = testenv::readFile(platform::appSettings().fileName());
            QVERIFY(stored.contains("modelId\\\":\\\"openai/gpt-5"));
            QVERIFY(stored.contains("x/new"));
            const auto onDisk = history::decodeHistory(testenv::readFile(historyPath()));
            QVERIFY2(onDisk.ok(), qPrintable(onDisk.error()));
            QCOMPARE(onDisk.value(), PriceHistory::shared().snapshots());
            QCOMPARE(appLines(log), QStringList{QStringLiteral(
                                        "pricelark.notify: The notification server has "
                                        "gone; no notices are shown until one runs again")});
        }

        // A server starts again: the next new model, the watched price going back up and the
        // next drop are told (the drop once, by its alert).
        QVERIFY(server.start());
        QTRY_VERIFY(notifications.isAuthorized());
        QVERIFY(refreshWith(m_server, *delegate,
                            catalogue(QStringLiteral("0.00000125"),
                                      {QStringLiteral("x/new"), QStringLiteral("y/newer")})));
        QTRY_COMPARE(server.calls().size(), 2);
        QVERIFY2(server.calls().at(0).body.contains(QStringLiteral("newer")),
                 qPrintable(server.calls().at(0).body));
        QCOMPARE(server.calls().at(1).summary, QStringLiteral("GPT-5: price up"));
        QVERIFY(refreshWith(m_server, *delegate,
                            catalogue(QStringLiteral("0.0000005"),
                                      {QStringLiteral("x/new"), QStringLiteral("y/newer")})));
        QTRY_COMPARE(server.calls().size(), 3);
        QCOMPARE(server.calls().at(2).summary, QStringLiteral("GPT-5 dropped below threshold"));
        QTest::qWait(50); // nothing more arrives
        QCOMPARE(server.calls().size(), 3);
        notifications.removeAlert(gpt5);
    }

    // The panel restarts: the icon goes with the old watcher and registers with the new one,
    // showing the label as it stands now, including what changed while no panel was there.
    void watcherRestarts() {
        testenv::FakeWatcher watcher;
        QVERIFY(watcher.start());
        m_server.setResponse("/models", 200, catalogue(QStringLiteral("0.00000125")));
        auto delegate = launch();
        QVERIFY(watcher.waitForItems(1));
        const auto label = [&] {
            return watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString();
        };
        QTRY_COMPARE(label(), QStringLiteral("✦ GPT-5 $3"));

        FaultLog log;
        watcher.stop();
        // The tray icon would stand in; this desktop has no tray either, and says so once.
        QTRY_COMPARE(appLines(log).size(), 2);
        QCOMPARE(appLines(log),
                 (QStringList{QStringLiteral("pricelark.tray: The status notifier watcher has "
                                             "gone; the item registers again when the panel "
                                             "starts a new one"),
                              QStringLiteral("pricelark.tray: Neither a status notifier watcher "
                                             "nor a system tray is running; the icon appears "
                                             "once a watcher starts")}));
        QVERIFY(refreshWith(m_server, *delegate, catalogue(QStringLiteral("0.000005"))));
        QCOMPARE(delegate->statusItem()->label(), QStringLiteral("✦ GPT-5 $6"));
        const QByteArray history = testenv::readFile(historyPath());
        QVERIFY(!history.isEmpty());
        platform::appSettings().sync();
        const QByteArray settings = testenv::readFile(platform::appSettings().fileName());

        QVERIFY(watcher.start());
        QVERIFY(watcher.waitForItems(1));
        QCOMPARE(watcher.registrationCount(), 2);
        QCOMPARE(label(), QStringLiteral("✦ GPT-5 $6"));
        QCOMPARE(delegate->modelStore().models().size(), 2);
        // The new panel changed nothing on disk.
        QCOMPARE(testenv::readFile(historyPath()), history);
        platform::appSettings().sync();
        QCOMPARE(testenv::readFile(platform::appSettings().fileName()), settings);
        QCOMPARE(appLines(log).size(), 2);
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestFaultsDesktop)
#include "tst_faults_desktop.moc"
