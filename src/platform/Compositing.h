#pragma once

#include <QByteArray>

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

} // namespace platform
