#pragma once

#include "app/terminal/BarFormats.h"

#include <QByteArray>
#include <QString>

// XFCE's generic monitor (xfce4-genmon-plugin) runs a command at its own period and reads its
// whole output as tags: <txt> the text on the panel and <tool> its tool tip, both Pango markup,
// and <txtclick> a command run when the text is clicked.
namespace app {

// What a click on the panel text runs: the tray's popover, started first when the tray is not
// running.
inline const QString genmonClickCommand = QStringLiteral("pricelark --open");

// One update for genmon: the label (coloured like the other bars' while the data is not live)
// in <txt>, the top models and how current they are in <tool>, the click command in <txtclick>.
// Every catalogue string is escaped for Pango markup.
QByteArray genmonOutput(const BarState& state);

} // namespace app
