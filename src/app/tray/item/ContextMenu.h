#pragma once

#include "platform/panel/StatusItem.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class QMenu;

namespace app {

// Ids of the shell's commands, as menus, the D-Bus actions and the delegate name them.
namespace command {
inline const QString open = QStringLiteral("open");
inline const QString about = QStringLiteral("about");
inline const QString preferences = QStringLiteral("preferences");
inline const QString refresh = QStringLiteral("refresh");
inline const QString checkUpdates = QStringLiteral("check-updates");
inline const QString quit = QStringLiteral("quit");
} // namespace command

// The context menu, top to bottom: About, Preferences…, Refresh Now, Check for Updates…, Quit,
// with separators between the groups.
QList<platform::MenuEntry> contextMenuEntries();

// What the status item exports: "Open Lumenrow" first (hosts that open the exported menu on a
// left click would otherwise offer no way to the popover), then the context menu.
QList<platform::MenuEntry> statusMenuEntries();

// A new menu with `entries`; choosing one calls `trigger` with its id. The menu deletes itself
// once it has closed, so each opening builds a fresh one.
QMenu* buildMenu(const QList<platform::MenuEntry>& entries,
                 std::function<void(const QString& id)> trigger);

// Builds the context menu and pops it up at `position` (screen coordinates).
void popUpContextMenu(QPoint position, std::function<void(const QString& id)> trigger);

} // namespace app
