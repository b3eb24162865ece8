// What a refresh does to the files on disk when the disk does not cooperate, end to end: the
// loopback server serves the catalogue, the catalogue store hands each fetch to the real price
// history (wired as the app wires it) over real files. A fetch on a new day must record the
// day's prices; when they cannot be written, the refresh still succeeds, the history keeps
// them in memory, the file on disk stays as it was (never half-written, no stray temporary
// files), the log gets one clear line, and the next write that can succeed saves everything.

#include "app/common/TrackingWiring.h"
#include "catalogue/store/ModelStore.h"
#include "notify/NotificationService.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "platform/desktop/DesktopNotifications.h"
#include "support/CatalogueBuilder.h"
#include "support/FaultFiles.h"
#include "support/FaultLog.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "tracking/PriceHistory.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// A desktop that never lets anything be shown: these tests are about files.
class SilentDesktop : public platform::DesktopNotifications {
public:
    void post(const QString&, const QString&, const QString&) override {}
    void queryAuthorization(QObject* context, AuthorizationCallback done) override {
        QMetaObject::invokeMethod(
            context, [done] { done(Authorization::Denied); }, Qt::QueuedConnection);
    }
};

QList<CuratedModel> curated() {
    return {CuratedModel{QStringLiteral("a/one"), QStringLiteral("fast"), 60, 100, {}, 1, 0},
            CuratedModel{QStringLiteral("b/two"), QStringLiteral("open"), 50, 80, {}, 2, 0}};
}

} // namespace

class TestFaultsFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_dataDir;
    QString m_historyPath;
    QDateTime m_now;
    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    LoopbackServer m_server;
    std::unique_ptr<QSettings> m_settings;
    SilentDesktop m_desktop;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<PriceHistory> m_history;
    std::unique_ptr<NotificationService> m_notifications;

    // The app's pieces over this test's files, as at a launch.
    void launch() {
        const auto clock = [this] { return m_now; };
        m_store =
            std::make_unique<ModelStore>(m_http, m_server.url("/api/v1/models"), curated, clock);
        m_history = std::make_unique<PriceHistory>(m_historyPath, clock);
        m_notifications = std::make_unique<NotificationService>(*m_settings, m_desktop);
        app::connectTracking(*m_store, *m_history, *m_notifications);
    }

    // One refresh on the given day (noon, local time); it must succeed whatever the disk does.
    void fetchOnDay(int day) {
        m_now = QDateTime(QDate(2026, 8, day), QTime(12, 0)).toUTC();
        bool done = false;
        m_store->refresh([&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY2(!m_store->lastError(), qPrintable(m_store->lastErrorText()));
        QCOMPARE(m_store->models().size(), 2);
    }

    QStringList dataFiles() const {
        return QDir(m_dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                         QDir::Name);
    }

    // After a write that failed: the day's prices are in memory, the file is what it was, no
    // temporary file is left, and one line says so.
    void verifyRefusedWrite(const FaultLog& log, const QByteArray& before, int snapshots,
                            const QStringList& files) {
        QCOMPARE(m_history->snapshots().size(), snapshots);
        QCOMPARE(testenv::readFile(m_historyPath), before);
        QCOMPARE(dataFiles(), files);
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(
                     QStringLiteral("pricelark.history: Could not write the price history to ") +
                     m_historyPath),
                 qPrintable(warnings.first()));
    }

    // Afterwards, with the disk back to normal, the next day's write saves all days.
    void verifyRecovery(int day, int snapshots) {
        fetchOnDay(day);
        const auto onDisk = history::decodeHistory(testenv::readFile(m_historyPath));
        QVERIFY2(onDisk.ok(), qPrintable(onDisk.error()));
        QCOMPARE(onDisk.value(), m_history->snapshots());
        QCOMPARE(onDisk.value().size(), snapshots);
    }

private slots:
    void init() {
        QVERIFY(m_root.isValid());
        const QString base = m_root.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        m_dataDir = base + QStringLiteral("/data/Pricelark");
        m_historyPath = m_dataDir + QStringLiteral("/history.json");
        QVERIFY(QDir().mkpath(m_dataDir));
        m_settings = platform::settingsAt(base + QStringLiteral("/settings.ini"));
        m_server.setResponse("/api/v1/models", 200,
                             CatalogueBuilder()
                                 .add(QStringLiteral("a/one"), QStringLiteral("A: One"))
                                 .add(QStringLiteral("b/two"), QStringLiteral("B: Two"))
                                 .json());
    }

    void cleanup() {
        m_store.reset();
        m_notifications.reset();
        m_history.reset();
        m_settings.reset();
    }

    void readOnlyDataDirectory() {
        launch();
        fetchOnDay(1);
        const QByteArray day1 = testenv::readFile(m_historyPath);
        QVERIFY(!day1.isEmpty());

        {
            const ReadOnlyDirectory readOnly(m_dataDir);
            FaultLog log;
            fetchOnDay(2);
            verifyRefusedWrite(log, day1, 4, {QStringLiteral("history.json")});
        }
        verifyRecovery(3, 6);
    }

    void diskFullFileSizeLimit() {
        launch();
        fetchOnDay(1);
        const QByteArray day1 = testenv::readFile(m_historyPath);
        {
            // Room for the first day's file, not for the second's.
            const FileSizeLimit nearlyFull(rlim_t(day1.size()) + 16);
            FaultLog log;
            fetchOnDay(2);
            verifyRefusedWrite(log, day1, 4, {QStringLiteral("history.json")});
        }
        verifyRecovery(3, 6);
    }

    void diskFullTinyFileSystem() {
        const QString why = mountTinyFileSystem(m_dataDir, 8192);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        launch();
        fetchOnDay(1);
        const QByteArray day1 = testenv::readFile(m_historyPath);
        // The history takes one of the two pages; something else takes the other.
        QFile filler(m_dataDir + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(4096, 'x')), 4096);
        filler.close();
        {
            FaultLog log;
            fetchOnDay(2);
            verifyRefusedWrite(log, day1, 4,
                               {QStringLiteral("filler"), QStringLiteral("history.json")});
        }
        QVERIFY(QFile::remove(m_dataDir + QStringLiteral("/filler")));
        verifyRecovery(3, 6);
        m_history.reset();
        unmountTinyFileSystem(m_dataDir);
    }

    // Somebody (or something) made a directory where the file goes. It is kept, moved aside
    // with what it holds, and a new history starts.
    void historyFileIsADirectory() {
        QVERIFY(QDir().mkpath(m_historyPath));
        QFile inside(m_historyPath + QStringLiteral("/keep.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("precious");
        inside.close();

        launch();
        QVERIFY(m_history->snapshots().isEmpty());
        FaultLog log;
        fetchOnDay(1);
        QVERIFY(QFileInfo(m_historyPath).isFile());
        const auto onDisk = history::decodeHistory(testenv::readFile(m_historyPath));
        QVERIFY2(onDisk.ok(), qPrintable(onDisk.error()));
        QCOMPARE(onDisk.value().size(), 2);
        const QStringList files = dataFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(files.at(1).startsWith(QLatin1String("history.json.broken-")));
        QCOMPARE(testenv::readFile(m_dataDir + QLatin1Char('/') + files.at(1) +
                                   QStringLiteral("/keep.txt")),
                 QByteArray("precious"));
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String("it is a directory")),
                 qPrintable(warnings.first()));
    }

    // The data directory itself is a file: nothing can be written, nothing is lost, the app
    // runs on.
    void dataDirectoryIsAFile() {
        QVERIFY(QDir(m_dataDir).removeRecursively());
        QFile blocker(m_dataDir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a directory");
        blocker.close();

        launch();
        FaultLog log;
        fetchOnDay(1);
        QCOMPARE(m_history->snapshots().size(), 2);
        QCOMPARE(testenv::readFile(m_dataDir), QByteArray("not a directory"));
        QCOMPARE(log.warnings().size(), 1);
    }
};

PRICELARK_TEST_MAIN(TestFaultsFiles)
#include "tst_faults_files.moc"
