#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <optional>

// Which panel shows the status item, and whether it draws the item's label.
//
// Hosts of status notifier items differ: some draw the Ayatana label beside the icon (GNOME's
// AppIndicator extension, MATE's notification area, the Ayatana indicator applets), many draw
// the icon alone (KDE Plasma, XFCE's Status Tray, LXQt, Cinnamon, waybar, swaybar). No property
// of the protocol tells them apart; the process that owns org.kde.StatusNotifierWatcher does.
// It is not always the panel itself: on Plasma it is usually the kded daemon (its
// statusnotifierwatcher module), on XFCE the panel's plugin wrapper running the systray plugin,
// on Cinnamon XApp's own watcher, under sway the bar.
namespace platform {

enum class LabelSupport {
    Draws,     // the label shows beside the icon
    DrawsNone, // only the icon shows
    Unknown,   // a host this table does not know
};

struct PanelHost {
    LabelSupport label = LabelSupport::Unknown;
    QString name; // the host's name for people and logs ("XFCE panel"), or the program's
    // Whether the icon shows beside a label the host draws. Where it does, a label that starts
    // with the star shows the star twice.
    bool iconBesideLabel = false;

    friend bool operator==(const PanelHost&, const PanelHost&) = default;
};

// The host that a watcher process started with `commandLine` (argv, program first) stands for.
PanelHost panelHostOf(const QStringList& commandLine);

// The command line of the process that owns org.kde.StatusNotifierWatcher on `bus`, read from
// `<procRoot>/<pid>/cmdline`. None when the name has no owner or the bus or the file cannot
// tell (a watcher in another PID namespace, a bus that does not know the owner's pid).
std::optional<QStringList>
watcherOwnerCommandLine(const QDBusConnection& bus,
                        const QString& procRoot = QStringLiteral("/proc"));

// The two together: the host of the watcher on `bus`; noWatcherHost() where no watcher runs (or
// no bus), Unknown where the owner's command line cannot be had.
PanelHost currentPanelHost(const QDBusConnection& bus,
                           const QString& procRoot = QStringLiteral("/proc"));

// Where no watcher runs, the app shows the tray icon of the desktop's system tray (XEmbed: an
// i3bar's, a polybar's), which has no label at all: only the icon can carry the price.
PanelHost noWatcherHost();

} // namespace platform
