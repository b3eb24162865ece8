#include "platform/core/Settings.h"
#include "support/FaultLog.h"
#include "support/TestEnv.h"
#include "tracking/WorkloadSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using catalogue::CacheLifetime;
using catalogue::Workload;

Q_DECLARE_METATYPE(Workload)

class TestWorkloadSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;

private slots:
    void init() {
        m_settings = platform::settingsAt(m_dir.filePath(u"w.ini"_s));
        m_settings->clear();
    }

    // A fresh install: the calculator's default call, not in use, nothing written.
    void defaults() {
        const WorkloadSettings store(*m_settings);
        QCOMPARE(store.workload(), Workload());
        QCOMPARE(store.inUse(), false);
        QCOMPARE(store.cacheLifetime(), u"none"_s);
        QCOMPARE(store.appliedText(), QString());
        QVERIFY(m_settings->allKeys().isEmpty());
    }

    // Files written before the workload existed keep their calculator values: the keys are
    // the calculator's.
    void readsTheCalculatorsKeys() {
        m_settings->setValue(u"calc.inputTokens"_s, 50000);
        m_settings->setValue(u"calc.outputTokens"_s, u"2000"_s);
        m_settings->setValue(u"calc.cachedPercent"_s, 80);
        const WorkloadSettings store(*m_settings);
        QCOMPARE(store.workload(), (Workload{50000, 2000, 80, 0, CacheLifetime::none}));
        QCOMPARE(store.text(), u"in=50k,out=2k,cached=80"_s);
    }

    // What is set is stored under its key, survives a restart, and is announced once.
    void writesPersistAndNotify() {
        {
            WorkloadSettings store(*m_settings);
            QSignalSpy changed(&store, &WorkloadSettings::workloadChanged);
            QSignalSpy applied(&store, &WorkloadSettings::appliedTextChanged);
            store.setInputTokens(50000);
            store.setInputTokens(50000);
            store.setCacheLifetime(u"1h"_s);
            store.setWrittenPercent(10);
            QCOMPARE(changed.count(), 3);
            QCOMPARE(applied.count(), 0); // not in use: the prices do not move
            QSignalSpy inUse(&store, &WorkloadSettings::inUseChanged);
            store.setInUse(true);
            store.setInUse(true);
            QCOMPARE(inUse.count(), 1);
            QCOMPARE(applied.count(), 1);
            store.setOutputTokens(2000);
            QCOMPARE(applied.count(), 2);
        }
        // As a later launch reads the file.
        m_settings->sync();
        m_settings = platform::settingsAt(m_settings->fileName());
        QCOMPARE(m_settings->value(u"calc.inputTokens"_s).toDouble(), 50000.0);
        QCOMPARE(m_settings->value(u"calc.writtenPercent"_s).toDouble(), 10.0);
        QCOMPARE(m_settings->value(u"calc.cacheLifetime"_s).toString(), u"1h"_s);
        QCOMPARE(m_settings->value(u"priceForWorkload"_s).toString(), u"true"_s);
        const WorkloadSettings store(*m_settings);
        QCOMPARE(store.appliedText(), u"in=50k,out=2k,cached=0,write=10,ttl=1h"_s);
    }

    // Out of range, a stored or given value is brought to its nearest bound with one log line
    // for its key; text that is no number reads as the default.
    void clamping_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Workload>("read");
        QTest::addColumn<int>("lines");
        const Workload d;
        QTest::newRow("negative tokens")
            << u"calc.inputTokens"_s << QVariant(-7) << Workload{0, d.outputTokens, 0, 0, {}} << 1;
        QTest::newRow("too many tokens") << u"calc.outputTokens"_s << QVariant(2e7)
                                         << Workload{d.inputTokens, 1e7, 0, 0, {}} << 1;
        QTest::newRow("a share above 100")
            << u"calc.cachedPercent"_s << QVariant(150)
            << Workload{d.inputTokens, d.outputTokens, 100, 0, {}} << 1;
        QTest::newRow("no number") << u"calc.inputTokens"_s << QVariant(u"lots"_s) << d << 1;
        QTest::newRow("an unknown lifetime")
            << u"calc.cacheLifetime"_s << QVariant(u"1d"_s) << d << 1;
    }

    void clamping() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(Workload, read);
        QFETCH(int, lines);
        m_settings->setValue(key, stored);
        FaultLog log;
        const WorkloadSettings store(*m_settings);
        QCOMPARE(store.workload(), read);
        QCOMPARE(store.workload(), read);
        QCOMPARE(log.warnings().size(), lines);
        QVERIFY(log.warnings().constFirst().contains(key));
        QCOMPARE(m_settings->value(key), stored); // the file keeps what it holds
    }

    void clampedWrites() {
        WorkloadSettings store(*m_settings);
        FaultLog log;
        store.setCachedPercent(120);
        QCOMPARE(store.cachedPercent(), 100.0);
        store.setInputTokens(-1);
        QCOMPARE(store.inputTokens(), 0.0);
        store.setOutputTokens(qQNaN());
        QCOMPARE(store.outputTokens(), 1500.0);
        store.setCacheLifetime(u"forever"_s);
        QCOMPARE(store.cacheLifetime(), u"none"_s);
        QCOMPARE(log.warnings().size(), 4);
        QCOMPARE(m_settings->value(u"calc.cachedPercent"_s).toDouble(), 100.0);
    }

    // The written share is what the cached share leaves, and nothing without a lifetime;
    // what was stored comes back when the cache allows it again. Not a fault: no log line.
    void writtenShareFollowsTheCache() {
        WorkloadSettings store(*m_settings);
        store.setCacheLifetime(u"5m"_s);
        store.setCachedPercent(70);
        store.setWrittenPercent(20);
        FaultLog log;
        store.setCachedPercent(90);
        QCOMPARE(store.writtenPercent(), 10.0);
        store.setCacheLifetime(u"none"_s);
        QCOMPARE(store.writtenPercent(), 0.0);
        store.setCacheLifetime(u"1h"_s);
        store.setCachedPercent(70);
        QCOMPARE(store.writtenPercent(), 20.0);
        QCOMPARE(log.warnings(), QStringList());
    }
};

PRICELARK_TEST_MAIN(TestWorkloadSettings)
#include "tst_workloadsettings.moc"
