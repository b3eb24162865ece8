#pragma once

#include <QString>

namespace platform {

// ~/.local/share/Pricelark (or the temporary directory when no data location exists).
QString dataDirectory();

// ~/.local/share/Pricelark/history.json
QString historyFilePath();

// ~/.config/autostart
QString autostartDirectory();

} // namespace platform
