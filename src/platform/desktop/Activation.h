#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// Wayland compositors give the focus only to a window that shows up with an activation token,
// proof that the user just asked for it. The panel hands one over with the click on the status
// item, a launcher with a second launch; Qt's Wayland support uses the one in the environment
// for the next window it activates.
void useActivationToken(const QString& token);

// The token in org.freedesktop.Application's platform data: "activation-token", or the older
// "desktop-startup-id"; empty when there is none.
QString activationToken(const QVariantMap& platformData);

// Platform data carrying this process's own token (from its launcher), for handing a launch
// over to the running instance.
QVariantMap platformDataWithOwnToken();

} // namespace platform
