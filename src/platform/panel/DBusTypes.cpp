/*
 * Gives the StatusNotifierItem and dbusmenu structures their D-Bus wire form, and turns a QImage
 * into the icon pixmap those items send. registerDBusTypes must run before any of these types
 * crosses the bus. Most structures go through two small helpers that write or read their fields in
 * declaration order. The layout node is streamed by hand, because its children travel as an array
 * of variants, each holding another node.
 */
#include "platform/panel/DBusTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

namespace platform {

void registerDBusTypes() {
    // The function-local static runs the lambda only on the first call, and C++ makes that
    // initialisation thread-safe, so repeated calls cost nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuShortcut>();
        // QtDBus matches slot and signal parameters by type name, so the aliases need names.
        qRegisterMetaType<SniIconPixmaps>("platform::SniIconPixmaps");
        qRegisterMetaType<DBusMenuItemList>("platform::DBusMenuItemList");
        qRegisterMetaType<DBusMenuItemKeysList>("platform::DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("platform::DBusMenuEventList");
        qRegisterMetaType<DBusMenuShortcut>("platform::DBusMenuShortcut");
        return true;
    }();
    Q_UNUSED(registered);
}

SniIconPixmap toSniIconPixmap(const QImage& image) {
    // Not premultiplied: the protocol's alpha is straight, and hosts read the bytes as A, R, G,
    // B in that order whatever the byte order of either machine.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniIconPixmap pixmap{argb.width(), argb.height(), {}};
    // The cast to qsizetype makes the multiplication wide before it happens. A 32×32 image needs
    // 32 * 32 * 4 = 4096 bytes.
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    // Reading each row through constScanLine follows the image's own row stride, rather than
    // assuming that the rows are contiguous.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian<quint32>(line[x], out);
    }
    return pixmap;
}

namespace {

// A D-Bus structure of the given fields, written or read in order.
template <typename... Fields>
QDBusArgument& writeStructure(QDBusArgument& argument, const Fields&... fields) {
    // The fold streams the fields left to right. The matching reader must list the same fields in
    // the same order, or the D-Bus signature will not match.
    argument.beginStructure();
    (argument << ... << fields);
    argument.endStructure();
    return argument;
}

template <typename... Fields>
const QDBusArgument& readStructure(const QDBusArgument& argument, Fields&... fields) {
    argument.beginStructure();
    (argument >> ... >> fields);
    argument.endStructure();
    return argument;
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap) {
    return writeStructure(argument, pixmap.width, pixmap.height, pixmap.bytes);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap) {
    return readStructure(argument, pixmap.width, pixmap.height, pixmap.bytes);
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    return writeStructure(argument, toolTip.iconName, toolTip.iconPixmaps, toolTip.title,
                          toolTip.description);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    return readStructure(argument, toolTip.iconName, toolTip.iconPixmaps, toolTip.title,
                         toolTip.description);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // Naming the element type up front gives the array the signature av even when there are no
    // children, so a leaf node is still (ia{sv}av).
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The children are cleared first so that reading into a reused item does not append to its old
    // children.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant wrapped;
        argument >> wrapped;
        DBusMenuLayoutItem child;
        const QVariant value = wrapped.variant();
        // A child variant may already hold a DBusMenuLayoutItem. Otherwise it is still a raw
        // QDBusArgument, which is streamed through this operator recursively.
        if (value.metaType() == QMetaType::fromType<DBusMenuLayoutItem>())
            child = value.value<DBusMenuLayoutItem>();
        else
            value.value<QDBusArgument>() >> child;
        item.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    return writeStructure(argument, item.id, item.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    return readStructure(argument, item.id, item.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys) {
    return writeStructure(argument, keys.id, keys.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys) {
    return readStructure(argument, keys.id, keys.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    // The fields go in the order id, eventId, data, timestamp, which the reader below repeats.
    return writeStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    return readStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

} // namespace platform
