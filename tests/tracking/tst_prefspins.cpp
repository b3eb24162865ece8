/*
 * Tests how Prefs, Pins and UserModels store and read their values in an INI file in a temporary
 * directory. init deletes the file so each test starts empty, and reopen() syncs and builds a new
 * settings object over the same file, so a value seen after it was really written. The cases cover
 * defaults that write nothing, change signals only on real changes, and stored values of the wrong
 * type or out of range. Such values read as the default or are clamped, with one warning per key.
 * They stay in the file until a write replaces them.
 */
#include "platform/core/Settings.h"
#include "support/FaultLog.h"
#include "support/TestEnv.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/UserModels.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPrefsPins : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Same file name in each test; init removes it, so no test sees another's keys.
    QString m_path;
    std::unique_ptr<QSettings> m_settings;

    // A new settings object over the same file, as a later launch would see it.
    void reopen() {
        // Writes pending changes to disk before a second settings object parses the file.
        m_settings->sync();
        m_settings = platform::settingsAt(m_path);
    }

private slots:
    void init() {
        m_path = m_dir.filePath(QStringLiteral("p.ini"));
        // The temporary directory lives for the whole test object, so the file from the previous
        // test must be deleted here.
        QFile::remove(m_path);
        m_settings = platform::settingsAt(m_path);
    }

    void freshInstallDefaults() {
        Prefs prefs(*m_settings);
        QCOMPARE(prefs.titleStyle(), QStringLiteral("name+price"));
        QCOMPARE(prefs.refreshIntervalMin(), 30);
        QCOMPARE(prefs.lightTheme(), false);
        QCOMPARE(prefs.showInMenuBar(), true);
        QCOMPARE(prefs.launchAtLogin(), false);
        QCOMPARE(prefs.defaultFilter(), QStringLiteral("top10"));
        QCOMPARE(prefs.notifyPriceChanges(), true);
        QCOMPARE(prefs.notifyLeaving(), true);
        QCOMPARE(prefs.notifyRemoved(), true);
        // Defaults are computed on read and never written, so the file stays without keys.
        QVERIFY(m_settings->allKeys().isEmpty());
    }

    void writesPersistUnderTheirKeysAndNotify() {
        {
            Prefs prefs(*m_settings);
            QSignalSpy style(&prefs, &Prefs::titleStyleChanged);
            QSignalSpy light(&prefs, &Prefs::lightThemeChanged);
            prefs.setTitleStyle(QStringLiteral("iconOnly"));
            // Setting the same style again emits nothing, which keeps the style count at 1.
            prefs.setTitleStyle(QStringLiteral("iconOnly"));
            prefs.setLightTheme(true);
            prefs.setRefreshIntervalMin(360);
            prefs.setLaunchAtLogin(true);
            prefs.setShowInMenuBar(false);
            prefs.setDefaultFilter(QStringLiteral("all"));
            prefs.setNotifyLeaving(false);
            QCOMPARE(style.count(), 1);
            QCOMPARE(light.count(), 1);
        }
        // The inner Prefs is gone by now, so what follows reads only what reached the file.
        reopen();
        QCOMPARE(m_settings->value(QStringLiteral("titleStyle")).toString(),
                 QStringLiteral("iconOnly"));
        // The file holds these under the plain names titleStyle and refreshIntervalMin.
        QCOMPARE(m_settings->value(QStringLiteral("refreshIntervalMin")).toInt(), 360);
        Prefs prefs(*m_settings);
        QCOMPARE(prefs.titleStyle(), QStringLiteral("iconOnly"));
        QCOMPARE(prefs.lightTheme(), true);
        QCOMPARE(prefs.refreshIntervalMin(), 360);
        QCOMPARE(prefs.launchAtLogin(), true);
        QCOMPARE(prefs.showInMenuBar(), false);
        QCOMPARE(prefs.defaultFilter(), QStringLiteral("all"));
        QCOMPARE(prefs.notifyLeaving(), false);
        // A setting never written keeps its default after the reload.
        QCOMPARE(prefs.notifyPriceChanges(), true);
    }

    // Values of the wrong type (hand-edited, or from another program) read as the defaults.
    void wrongTypesReadAsDefaults() {
        // Each key gets a type its reader rejects: text for a bool and an int, a list for a
        // string, and a map for a bool.
        m_settings->setValue(QStringLiteral("lightTheme"), QStringLiteral("maybe"));
        m_settings->setValue(QStringLiteral("refreshIntervalMin"), QStringLiteral("soon"));
        m_settings->setValue(QStringLiteral("titleStyle"),
                             QStringList{QStringLiteral("a"), QStringLiteral("b")});
        m_settings->setValue(QStringLiteral("launchAtLogin"),
                             QVariantMap{{QStringLiteral("x"), 1}});
        reopen();
        Prefs prefs(*m_settings);
        // ignoreMessage expects exactly one matching warning, so each bad key warns on its first
        // read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        QCOMPARE(prefs.lightTheme(), false);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        QCOMPARE(prefs.refreshIntervalMin(), 30);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        QCOMPARE(prefs.titleStyle(), QStringLiteral("name+price"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        QCOMPARE(prefs.launchAtLogin(), false);
        // The label reads the style every minute: one line per bad key, not one per read.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ignoring")));
        // The second reads must be silent, because failOnWarning turns any further "Ignoring" into
        // a failure.
        QCOMPARE(prefs.titleStyle(), QStringLiteral("name+price"));
        QCOMPARE(prefs.lightTheme(), false);
    }

    // The refresh interval as the settings file holds it, written by hand or by another
    // version: a number outside one minute to one day is moved to the nearer end (a timer of
    // 71583 minutes would otherwise wrap around to 13 seconds), anything else reads as 30.
    // Either is said once in the log, however often the value is read.
    void refreshIntervalFromTheFile_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("reported");
        // Values below one minute are raised to 1 and reported.
        QTest::newRow("zero") << QByteArray("0") << 1 << true;
        QTest::newRow("negative") << QByteArray("-5") << 1 << true;
        QTest::newRow("one minute") << QByteArray("1") << 1 << false;
        QTest::newRow("half an hour") << QByteArray("30") << 30 << false;
        QTest::newRow("one day") << QByteArray("1440") << 1440 << false;
        QTest::newRow("a minute over a day") << QByteArray("1441") << 1440 << true;
        // 40000 × 60000 ms is 2,400,000,000, which is above the int maximum of 2,147,483,647.
        QTest::newRow("beyond an int of milliseconds") << QByteArray("40000") << 1440 << true;
        // 71583 × 60000 is 4,294,980,000. Wrapped by 2^32 that becomes 12,704 ms, about 13
        // seconds.
        QTest::newRow("wraps to 13 seconds") << QByteArray("71583") << 1440 << true;
        QTest::newRow("beyond an int") << QByteArray("99999999999") << 1440 << true;
        QTest::newRow("not a number") << QByteArray("soon") << 30 << true;
        // A fraction is not a whole number of minutes, so it reads as the default 30, not rounded.
        QTest::newRow("a fraction") << QByteArray("2.5") << 30 << true;
    }

    void refreshIntervalFromTheFile() {
        QFETCH(QByteArray, raw);
        QFETCH(int, minutes);
        QFETCH(bool, reported);
        // Drops the settings object before the file is written by hand, so the next one parses the
        // new text.
        m_settings.reset();
        // Writing raw text passes the value exactly as a user would type it, which setValue could
        // not.
        testenv::writeFile(m_path, "[General]\nrefreshIntervalMin=" + raw + '\n');
        m_settings = platform::settingsAt(m_path);

        FaultLog log;
        Prefs prefs(*m_settings);
        // The first read clamps or falls back and may warn once.
        QCOMPARE(prefs.refreshIntervalMin(), minutes);
        // The repeat read must not add a second warning line.
        QCOMPARE(prefs.refreshIntervalMin(), minutes);
        const QStringList lines = log.warnings();
        QCOMPARE(lines.size(), reported ? 1 : 0);
        // The one warning must name the key, so a user can find the bad line.
        if (reported)
            QVERIFY2(lines.first().contains(Prefs::refreshIntervalMinKey),
                     qPrintable(lines.first()));
        // Reading leaves the file as the user wrote it.
        QCOMPARE(m_settings->value(Prefs::refreshIntervalMinKey).toByteArray(), raw);
    }

    // What is stored is what the timer uses.
    void refreshIntervalWrites_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("stored");
        // Writes are clamped to the same 1 to 1440 range, so 0 is stored as 1.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("six hours") << 360 << 360;
        QTest::newRow("a day") << 1440 << 1440;
        QTest::newRow("beyond a day") << 40000 << 1440;
    }

    void refreshIntervalWrites() {
        QFETCH(int, chosen);
        QFETCH(int, stored);
        Prefs prefs(*m_settings);
        QSignalSpy changed(&prefs, &Prefs::refreshIntervalMinChanged);
        prefs.setRefreshIntervalMin(chosen);
        reopen();
        QCOMPARE(m_settings->value(Prefs::refreshIntervalMinKey).toInt(), stored);
        // The change signal fires once even when the stored value differs from the one chosen.
        QCOMPARE(changed.count(), 1);
    }

    void pinsToggleAndPersist() {
        {
            Pins pins(*m_settings);
            QSignalSpy changed(&pins, &Pins::idsChanged);
            // Each toggle adds the id if it is missing and removes it if present, and signals
            // every time. That makes three signals and leaves only a/one.
            pins.toggle(QStringLiteral("a/one"));
            pins.toggle(QStringLiteral("b/two"));
            pins.toggle(QStringLiteral("b/two"));
            QCOMPARE(changed.count(), 3);
            QCOMPARE(pins.ids(), QSet<QString>{QStringLiteral("a/one")});
        }
        reopen();
        // A temporary Pins just reads the stored set back.
        QCOMPARE(Pins(*m_settings).ids(), QSet<QString>{QStringLiteral("a/one")});

        {
            Pins pins(*m_settings);
            pins.toggle(QStringLiteral("c/three"));
            pins.toggle(QStringLiteral("a/one"));
            // c/three is added and then removed, and a/one is removed, so the stored set ends
            // empty.
            pins.toggle(QStringLiteral("c/three"));
        }
        reopen();
        QVERIFY(Pins(*m_settings).ids().isEmpty());
    }

    void storedPins_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")})
                              << QStringList{QStringLiteral("x"), QStringLiteral("y")};
        // Pins keep a set, so repeated ids count once.
        QTest::newRow("duplicates collapse")
            << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("x")})
            << QStringList{QStringLiteral("x")};
        QTest::newRow("one element")
            << QVariant(QStringList{QStringLiteral("x")}) << QStringList{QStringLiteral("x")};
        // Raw bytes are not accepted as a list of ids; they read as no pins, with a warning.
        QTest::newRow("bytes") << QVariant(QByteArray("x")) << QStringList();
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("x"), 1}}) << QStringList();
        // One non-string element makes the whole value rejected, not just that element.
        QTest::newRow("list with a number")
            << QVariant(QVariantList{QStringLiteral("x"), 3}) << QStringList();
    }

    void storedPins() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        m_settings->setValue(Pins::key, stored);
        reopen();
        // Only rejected values, the rows with no expected ids, must warn.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        Pins pins(*m_settings);
        QCOMPARE(pins.idList(), expected);
        // A malformed value is left alone until the next toggle overwrites it.
        if (expected.isEmpty()) {
            QCOMPARE(m_settings->value(Pins::key), stored);
            // The next toggle replaces the malformed value with a proper list of just z.
            pins.toggle(QStringLiteral("z"));
            reopen();
            QCOMPARE(Pins(*m_settings).idList(), QStringList{QStringLiteral("z")});
        }
    }

    // The user's list keeps the order of adding across launches; adding twice or removing
    // what is not there changes nothing and says nothing.
    void userModelsAddRemoveAndPersist() {
        const QString a = QStringLiteral("qwen/qwen3"), b = QStringLiteral("a/one"),
                      c = QStringLiteral("z/last");
        {
            UserModels list(*m_settings);
            QSignalSpy changed(&list, &UserModels::idsChanged);
            list.add(a);
            list.add(b);
            list.add(c);
            // Adding an id already listed, or an empty id, changes nothing and emits nothing.
            list.add(a);
            list.add(QString());
            // Removing an id not in the list is silent too, so only the three first adds signal.
            list.remove(QStringLiteral("not/listed"));
            QCOMPARE(changed.count(), 3);
            QCOMPARE(list.ids(), (QStringList{a, b, c}));
        }
        reopen();
        {
            UserModels list(*m_settings);
            QCOMPARE(list.ids(), (QStringList{a, b, c}));
            list.remove(b);
            list.remove(c);
        }
        reopen();
        // Removing b and c leaves a, and the removals persist across the reopen.
        QCOMPARE(UserModels(*m_settings).ids(), QStringList{a});
    }

    void storedUserModels_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list, order kept")
            << QVariant(QStringList{QStringLiteral("y"), QStringLiteral("x")})
            << QStringList{QStringLiteral("y"), QStringLiteral("x")};
        // Empty strings and later duplicates are dropped, and the first occurrence keeps its
        // place.
        QTest::newRow("duplicates and empties dropped")
            << QVariant(QStringList{QStringLiteral("x"), QString(), QStringLiteral("x")})
            << QStringList{QStringLiteral("x")};
        // Unlike the Pins case with bytes, a lone string is taken as a one-element list.
        QTest::newRow("one element as a string")
            << QVariant(QStringLiteral("x")) << QStringList{QStringLiteral("x")};
        // A number is rejected as a whole and reads as an empty list.
        QTest::newRow("number") << QVariant(7) << QStringList();
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("x"), 1}}) << QStringList();
    }

    void storedUserModels() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        m_settings->setValue(UserModels::key, stored);
        reopen();
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring")));
        UserModels list(*m_settings);
        QCOMPARE(list.ids(), expected);
        // A malformed value is left alone until the next change overwrites it.
        if (expected.isEmpty()) {
            QCOMPARE(m_settings->value(UserModels::key), stored);
            // add() writes a full list over the malformed value.
            list.add(QStringLiteral("z"));
            reopen();
            QCOMPARE(UserModels(*m_settings).ids(), QStringList{QStringLiteral("z")});
        }
    }

    // "Panel shows": what the status item shows where the panel may draw no label.
    void panelShowsIsAutomaticOnAFreshInstall() {
        Prefs prefs(*m_settings);
        QCOMPARE(prefs.panelShows(), QStringLiteral("automatic"));
        // As with the other settings, the default comes from code and adds no key to the file.
        QVERIFY(m_settings->allKeys().isEmpty());
    }

    // As the settings file holds it, written by this version, by hand or by another version:
    // the three values read as themselves, anything else as "automatic", said once in the log.
    void storedPanelShows_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("reported");
        // Only these three exact spellings read back as themselves.
        QTest::newRow("label") << QVariant(QStringLiteral("label")) << QStringLiteral("label")
                               << false;
        QTest::newRow("icon") << QVariant(QStringLiteral("icon")) << QStringLiteral("icon")
                              << false;
        QTest::newRow("automatic")
            << QVariant(QStringLiteral("automatic")) << QStringLiteral("automatic") << false;
        // Matching is case-sensitive, so Icon is rejected and reads as automatic.
        QTest::newRow("other case")
            << QVariant(QStringLiteral("Icon")) << QStringLiteral("automatic") << true;
        QTest::newRow("unknown word")
            << QVariant(QStringLiteral("sideways")) << QStringLiteral("automatic") << true;
        // An empty string is treated like any unknown value.
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("automatic") << true;
        // A list, even of valid words, is not a single choice and reads as automatic.
        QTest::newRow("a list") << QVariant(
                                       QStringList{QStringLiteral("icon"), QStringLiteral("label")})
                                << QStringLiteral("automatic") << true;
    }

    void storedPanelShows() {
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        QFETCH(bool, reported);
        // Writes the value straight into settings, bypassing setPanelShows and its check.
        m_settings->setValue(Prefs::panelShowsKey, stored);
        reopen();
        Prefs prefs(*m_settings);
        if (reported)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("Ignoring panelShows")));
        // The expected warning must come from this first read, which is why ignoreMessage is set
        // just above it.
        QCOMPARE(prefs.panelShows(), read);
        // The item asks again at every label update: one line per bad key, not one per read.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // failOnWarning with "." turns any warning at all into a failure, so this repeat read must
        // be silent.
        QCOMPARE(prefs.panelShows(), read);
        // Reading leaves the file as it was.
        QCOMPARE(m_settings->value(Prefs::panelShowsKey), stored);
    }

    void panelShowsPersistsAndNotifies() {
        {
            Prefs prefs(*m_settings);
            QSignalSpy changed(&prefs, &Prefs::panelShowsChanged);
            prefs.setPanelShows(QStringLiteral("icon"));
            // Storing the current value again emits nothing.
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
        // Going back to automatic is a real change, so it emits and is stored like the others.
        prefs.setPanelShows(QStringLiteral("automatic"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefs.panelShows(), QStringLiteral("automatic"));
    }

    // A value the app cannot read back is never stored: the choice stays as it was.
    void unknownPanelShowsIsNotWritten() {
        Prefs prefs(*m_settings);
        prefs.setPanelShows(QStringLiteral("label"));
        QSignalSpy changed(&prefs, &Prefs::panelShowsChanged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Not storing panelShows")));
        // A value outside the three known ones is refused with a warning. No signal fires and the
        // file keeps label.
        prefs.setPanelShows(QStringLiteral("both"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(prefs.panelShows(), QStringLiteral("label"));
        reopen();
        QCOMPARE(m_settings->value(Prefs::panelShowsKey).toString(), QStringLiteral("label"));
    }
};

PRICELARK_TEST_MAIN(TestPrefsPins)
#include "tst_prefspins.moc"
