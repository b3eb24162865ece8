#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QImage;

// The structured D-Bus types of the StatusNotifierItem and com.canonical.dbusmenu interfaces,
// with their QDBusArgument streaming. Call registerDBusTypes() before any of them crosses the
// bus (the item, the menu exporter and the tests do).
namespace platform {

// One icon image, a(iiay): ARGB32 pixels in network byte order, row by row.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    friend bool operator==(const SniIconPixmap&, const SniIconPixmap&) = default;
};
using SniIconPixmaps = QList<SniIconPixmap>;

// The item's tool tip, (sa(iiay)ss).
struct SniToolTip {
    QString iconName;
    SniIconPixmaps iconPixmaps;
    QString title;
    QString description;
};

// One node of a dbusmenu layout, (ia{sv}av); each child travels as a variant of the same type.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// An item's properties, (ia{sv}), as GetGroupProperties and ItemsPropertiesUpdated send them.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

// Property names removed from an item, (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One event of EventGroup, (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// A dbusmenu "shortcut" value, aas: one list per key press, modifiers first, then the key.
using DBusMenuShortcut = QList<QStringList>;

// Registers every type above with Qt's meta-type and D-Bus type systems. Idempotent.
void registerDBusTypes();

// An image as the StatusNotifierItem wants it (converted to ARGB32, big-endian pixels).
SniIconPixmap toSniIconPixmap(const QImage& image);

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

} // namespace platform

Q_DECLARE_METATYPE(platform::SniIconPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)
Q_DECLARE_METATYPE(platform::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(platform::DBusMenuItem)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeys)
Q_DECLARE_METATYPE(platform::DBusMenuEvent)
