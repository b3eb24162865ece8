#pragma once

#include <QByteArray>
#include <QtGlobal>

class QWindow;
struct xcb_connection_t;

namespace platform {

// Whether the desktop composites windows, so that the transparent pixels of a translucent
// window show what lies behind it: always under Wayland; under X11 while a compositing
// manager holds the screen's _NET_WM_CM_S<n> selection; never on other platforms (offscreen,
// VNC, framebuffers). Asks again at every call, since a compositor may start or stop at any
// time; under X11 that is two short round trips to the server.
bool desktopComposites();

// The X screen a display name such as ":0.1" (screen 1) names; 0 when it names none or does
// not parse.
int x11ScreenNumber(const QByteArray& displayName);

// Whether some client owns the _NET_WM_CM_S<screen> selection on the X server behind
// `connection`, which is how a compositing manager announces itself (EWMH). False for a
// missing or broken connection.
bool x11CompositingManagerRunning(xcb_connection_t* connection, int screen);

// Asks an X11 window manager to leave `window` out of task bars and pagers: adds
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the window's _NET_WM_STATE,
// keeping the states already there. EWMH lets a client write that property itself only while
// the window is unmapped (the window manager owns it while mapped, and drops it when the window
// is withdrawn), so call it before every mapping; Qt merges its own states (above, modal...)
// into what it finds there when it maps the window. False for a missing or broken connection.
bool x11SkipTaskbarAndPager(xcb_connection_t* connection, quint32 window);

// The same for a Qt window about to be shown, where the platform is X11. Qt itself gives a
// Qt::Tool window only the utility type, which task bars such as LXQt's still list. Elsewhere
// it does nothing and returns false: Wayland has no such request (a compositor lists what it
// likes), and offscreen has no task bar.
bool keepOffTaskbar(QWindow& window);

} // namespace platform
