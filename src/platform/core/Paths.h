#pragma once

#include <QString>

namespace platform {

// ~/.local/share/Pricelark (or the temporary directory when no data location exists).
QString dataDirectory();

// ~/.local/share/Pricelark/history.json
QString historyFilePath();

// ~/.local/share/Pricelark/changes.json: the catalogue's change log.
QString changeLogPath();

// ~/.local/share/Pricelark/changes-baseline.json: the catalogue the next fetch is compared
// with, for the change log.
QString changeBaselinePath();

// ~/.config/autostart
QString autostartDirectory();

// $XDG_CACHE_HOME/Pricelark (~/.cache/Pricelark), or the temporary directory's Pricelark folder
// when there is no cache location.
QString cacheDirectory();

// $XDG_CACHE_HOME/Pricelark/catalogue.json: the last catalogue that decoded.
QString catalogueCachePath();

} // namespace platform
