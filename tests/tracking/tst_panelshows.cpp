// The "Panel shows" preference: what the status item shows where the panel may draw no label.

#include "platform/Settings.h"
#include "support/TestEnv.h"
#include "tracking/Prefs.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPanelShows : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QSettings> m_settings;

    void reopen() {
        m_settings->sync();
        m_settings = platform::settingsAt(m_path);
    }

private slots:
    void init() {
        m_path = m_dir.filePath(QStringLiteral("p.ini"));
        QFile::remove(m_path);
        m_settings = platform::settingsAt(m_path);
    }

    void freshInstallIsAutomatic() {
        Prefs prefs(*m_settings);
        QCOMPARE(prefs.panelShows(), QStringLiteral("automatic"));
        QVERIFY(m_settings->allKeys().isEmpty());
    }

    // As the settings file holds it, written by this version, by hand or by another version:
    // the three values read as themselves, anything else as "automatic", said once in the log.
    void storedValues_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("reported");
        QTest::newRow("label") << QVariant(QStringLiteral("label")) << QStringLiteral("label")
                               << false;
        QTest::newRow("icon") << QVariant(QStringLiteral("icon")) << QStringLiteral("icon")
                              << false;
        QTest::newRow("automatic")
            << QVariant(QStringLiteral("automatic")) << QStringLiteral("automatic") << false;
        QTest::newRow("other case")
            << QVariant(QStringLiteral("Icon")) << QStringLiteral("automatic") << true;
        QTest::newRow("unknown word")
            << QVariant(QStringLiteral("sideways")) << QStringLiteral("automatic") << true;
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("automatic") << true;
        QTest::newRow("a list") << QVariant(
                                       QStringList{QStringLiteral("icon"), QStringLiteral("label")})
                                << QStringLiteral("automatic") << true;
    }

    void storedValues() {
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        QFETCH(bool, reported);
        m_settings->setValue(Prefs::panelShowsKey, stored);
        reopen();
        Prefs prefs(*m_settings);
        if (reported)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("Ignoring panelShows")));
        QCOMPARE(prefs.panelShows(), read);
        // The item asks again at every label update: one line per bad key, not one per read.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(prefs.panelShows(), read);
        // Reading leaves the file as it was.
        QCOMPARE(m_settings->value(Prefs::panelShowsKey), stored);
    }

    void writesPersistAndNotify() {
        {
            Prefs prefs(*m_settings);
            QSignalSpy changed(&prefs, &Prefs::panelShowsChanged);
            prefs.setPanelShows(QStringLiteral("icon"));
            prefs.setPanelShows(QStringLiteral("icon"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(prefs.panelShows(), QStringLiteral("icon"));
        }
        reopen();
        QCOMPARE(m_settings->value(QStringLiteral("panelShows")).toString(),
                 QStringLiteral("icon"));
        Prefs prefs(*m_settings);
        QCOMPARE(prefs.panelShows(), QStringLiteral("icon"));
        QSignalSpy changed(&prefs, &Prefs::panelShowsChanged);
        prefs.setPanelShows(QStringLiteral("automatic"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefs.panelShows(), QStringLiteral("automatic"));
    }

    // A value the app cannot read back is never stored: the choice stays as it was.
    void unknownValuesAreNotWritten() {
        Prefs prefs(*m_settings);
        prefs.setPanelShows(QStringLiteral("label"));
        QSignalSpy changed(&prefs, &Prefs::panelShowsChanged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Not storing panelShows")));
        prefs.setPanelShows(QStringLiteral("both"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(prefs.panelShows(), QStringLiteral("label"));
        reopen();
        QCOMPARE(m_settings->value(Prefs::panelShowsKey).toString(), QStringLiteral("label"));
    }
};

PRICELARK_TEST_MAIN(TestPanelShows)

#include "tst_panelshows.moc"
