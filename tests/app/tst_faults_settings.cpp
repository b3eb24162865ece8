// The settings file is the user's to edit (and older or newer versions write it too), so every
// key the app reads may hold a value of the wrong type. For each kind of bad value, written
// under every key at once: every store starts, reads a usable value (its default where the
// value makes no sense), logs at most one line per key it rejects, and takes a good value when
// one is set. The one-shot print mode runs through the same file and still prints.

#include "app/tray/UpdateChecker.h"
#include "config/ConfigStore.h"
#include "notify/NotificationService.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "platform/desktop/DesktopNotifications.h"
#include "support/FaultLog.h"
#include "support/FaultProcess.h"
#include "support/TestEnv.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/WorkloadSettings.h"
#include "ui/calculator/CalculatorSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Every key the app reads from its settings.
QStringList everyKey() {
    // These 20 keys (six from Prefs, four from WorkloadSettings, three from CalculatorSettings,
    // two each from ConfigStore, NotificationService and UpdateChecker, one from Pins) are written
    // by writeSettings. Their count also caps the warnings that wrongTypes accepts.
    return {Prefs::showInMenuBarKey,
            Prefs::refreshIntervalMinKey,
            Prefs::defaultFilterKey,
            Prefs::titleStyleKey,
            Prefs::launchAtLoginKey,
            Prefs::lightThemeKey,
            Pins::key,
            ConfigStore::cachedKey,
            ConfigStore::lastFetchKey,
            NotificationService::alertsKey,
            NotificationService::seenIdsKey,
            CalculatorSettings::inputTokensKey,
            CalculatorSettings::outputTokensKey,
            CalculatorSettings::callsPerMonthKey,
            WorkloadSettings::cachedPercentKey,
            WorkloadSettings::writtenPercentKey,
            WorkloadSettings::cacheLifetimeKey,
            WorkloadSettings::inUseKey,
            app::UpdateChecker::lastCheckKey,
            app::UpdateChecker::announcedKey};
}

// Both overrides do nothing. queryAuthorization never calls its callback, so any authorization
// request stays unanswered for the whole test.
class SilentDesktop : public platform::DesktopNotifications {
public:
    void post(const QString&, const QString&, const QString&) override {}
    void queryAuthorization(QObject*, AuthorizationCallback) override {}
};

} // namespace

class TestFaultsSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared before m_http, which keeps a pointer to it. Members are built in declaration order,
    // so the manager exists first.
    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};

    // The file as the app finds it: ~/.config/Pricelark/Pricelark.conf, every key holding
    // `rawValue` exactly as written in the INI text.
    QString writeSettings(const QByteArray& rawValue) {
        // The result of mkpath is not checked. If it fails, the open below fails and qFatal stops
        // the run.
        const QString dir = m_home.filePath(QStringLiteral("config/Pricelark"));
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/Pricelark.conf");
        QFile file(path);
        // Truncate is needed because every row of both test functions writes the same path.
        // Otherwise a previous row's keys, including the good values wrongTypes sets, would
        // survive into the next row.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write("[General]\n");
        for (const QString& key : everyKey())
            file.write(key.toUtf8() + '=' + rawValue + '\n');
        return path;
    }

private slots:
    void wrongTypes_data() {
        QTest::addColumn<QByteArray>("rawValue");
        QTest::newRow("list") << QByteArray("a, b, c");
        // The doubled backslashes leave the escape sequences in the file text itself, for
        // QSettings to decode when it reads the file.
        QTest::newRow("byte array") << QByteArray("@ByteArray(\\xff\\0{[garbage)");
        QTest::newRow("negative number") << QByteArray("-1");
        // 1e999 is beyond the range of a double.
        QTest::newRow("out-of-range number") << QByteArray("1e999");
        QTest::newRow("not a number") << QByteArray("nan");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("boolean") << QByteArray("true");
        QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("broken date-time") << QByteArray("@DateTime(garbage)");
        QTest::newRow("unknown variant type")
            << QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\fQFakeType\\0\\x1\\x2)");
        QTest::newRow("list claiming 2^31 entries")
            << QByteArray("@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");
        QTest::newRow("JSON of the wrong shape") << QByteArray("\"{\\\"modelId\\\":1}\"");
        // 102,400 bytes for each of the 20 keys, about 2 MB of values in one file.
        QTest::newRow("100 kB of text") << QByteArray(100 * 1024, 'x');
    }

    void wrongTypes() {
        QFETCH(QByteArray, rawValue);
        const QString path = writeSettings(rawValue);
        auto settings = platform::settingsAt(path);
        // The file itself must parse cleanly for every row. What is tested is how each store
        // handles the values, not how QSettings handles the file.
        QCOMPARE(settings->status(), QSettings::NoError);

        // Created before any store, so whatever the stores log while reading, including from their
        // constructors, is in log.warnings() below.
        FaultLog log;
        Prefs prefs(*settings);
        // Only refreshIntervalMin has a range the test checks. The other getters are called so
        // each bad value is read at least once, and Q_UNUSED keeps the compiler quiet about the
        // unused results.
        const bool showInMenuBar = prefs.showInMenuBar();
        QVERIFY(prefs.refreshIntervalMin() > 0);
        const QString filter = prefs.defaultFilter();
        const QString style = prefs.titleStyle();
        const bool launchAtLogin = prefs.launchAtLogin();
        const bool lightTheme = prefs.lightTheme();
        Q_UNUSED(showInMenuBar)
        Q_UNUSED(filter)
        Q_UNUSED(style)
        Q_UNUSED(launchAtLogin)
        Q_UNUSED(lightTheme)

        Pins pins(*settings);
        for (const QString& id : pins.ids())
            QVERIFY(!id.isNull());

        // Nothing answers on port 1, and config() is compared at once after construction. So a bad
        // cached value under cachedKey must leave the built-in document in place.
        ConfigStore config(*settings, m_http, QUrl(QStringLiteral("http://127.0.0.1:1/config")));
        QCOMPARE(config.config(), RemoteConfig::builtIn());

        SilentDesktop desktop;
        NotificationService notifications(*settings, desktop);
        QVERIFY(notifications.alerts().isEmpty());
        // One id and an empty second argument, so the service runs its seen-ids handling over
        // whatever bad value seenIdsKey held.
        notifications.observeCatalog({QStringLiteral("a/b")}, {});

        WorkloadSettings workload(*settings);
        CalculatorSettings calculator(*settings, workload);
        // Finite and non-negative rules out what the -1, 1e999 and nan rows could otherwise leave
        // behind.
        for (double v :
             {calculator.inputTokens(), calculator.outputTokens(), calculator.callsPerMonth()})
            QVERIFY(std::isfinite(v) && v >= 0);
        // changed is false when clamped finds nothing to correct, so the workload read from bad
        // values is already inside clamped's limits.
        QCOMPARE(catalogue::clamped(workload.workload()).changed, false);
        // inUse may be true only for the "true" row, the one raw value that is a valid boolean.
        QVERIFY(!workload.inUse() || rawValue == "true");

        app::UpdateChecker updates(m_http, QUrl(QStringLiteral("http://127.0.0.1:1/appcast.xml")),
                                   QStringLiteral("1.0"), *settings);
        // Whatever lastCheckKey held, the first scheduled check must fall between firstCheckDelay
        // and checkInterval.
        updates.startScheduledChecks();
        const auto delay = std::chrono::milliseconds(updates.scheduleTimer().interval());
        QVERIFY(delay >= app::UpdateChecker::firstCheckDelay);
        QVERIFY(delay <= app::UpdateChecker::checkInterval);

        // At most one line per rejected key, each naming its key.
        const QStringList warnings = log.warnings();
        const QStringList keys = everyKey();
        // At most 20 lines, one per key. The loop below then requires each line to contain some
        // key's name.
        QVERIFY2(warnings.size() <= keys.size(), qPrintable(warnings.join(u'\n')));
        for (const QString& line : warnings) {
            QVERIFY2(std::any_of(keys.cbegin(), keys.cend(),
                                 [&](const QString& key) { return line.contains(key); }),
                     qPrintable(line));
        }

        // A good value replaces the bad one.
        prefs.setTitleStyle(QStringLiteral("name"));
        QCOMPARE(prefs.titleStyle(), QStringLiteral("name"));
        prefs.setRefreshIntervalMin(45);
        QCOMPARE(prefs.refreshIntervalMin(), 45);
        // Only flipped, not read back. It makes one more key be written over a bad value before
        // the sync.
        prefs.setLightTheme(!prefs.lightTheme());
        pins.toggle(QStringLiteral("x/y"));
        QVERIFY(pins.contains(QStringLiteral("x/y")));
        notifications.setAlert(QStringLiteral("x/y"), 2.5);
        calculator.setInputTokens(7);
        QCOMPARE(calculator.inputTokens(), 7.0);
        // Writing back over the bad values must also leave QSettings without an error.
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);

        // A second QSettings on the same path shows the new values reached the file, not just the
        // first object's cache.
        auto reread = platform::settingsAt(path);
        QCOMPARE(Prefs(*reread).titleStyle(), QStringLiteral("name"));
        QCOMPARE(Pins(*reread).contains(QStringLiteral("x/y")), true);
        SilentDesktop desktop2;
        // Exactly one alert: the x/y alert set above. Nothing from the bad alertsKey value
        // survives alongside it.
        QCOMPARE(NotificationService(*reread, desktop2).alerts().size(), 1);
    }

    // Same rows as wrongTypes, so every bad value is also run through the program.
    void printModeReadsThroughIt_data() { wrongTypes_data(); }
    void printModeReadsThroughIt() {
        QFETCH(QByteArray, rawValue);
        // The returned path is not needed. The program finds the file because runProgram gets
        // m_home's path.
        writeSettings(rawValue);
        const ProgramRun run = runProgram(
            QStringLiteral(PRICELARK_BINARY),
            {QStringLiteral("--print"), QStringLiteral("--json"), QStringLiteral("--catalogue-url"),
             QUrl::fromLocalFile(testenv::fixturePath(QStringLiteral("2026-08-19.json")))
                 .toString(),
             QStringLiteral("--config-url"), QStringLiteral("http://127.0.0.1:1/config.json")},
            m_home.path());
        QVERIFY2(!run.crashed, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        const QJsonObject root = QJsonDocument::fromJson(run.out).object();
        // The label must start with the ✦ sign, as the label checks in the other tests do.
        QVERIFY(root.value(QStringLiteral("label")).toString().startsWith(QStringLiteral("✦")));
        QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 15);
    }
};

PRICELARK_TEST_MAIN(TestFaultsSettings)
#include "tst_faults_settings.moc"
