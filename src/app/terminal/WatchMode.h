#pragma once

#include "app/common/CommandLine.h"
#include "platform/core/Paths.h"

#include <QString>

class QSettings;

namespace app {

// The watching mode (--print --watch): keeps running and prints one line in the options'
// format (see watchLine) at start and whenever the label, the freshness or the error it shows
// changes (see watchChangeKey), flushed at once, for a status bar that reads a command's output
// as it comes. While the tray app runs it follows the tray over the session bus and fetches
// nothing itself; otherwise it fetches the catalogue as the tray would, starting from the
// shared cache (`cachePath`) and keeping its fetches there as the print mode does, reading the
// settings and writing none. It switches when a tray starts or quits. Returns when its output
// is closed, with status 0. Needs a QCoreApplication but no display.
int runWatchMode(const Options& options, QSettings& settings,
                 const QString& cachePath = platform::catalogueCachePath());

} // namespace app
