/*
 * Tests freshnessOf, freshnessName and retryDelay, plus CatalogueCache, which stores a fetched
 * body with its fetch time and loads them back. Freshness rows vary the fetch time and the last
 * attempt's failure at one fixed now with a 30-minute interval. Data is live for under two
 * intervals and stale after, stale when the last try failed or the fetch time is in the future,
 * and offline with no data. retryDelay doubles from one minute per failure, capped by the
 * interval. The cache tests show load fails until a store succeeds or when the time file is
 * missing or bad, and that a refused write keeps the previous time.
 */
#include "catalogue/models/Freshness.h"
#include "catalogue/store/CatalogueCache.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Fixed moment so every row is an offset from it, independent of the clock.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
} // namespace

class TestFreshness : public QObject {
    Q_OBJECT

private slots:
    void freshness_data() {
        QTest::addColumn<QDateTime>("fetchedAt");
        QTest::addColumn<bool>("lastAttemptFailed");
        QTest::addColumn<Freshness>("expected");
        QTest::addColumn<QString>("name");

        // Refresh interval 30 minutes throughout: live for an hour after the fetch.
        QTest::newRow("no data") << QDateTime() << false << Freshness::Offline << "offline";
        QTest::newRow("no data, failed") << QDateTime() << true << Freshness::Offline << "offline";
        QTest::newRow("just fetched") << now << false << Freshness::Live << "live";
        // 3599 s is under two 30-minute intervals, so still live.
        QTest::newRow("59:59 old") << now.addSecs(-3599) << false << Freshness::Live << "live";
        // At exactly 3600 s the data turns stale; the bound is exclusive.
        QTest::newRow("an hour old") << now.addSecs(-3600) << false << Freshness::Stale << "stale";
        // A failed last attempt demotes even one-minute-old data.
        QTest::newRow("fresh, but the last try failed")
            << now.addSecs(-60) << true << Freshness::Stale << "stale";
        // The clock was set back after the fetch: the data's age is unknown.
        QTest::newRow("fetched in the future")
            << now.addSecs(600) << false << Freshness::Stale << "stale";
        // Any positive gap into the future counts, down to one second.
        QTest::newRow("fetched a second in the future")
            << now.addSecs(1) << false << Freshness::Stale << "stale";
        QTest::newRow("fetched a day in the future")
            << now.addDays(1) << false << Freshness::Stale << "stale";
    }

    void freshness() {
        QFETCH(QDateTime, fetchedAt);
        QFETCH(bool, lastAttemptFailed);
        QFETCH(Freshness, expected);
        QFETCH(QString, name);
        const Freshness state = freshnessOf(fetchedAt, lastAttemptFailed, now, 30min);
        QCOMPARE(state, expected);
        QCOMPARE(freshnessName(state), name);
    }

    void retryDelay_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("intervalMinutes");
        QTest::addColumn<int>("expectedSeconds");

        // Doubling from 60 s: failures n gives 60 * 2^(n-1), so the fifth gives 960.
        QTest::newRow("first failure") << 1 << 30 << 60;
        QTest::newRow("second") << 2 << 30 << 120;
        QTest::newRow("third") << 3 << 30 << 240;
        QTest::newRow("fourth") << 4 << 30 << 480;
        QTest::newRow("fifth") << 5 << 30 << 960;
        // The sixth would be 1920 s, above the 30-minute interval, so 1800.
        QTest::newRow("sixth, capped by the interval") << 6 << 30 << 1800;
        QTest::newRow("hundredth, capped") << 100 << 30 << 1800;
        // A zero interval still yields 1 s.
        QTest::newRow("interval shorter than a minute") << 1 << 0 << 1;
        // The twelfth failure would be 60 * 2048 = 122880 s, capped at the day's 86400.
        QTest::newRow("day-long interval") << 12 << 1440 << 86400;
    }

    void retryDelay() {
        QFETCH(int, failures);
        QFETCH(int, intervalMinutes);
        QFETCH(int, expectedSeconds);
        // The leading :: reaches the free retryDelay, which this slot's own name would otherwise
        // hide.
        QCOMPARE(::retryDelay(failures, std::chrono::minutes(intervalMinutes)).count(),
                 expectedSeconds);
    }

    void cacheRoundTrip() {
        const QTemporaryDir dir;
        // The subfolder does not exist yet, so the store below succeeding shows it creates the
        // parent folder.
        const QString path = dir.filePath(QStringLiteral("Pricelark/catalogue.json"));
        const CatalogueCache cache(path);
        // Before any store, there is nothing to load.
        QVERIFY(!cache.load());

        // The 123 ms part checks that the time round-trips to the millisecond.
        const QDateTime fetched = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
        const QUrl address(QStringLiteral("http://127.0.0.1:1/api/v1/models"));
        QVERIFY(cache.store(QByteArrayLiteral("{\"data\":[]}"), fetched, address));
        const auto loaded = cache.load();
        QVERIFY(loaded);
        QCOMPARE(loaded->body, QByteArrayLiteral("{\"data\":[]}"));
        QCOMPARE(loaded->fetchedAt, fetched);

        // A later store replaces both.
        QVERIFY(cache.store(QByteArrayLiteral("{\"data\":[1]}"), fetched.addSecs(60), address));
        // Both the time and the body come from the second store.
        QCOMPARE(cache.load()->fetchedAt, fetched.addSecs(60));
        QCOMPARE(cache.load()->body, QByteArrayLiteral("{\"data\":[1]}"));
    }

    // The body file always exists here; only the time file varies.
    void cacheThatCannotBeRead_data() {
        QTest::addColumn<QByteArray>("timeText");
        QTest::addColumn<bool>("timeFile");
        QTest::newRow("no time file") << QByteArray() << false;
        QTest::newRow("time that does not parse") << QByteArrayLiteral("yesterday") << true;
        QTest::newRow("empty time") << QByteArray() << true;
    }

    void cacheThatCannotBeRead() {
        QFETCH(QByteArray, timeText);
        QFETCH(bool, timeFile);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.json"));
        const CatalogueCache cache(path);
        // Writes the body directly, bypassing store, so only the time file decides the outcome.
        testenv::writeFile(path, QByteArrayLiteral("{\"data\":[]}"));
        if (timeFile)
            testenv::writeFile(cache.timePath(), timeText);
        // A body without a readable time is not loaded.
        QVERIFY(!cache.load());
    }

    void refusedWriteKeepsThePreviousCache() {
        const QTemporaryDir temporary;
        const QString dir = temporary.path();
        const CatalogueCache cache(dir + QStringLiteral("/catalogue.json"));
        const QUrl address(QStringLiteral("http://127.0.0.1:1/api/v1/models"));
        // A first store that succeeds, giving a previous state to keep.
        QVERIFY(cache.store(QByteArrayLiteral("old"), now, address));
        // A folder where the file should be makes the rename fail, as a full or read-only disk
        // would; the previous body and time stay.
        QFile::remove(dir + QStringLiteral("/catalogue.json"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/catalogue.json")));
        // QTest fails the test if this warning is not emitted, so the failed store must report it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("could not be written")));
        QVERIFY(!cache.store(QByteArrayLiteral("new"), now.addSecs(60), address));
        // The first line of the time file still holds the first store's time, in ISO form with
        // milliseconds.
        QCOMPARE(testenv::readFile(cache.timePath()).split('\n').first(),
                 now.toString(Qt::ISODateWithMs).toLatin1());
    }
};

PRICELARK_TEST_MAIN(TestFreshness)
#include "tst_freshness.moc"
