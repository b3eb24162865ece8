/*
 * Builds the app's menus as lists of entries and turns a list into a QMenu whose actions report
 * the chosen entry's id to a callback. statusMenuEntries reuses the context list behind its own
 * first entry. popUpContextMenu joins building and showing, so each right click gets a fresh menu.
 */
#include "app/tray/item/ContextMenu.h"

#include <QAction>
#include <QMenu>

namespace app {

QList<platform::MenuEntry> contextMenuEntries() {
    using platform::MenuEntry;
    return {
        MenuEntry{command::about, QStringLiteral("About Lumenrow"), {}},
        MenuEntry{command::preferences, QStringLiteral("Preferences…"),
                  QKeySequence(QStringLiteral("Ctrl+,"))},
        MenuEntry::separatorEntry(),
        MenuEntry{command::refresh, QStringLiteral("Refresh Now"),
                  QKeySequence(QStringLiteral("Ctrl+R"))},
        MenuEntry{command::checkUpdates, QStringLiteral("Check for Updates…"), {}},
        MenuEntry::separatorEntry(),
        MenuEntry{command::quit, QStringLiteral("Quit Lumenrow"),
                  QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
}

QList<platform::MenuEntry> statusMenuEntries() {
    QList<platform::MenuEntry> entries{
        platform::MenuEntry{command::open, QStringLiteral("Open Lumenrow"), {}}};
    // The open entry comes first, followed by the seven context entries (five commands and two
    // separators), eight entries in all.
    entries += contextMenuEntries();
    return entries;
}

QMenu* buildMenu(const QList<platform::MenuEntry>& entries,
                 std::function<void(const QString& id)> trigger) {
    auto* menu = new QMenu;
    // The menu has no parent, so closing is what frees it; a caller must not keep the returned
    // pointer past that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const platform::MenuEntry& entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // Entries built with {} have an empty key sequence, which sets no shortcut.
        action->setShortcut(entry.shortcut);
        // The menu is the connection's context, so the lambda and its copies of the trigger and id
        // go away with the menu.
        QObject::connect(action, &QAction::triggered, menu,
                         [trigger, id = entry.id] { trigger(id); });
    }
    return menu;
}

void popUpContextMenu(QPoint position, std::function<void(const QString& id)> trigger) {
    QMenu* menu = buildMenu(contextMenuEntries(), std::move(trigger));
    // popup() returns at once and does not wait for a choice; the choice arrives later through the
    // trigger.
    menu->popup(position);
}

} // namespace app
