#include "platform/panel/PanelHost.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace platform {

namespace {

// One known host: the program that owns the watcher (its file name), and for a program that
// runs one of several plugins, an argument that names the plugin (a file name or a word).
struct KnownHost {
    const char* program;
    const char* argument; // nullptr: any arguments
    LabelSupport label;
    const char* name;
    bool iconBesideLabel = false;
};

// The watcher's owner on each desktop, and whether that desktop's tray draws the label. The
// rows marked "seen" were read from the real panels of Debian 12 (their command line as
// /proc shows it, and what the panel drew for a label); the others are the same programs in
// other builds or versions.
const std::array knownHosts{
    // Seen: gnome-shell 43 with the AppIndicator extension, which runs inside the shell and
    // draws the label beside the icon.
    KnownHost{"gnome-shell", nullptr, LabelSupport::Draws, "GNOME Shell", true},
    // Seen: MATE's Notification Area applet, out of process (/usr/lib/mate-panel/...), draws
    // the label (and, with GTK's default of no images on buttons, only the label). A build with
    // applets inside the panel has the panel own the name.
    KnownHost{"notification-area-applet", nullptr, LabelSupport::Draws, "MATE panel"},
    KnownHost{"mate-panel", nullptr, LabelSupport::Draws, "MATE panel"},
    // The Ayatana indicator service feeds the indicator applets of XFCE, MATE and Budgie,
    // which draw the label.
    KnownHost{"ayatana-indicator-application-service", nullptr, LabelSupport::Draws,
              "Ayatana indicators", true},
    // Seen: XFCE's Status Tray plugin runs in the panel's generic plugin wrapper, which is
    // told the plugin's library and name in its arguments; no label. Run inside the panel,
    // the panel owns the name.
    KnownHost{"wrapper-2.0", "libsystray.so", LabelSupport::DrawsNone, "XFCE panel"},
    KnownHost{"wrapper-2.0", "systray", LabelSupport::DrawsNone, "XFCE panel"},
    KnownHost{"xfce4-panel", nullptr, LabelSupport::DrawsNone, "XFCE panel"},
    // Seen: Plasma 5.27's watcher is a module of the KDE daemon, kded5; no label. Plasma 6
    // runs kded6.
    KnownHost{"kded5", nullptr, LabelSupport::DrawsNone, "KDE Plasma"},
    KnownHost{"kded6", nullptr, LabelSupport::DrawsNone, "KDE Plasma"},
    KnownHost{"plasmashell", nullptr, LabelSupport::DrawsNone, "KDE Plasma"},
    // Seen: lxqt-panel 1.2; no label.
    KnownHost{"lxqt-panel", nullptr, LabelSupport::DrawsNone, "LXQt panel"},
    // Seen: Cinnamon's watcher, a helper of XApp's (/usr/libexec/xapps/sn-watcher/...), hands
    // items to the xapp status applet; no label.
    KnownHost{"xapp-sn-watcher", nullptr, LabelSupport::DrawsNone, "Cinnamon"},
    // Seen: waybar's tray module is the watcher; icons only. swaybar's tray is the same.
    KnownHost{"waybar", nullptr, LabelSupport::DrawsNone, "waybar"},
    KnownHost{"swaybar", nullptr, LabelSupport::DrawsNone, "swaybar"},
};

bool matches(const KnownHost& host, const QString& program, const QStringList& commandLine) {
    if (program != QLatin1String(host.program))
        return false;
    if (!host.argument)
        return true;
    const QLatin1String wanted(host.argument);
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QString& argument = commandLine.at(i);
        if (argument == wanted || QFileInfo(argument).fileName() == wanted)
            return true;
    }
    return false;
}

} // namespace

PanelHost panelHostOf(const QStringList& commandLine) {
    if (commandLine.isEmpty())
        return {};
    const QString program = QFileInfo(commandLine.constFirst()).fileName();
    for (const KnownHost& host : knownHosts) {
        if (matches(host, program, commandLine))
            return {host.label, QString::fromLatin1(host.name), host.iconBesideLabel};
    }
    return {LabelSupport::Unknown, program};
}

std::optional<QStringList> watcherOwnerCommandLine(const QDBusConnection& bus,
                                                   const QString& procRoot) {
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return std::nullopt;
    // Answered by the bus daemon itself, never by the watcher: a hung panel cannot stall it.
    const QDBusReply<uint> pid =
        daemon->servicePid(QStringLiteral("org.kde.StatusNotifierWatcher"));
    if (!pid.isValid())
        return std::nullopt;
    QFile file(procRoot + QLatin1Char('/') + QString::number(pid.value()) +
               QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The arguments, each ended by a NUL.
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt; // a process on its way out
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList commandLine;
    for (const QByteArray& argument : bytes.split('\0'))
        commandLine.append(QFile::decodeName(argument));
    return commandLine;
}

PanelHost currentPanelHost(const QDBusConnection& bus, const QString& procRoot) {
    const QDBusConnectionInterface* daemon = bus.interface();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!daemon || !daemon->isServiceRegistered(watcher).value())
        return noWatcherHost();
    const auto commandLine = watcherOwnerCommandLine(bus, procRoot);
    return commandLine ? panelHostOf(*commandLine) : PanelHost{};
}

PanelHost noWatcherHost() {
    return {LabelSupport::DrawsNone, QStringLiteral("system tray")};
}

} // namespace platform
