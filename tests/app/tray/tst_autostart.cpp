/*
 * Tests login autostart: how a program path is escaped for a desktop entry's Exec line, when an
 * entry's text counts as enabled, and how app::Autostart keeps a Prefs launch-at-login flag and an
 * entry file in step. Each slot builds its own Prefs over a QSettings file in a fresh temporary
 * directory, so no state passes between tests. Constructing an Autostart sets the preference from
 * the entry on disk. After that, each preference change writes or removes the file at once, and a
 * change that cannot be written is turned back.
 */
#include "app/tray/Autostart.h"
#include "platform/core/Paths.h"
#include "support/TestEnv.h"
#include "tracking/Prefs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestAutostart : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path) {
        // Gives an empty array when the file cannot be opened, so a missing file and an empty one
        // look the same to callers; entryMatchesThePackagedTemplate relies on this to fail on
        // either.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns the text after "Exec=" on the first line that starts with it, e.g. "[Desktop
    // Entry]\nExec=p\n" gives "p"; an empty string when there is none. Only an exact prefix at the
    // start of a line matches, so "Exec = p" would not.
    static QString execLine(const QByteArray& entry) {
        for (const QByteArray& line : entry.split('\n')) {
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5));
        }
        return {};
    }

private slots:
    // The rows pin the escaping rules. A plain path, including non-ASCII, stays as it is. A space,
    // quote or newline wraps the whole argument in double quotes. Inside the quotes, $, ` and "
    // each get two backslashes before them, a backslash becomes four, and a newline becomes a
    // backslash and n. A percent sign is doubled without quoting.
    void execArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain path") << "/usr/bin/pricelark"
                                    << "/usr/bin/pricelark";
        QTest::newRow("space") << "/opt/My Apps/pricelark"
                               << R"("/opt/My Apps/pricelark")";
        QTest::newRow("dollar and backtick") << "/home/a$b/`x`/pricelark"
                                             << R"("/home/a\\$b/\\`x\\`/pricelark")";
        QTest::newRow("double quote") << R"(/tmp/say"hi"/p)"
                                      << R"("/tmp/say\\"hi\\"/p")";
        QTest::newRow("backslash") << R"(/tmp/back\slash/p)"
                                   << R"("/tmp/back\\\\slash/p")";
        QTest::newRow("percent starts no field code") << "/tmp/100%/p"
                                                      << "/tmp/100%%/p";
        QTest::newRow("single quote") << "/tmp/it's/p"
                                      << R"("/tmp/it's/p")";
        QTest::newRow("newline") << "/tmp/a\nb/p"
                                 << R"("/tmp/a\nb/p")";
        QTest::newRow("non-ASCII stays") << "/home/zoë/pricelark"
                                         << "/home/zoë/pricelark";
    }

    void execArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(app::desktopExecArgument(argument), expected);
    }

    // The template shipped for packagers is what the preference writes for a program on PATH.
    void entryMatchesThePackagedTemplate() {
        // The packaged template sits outside the test fixtures; its path is taken relative to the
        // fixtures directory.
        const QString path =
            QStringLiteral(PRICELARK_FIXTURES_DIR) +
            QStringLiteral("/../../packaging/autostart/app.pricelark.Pricelark.desktop");
        const QByteArray packaged = read(path);
        // The path is the failure message, so a missing or empty template says where it was looked
        // for.
        QVERIFY2(!packaged.isEmpty(), qPrintable(path));
        // Byte-for-byte comparison: any change to the generated entry for a bare program name must
        // also be made to the packaged file.
        QCOMPARE(app::autostartEntry(QStringLiteral("pricelark")), packaged);
        QVERIFY(app::autostartEntryEnabled(packaged));
    }

    // Hidden=true or X-GNOME-Autostart-enabled=false switch an entry off, spaces around '=' are
    // allowed, and keys in any group other than [Desktop Entry] are ignored.
    void entryEnabled_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=p\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nHidden=true\n") << false;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("GNOME switch off")
            << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("spaces around =") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("other group only")
            << QByteArray("[Desktop Entry]\nExec=p\n[Desktop Action x]\nHidden=true\n") << true;
    }

    void entryEnabled() {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        QCOMPARE(app::autostartEntryEnabled(content), enabled);
    }

    // Turning "Launch at login" on writes the entry under the XDG config home; off removes it.
    void preferenceWritesAndRemovesTheEntry() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
        Prefs prefs(settings);
        // The real platform directory is used here, so the check below ties it to the
        // XDG_CONFIG_HOME of the test environment before anything is written there.
        const QString directory = platform::autostartDirectory();
        QVERIFY(directory.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        // A program path with a space, so the Exec line written must come out quoted.
        app::Autostart autostart(prefs, directory, QStringLiteral("/opt/Lumen Row/pricelark"));
        const QString file = directory + QStringLiteral("/app.pricelark.Pricelark.desktop");
        QCOMPARE(autostart.filePath(), file);
        // Preconditions: no entry and the flag off, so the steps below start from a known state.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!prefs.launchAtLogin());

        // The file is checked right after the call with no waiting, so the write happens
        // synchronously inside the preference change.
        prefs.setLaunchAtLogin(true);
        QVERIFY(QFile::exists(file));
        QCOMPARE(execLine(read(file)), QStringLiteral(R"("/opt/Lumen Row/pricelark")"));
        QVERIFY(autostart.isEnabled());

        // Turning the flag off deletes the file rather than marking it hidden, which also leaves
        // the shared directory as it was found.
        prefs.setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!prefs.launchAtLogin());
    }

    // At start-up the entry on disk is the truth: the desktop acts on it, whatever the
    // preference said.
    void startUpTakesTheEntrysState() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
        Prefs prefs(settings);
        // The flag is on before any Autostart exists, so the next construction must overrule it.
        prefs.setLaunchAtLogin(true);
        {
            // The directory does not exist yet, so there is no entry and construction turns the
            // flag off.
            app::Autostart autostart(prefs, dir.filePath(QStringLiteral("autostart")),
                                     QStringLiteral("pricelark"));
            QVERIFY(!prefs.launchAtLogin()); // no entry: it would not start
        }
        QDir().mkpath(dir.filePath(QStringLiteral("autostart")));
        QFile entry(dir.filePath(QStringLiteral("autostart/app.pricelark.Pricelark.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The entry is written by hand with the same generator the class uses, so only
        // construction can set the flag.
        entry.write(app::autostartEntry(QStringLiteral("pricelark")));
        entry.close();
        {
            app::Autostart autostart(prefs, dir.filePath(QStringLiteral("autostart")),
                                     QStringLiteral("pricelark"));
            QVERIFY(prefs.launchAtLogin());
        }
        // Switched off in the desktop's own settings.
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
        entry.close();
        // This instance outlives the rest of the test, so it is the one that handles the
        // setLaunchAtLogin call below.
        app::Autostart autostart(prefs, dir.filePath(QStringLiteral("autostart")),
                                 QStringLiteral("pricelark"));
        QVERIFY(!prefs.launchAtLogin());
        // Turning it on again writes a fresh, enabled entry.
        prefs.setLaunchAtLogin(true);
        // isEnabled reads the rewritten file, which no longer carries the appended Hidden=true.
        QVERIFY(autostart.isEnabled());
    }

    // A change that cannot be carried out is not reported as done.
    void failedWriteTurnsThePreferenceBack() {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
        Prefs prefs(settings);
        // The autostart "directory" is a file, so nothing can be written under it.
        QFile blocker(dir.filePath(QStringLiteral("autostart")));
        // An empty regular file where the directory should be, so creating the directory and
        // writing under it both fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        app::Autostart autostart(prefs, blocker.fileName(), QStringLiteral("pricelark"));
        // ignoreMessage also makes the warning required: the test fails if it is never logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Cannot create the autostart")));
        // The spy starts before the change so it sees both the change and the revert.
        QSignalSpy changed(&prefs, &Prefs::launchAtLoginChanged);
        prefs.setLaunchAtLogin(true);
        QVERIFY(!prefs.launchAtLogin());
        // Two signals, not zero: the flag really became true before being turned back, so
        // listeners see the revert.
        QCOMPARE(changed.count(), 2); // on, then back off
    }
};

PRICELARK_TEST_MAIN(TestAutostart)

#include "tst_autostart.moc"
