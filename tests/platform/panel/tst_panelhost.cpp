// Which panel hosts the status item, from the command line of the process that owns the
// StatusNotifierWatcher name: the table of known hosts, and the look-up on a private bus
// against a watcher this test owns itself.

#include "platform/panel/PanelHost.h"
#include "support/FakeWatcher.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using platform::LabelSupport;
using platform::PanelHost;

// Lets QTest::addColumn and QFETCH carry LabelSupport as a column of the data-driven knownHosts
// table.
Q_DECLARE_METATYPE(LabelSupport)

namespace {

// Splits on single spaces and drops empty pieces, so "a  b" gives {"a", "b"}; rows whose arguments
// contain spaces list them by hand instead.
QStringList argv(const char* spaceSeparated) {
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestPanelHost : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an owner's command line with the whole PanelHost expected from it: whether
    // the panel draws the label, the name shown, and whether an icon sits beside the label. Rows
    // match by full path or bare program name; the wrapper rows depend on which plugin it runs;
    // unmatched rows fall back to Unknown and the program's file name.
    void knownHosts_data() {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<LabelSupport>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("iconBesideLabel");
        // Short aliases so each row fits on a line or two.
        const auto draws = LabelSupport::Draws;
        const auto none = LabelSupport::DrawsNone;
        const auto unknown = LabelSupport::Unknown;

        QTest::newRow("GNOME Shell")
            << argv("/usr/bin/gnome-shell") << draws << QStringLiteral("GNOME Shell") << true;
        QTest::newRow("MATE panel")
            << argv("mate-panel") << draws << QStringLiteral("MATE panel") << false;
        // A helper program found under a longer path is matched by its file name and maps to the
        // same host name as the panel itself.
        QTest::newRow("MATE notification area applet")
            << argv("/usr/lib/mate-panel/notification-area-applet") << draws
            << QStringLiteral("MATE panel") << false;
        QTest::newRow("Ayatana indicator service")
            << argv("/usr/libexec/ayatana-indicator-application/"
                    "ayatana-indicator-application-service")
            << draws << QStringLiteral("Ayatana indicators") << true;
        // The wrapper's second argument is the tray plugin's library, so the row expects the panel
        // host even though more arguments follow, some containing spaces.
        QTest::newRow("XFCE wrapper running the systray plugin")
            << QStringList{QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"),
                           QStringLiteral(
                               "/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/libsystray.so"),
                           QStringLiteral("2"),
                           QStringLiteral("2097159"),
                           QStringLiteral("systray"),
                           QStringLiteral("Status Tray Plugin"),
                           QStringLiteral("Provides status notifier items (application "
                                          "indicators) and legacy systray items")}
            << none << QStringLiteral("XFCE panel") << false;
        // Here the plugin appears only as the bare word "systray" among later arguments, with no
        // library path, and the panel host is still expected.
        QTest::newRow("XFCE wrapper, plugin named only")
            << argv("/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0 plugin 6 1 systray") << none
            << QStringLiteral("XFCE panel") << false;
        // The same wrapper running any other plugin is not the tray host: support stays Unknown
        // and the name is the wrapper's own file name, as for any unmatched program.
        QTest::newRow("XFCE wrapper running another plugin")
            << argv("/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0 "
                    "/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/libweather.so 9 1 weather")
            << unknown << QStringLiteral("wrapper-2.0") << false;
        QTest::newRow("XFCE panel, plugin inside")
            << argv("xfce4-panel") << none << QStringLiteral("XFCE panel") << false;
        QTest::newRow("Plasma 5 kded")
            << argv("/usr/bin/kded5") << none << QStringLiteral("KDE Plasma") << false;
        QTest::newRow("Plasma 6 kded")
            << argv("/usr/bin/kded6") << none << QStringLiteral("KDE Plasma") << false;
        QTest::newRow("Plasma shell") << argv("/usr/bin/plasmashell --no-respawn") << none
                                      << QStringLiteral("KDE Plasma") << false;
        QTest::newRow("LXQt") << argv("lxqt-panel") << none << QStringLiteral("LXQt panel")
                              << false;
        QTest::newRow("Cinnamon") << argv("/usr/libexec/xapps/sn-watcher/xapp-sn-watcher") << none
                                  << QStringLiteral("Cinnamon") << false;
        // Later arguments, even paths holding the program's own name, leave the match unchanged.
        QTest::newRow("waybar") << argv("waybar -c /tmp/w/waybar.json -s /tmp/w/waybar.css") << none
                                << QStringLiteral("waybar") << false;
        QTest::newRow("swaybar") << argv("swaybar -b bar-0") << none << QStringLiteral("swaybar")
                                 << false;

        // An unmatched program gives Unknown support and, as its name, the first argument with its
        // directory dropped.
        QTest::newRow("a standalone watcher") << argv("/usr/bin/status-notifier-watcher") << unknown
                                              << QStringLiteral("status-notifier-watcher") << false;
        // A name only matches as the program, not as a part of it or as an argument.
        QTest::newRow("program name inside another")
            << argv("/opt/my-waybar-fork") << unknown << QStringLiteral("my-waybar-fork") << false;
        // Only the first argument is the program, so "kded5" later in the line is ignored and the
        // name falls to "python3".
        QTest::newRow("host name as an argument")
            << argv("python3 fake.py kded5") << unknown << QStringLiteral("python3") << false;
        // An empty command line gives an empty name and Unknown support.
        QTest::newRow("nothing") << QStringList() << unknown << QString() << false;
    }

    // Compares the whole PanelHost, so a wrong value in any one field fails the row; the extra
    // parentheses keep the braced initialiser's commas from splitting QCOMPARE's arguments.
    void knownHosts() {
        QFETCH(QStringList, commandLine);
        QFETCH(LabelSupport, label);
        QFETCH(QString, name);
        QFETCH(bool, iconBesideLabel);
        QCOMPARE(platform::panelHostOf(commandLine), (PanelHost{label, name, iconBesideLabel}));
    }

    // Without a watcher the app shows a plain tray icon (polybar's, i3bar's tray), which has
    // no label at all.
    void noWatcherIsAnIconOnlyTray() {
        // No watcher is started here, so the owner look-up on this session bus must find nobody.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QCOMPARE(platform::watcherOwnerCommandLine(bus), std::nullopt);
        QCOMPARE(platform::currentPanelHost(bus),
                 (PanelHost{LabelSupport::DrawsNone, QStringLiteral("system tray")}));
        // noWatcherHost() is the same value currentPanelHost gives with no watcher, so callers can
        // compare against it.
        QCOMPARE(platform::noWatcherHost(), platform::currentPanelHost(bus));
    }

    // The watcher here is this test process: its own pid, so its own command line.
    void readsTheOwnersCommandLine() {
        // The watcher name is owned by this very process, so the owner's pid is getpid().
        testenv::FakeWatcher watcher;
        QVERIFY(watcher.start());
        const auto commandLine = platform::watcherOwnerCommandLine(QDBusConnection::sessionBus());
        QVERIFY(commandLine.has_value());
        QCOMPARE(*commandLine, QCoreApplication::arguments());
        // The test binary is in no host table, so the name falls back to its file name.
        QCOMPARE(platform::currentPanelHost(QDBusConnection::sessionBus()).name,
                 QStringLiteral("tst_panelhost"));
    }

    // The same look-up under another /proc: the owner's pid picks the file, whose arguments
    // (NUL-separated, the last one ended too) name the host.
    void readsUnderTheGivenProcRoot() {
        // Passed as the proc root, laid out as <pid>/cmdline like the real one.
        QTemporaryDir proc;
        const QString own = proc.filePath(QString::number(::getpid()));
        // The literal ends each argument with an explicit NUL; the compiler adds one more after
        // "systray\0", which sizeof - 1 drops, so the file ends in exactly one NUL as a real
        // cmdline does.
        static const char wrapper[] = "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0\0"
                                      "/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/"
                                      "libsystray.so\0"
                                      "6\0"
                                      "systray\0";
        testenv::writeFile(own + QStringLiteral("/cmdline"),
                           QByteArray(wrapper, sizeof wrapper - 1));
        // A second entry under pid 1 (11 bytes: ten characters and the NUL). Only the owner's pid
        // may pick the file, so "mate-panel" must not show up in any answer below.
        testenv::writeFile(proc.filePath(QStringLiteral("1/cmdline")),
                           QByteArray("mate-panel\0", 11));
        testenv::FakeWatcher watcher;
        QVERIFY(watcher.start());
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // The final NUL ends the last argument rather than starting an empty one: four arguments,
        // not five.
        QCOMPARE(platform::watcherOwnerCommandLine(bus, proc.path()),
                 (QStringList{
                     QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"),
                     QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/libsystray.so"),
                     QStringLiteral("6"), QStringLiteral("systray")}));
        // The name comes from the plugin argument, not from the wrapper's file name.
        QCOMPARE(platform::currentPanelHost(bus, proc.path()),
                 (PanelHost{LabelSupport::DrawsNone, QStringLiteral("XFCE panel")}));

        // Gone, or empty as a process on its way out leaves it: a watcher runs, but which one
        // is not known.
        testenv::writeFile(own + QStringLiteral("/cmdline"), QByteArray());
        // An empty file reads as no command line, the same as a missing file.
        QCOMPARE(platform::watcherOwnerCommandLine(bus, proc.path()), std::nullopt);
        QVERIFY(QFile::remove(own + QStringLiteral("/cmdline")));
        // A watcher still owns the name, so the answer is a default PanelHost rather than
        // noWatcherHost(): a host runs but is unnamed.
        QCOMPARE(platform::currentPanelHost(bus, proc.path()), PanelHost{});

        // When the watcher goes, so does the answer.
        watcher.stop();
        QCOMPARE(platform::watcherOwnerCommandLine(bus), std::nullopt);
        // With no owner the answer is the no-watcher host, whatever files the given root still
        // holds.
        QCOMPARE(platform::currentPanelHost(bus, proc.path()), platform::noWatcherHost());
    }
};

PRICELARK_TEST_MAIN(TestPanelHost)

#include "tst_panelhost.moc"
