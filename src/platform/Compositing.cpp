#include "platform/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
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
    const bool parsed = xcb_parse_display(displayName.constData(), &host, &display, &screen);
    std::free(host);
    return parsed ? screen : 0;
}

bool x11CompositingManagerRunning(xcb_connection_t* connection, int screen) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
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
    return owner && owner->owner != XCB_WINDOW_NONE;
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
