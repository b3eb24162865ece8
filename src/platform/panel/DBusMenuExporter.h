#pragma once

#include "platform/panel/DBusTypes.h"
#include "platform/panel/StatusItem.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace platform {

class DBusMenuAdaptor;

// Exports a menu as com.canonical.dbusmenu, the way status notifier hosts read an item's menu.
//
// The entries come from a MenuProvider asked afresh whenever a host reads the layout or is about
// to show the menu, so the menu always reflects the app's state. Entry ids are mapped to dbusmenu
// item ids that stay the same for the exporter's lifetime (the root is 0); separators get ids of
// their own. A host's "clicked" event on an entry emits triggered() with the entry's id, after
// the D-Bus reply has gone out, so that a slot may open a modal dialog without keeping the host
// waiting.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* interfaceName = "com.canonical.dbusmenu";

    DBusMenuExporter(QDBusConnection bus, const QString& objectPath, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // False when the bus is not connected or the path is taken.
    bool isExported() const { return m_exported; }
    QString objectPath() const { return m_path; }

    void setMenuProvider(StatusItem::MenuProvider provider);
    // Tells hosts to read the layout again (for a change they could not notice otherwise).
    void invalidateLayout();

    // The revision of the last layout handed out; it grows whenever the entries change.
    uint revision() const { return m_revision; }

    // The layout of the current entries under `parentId` (0 is the root), as GetLayout answers
    // it; `depth` -1 means all levels. Properties are limited to `propertyNames` unless empty.
    // Returns false for an id that is not in the menu.
    bool layout(int parentId, int depth, const QStringList& propertyNames, DBusMenuLayoutItem& out);
    // The properties of one item (root or entry), or false for an unknown id.
    bool itemProperties(int id, const QStringList& propertyNames, QVariantMap& out);
    // Handles one event; false for an unknown id.
    bool handleEvent(int id, const QString& eventId);
    // Re-reads the entries; true (and LayoutUpdated sent) when they changed since last served.
    bool refreshEntries();

signals:
    void triggered(const QString& entryId);

private:
    struct Node {
        int id;
        MenuEntry entry;
    };
    QList<Node> currentNodes();
    int idFor(const QString& key);
    // Asks the provider, assigns ids, and records the entries as served.
    QList<Node> serve();

    QDBusConnection m_bus;
    QString m_path;
    DBusMenuAdaptor* m_adaptor = nullptr;
    StatusItem::MenuProvider m_provider;
    QHash<QString, int> m_ids;
    int m_nextId = 1;
    uint m_revision = 1;
    QList<Node> m_served;
    bool m_hasServed = false;
    bool m_exported = false;
};

// The dbusmenu "shortcut" value of a key sequence: [["Control", "r"]] for Ctrl+R. Keys use
// the X keysym names libdbusmenu uses ("comma" for ",", letters in lower case).
DBusMenuShortcut dbusMenuShortcut(const QKeySequence& sequence);

// A title as a dbusmenu "label": underscores introduce mnemonics there, so literal ones double.
QString dbusMenuLabel(const QString& title);

} // namespace platform
