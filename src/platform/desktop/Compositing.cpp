/*
 * Queries the X11 server over the xcb connection Qt already holds. It checks whether a compositor
 * owns the screen's _NET_WM_CM_Sn selection, and it adds skip-taskbar and skip-pager states to a
 * window's _NET_WM_STATE. Wayland is taken to composite, and other platforms get false. Each xcb
 * reply is held by a unique_ptr that releases it with free().
 */
#include "platform/desktop/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QVarLengthArray>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

} // namespace

int x11ScreenNumber(const QByteArray& displayName) {
    if (displayName.isEmpty()) // libxcb would read $DISPLAY instead
        return 0;
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // For a name like ":1.2" the screen is 2, and 0 when no screen is given; the allocated host
    // string is freed whether or not parsing succeeded.
    const bool parsed = xcb_parse_display(displayName.constData(), &host, &display, &screen);
    std::free(host);
    return parsed ? screen : 0;
}

bool x11CompositingManagerRunning(xcb_connection_t* connection, int screen) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // For screen 0 this gives _NET_WM_CM_S0, the selection a running compositor owns.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // Only an atom that exists: a server where no compositor ever ran has none, and asking
    // must not create it.
    const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    // A failed reply counts the same as a selection with no owner.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()),
        nullptr));
    // Unlike the check above, only_if_exists is 0, so a missing atom is created; NONE comes back
    // only when the request fails.
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

bool x11SkipTaskbarAndPager(xcb_connection_t* connection, quint32 window) {
    if (!connection || xcb_connection_has_error(connection) || window == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skips[] = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE)
        return false;
    // Reads up to 1024 atoms of the current state, so states already set on the window are kept.
    const ReplyPtr<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    QVarLengthArray<xcb_atom_t, 8> atoms;
    // A window without the property, or with one of another type, starts from an empty list.
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        atoms.append(data, int(current->value_len));
    }
    for (const xcb_atom_t skip : skips) {
        // Adding only missing atoms keeps the list free of duplicates when called twice.
        if (!atoms.contains(skip))
            atoms.append(skip);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        quint32(atoms.size()), atoms.constData());
    // Flushed at once so the change reaches the server without waiting for other requests.
    xcb_flush(connection);
    return true;
}

bool keepOffTaskbar(QWindow& window) {
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return x11SkipTaskbarAndPager(x11->connection(), quint32(window.winId()));
    }
#else
    Q_UNUSED(window);
#endif
    return false;
}

bool desktopComposites() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
#if QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return x11CompositingManagerRunning(x11->connection(),
                                                x11ScreenNumber(qgetenv("DISPLAY")));
    }
#endif
    return false;
}

} // namespace platform
