#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace platform {

// The app's defaults store: an INI file in the XDG config directory
// (~/.config/Pricelark/Pricelark.conf), shared by every store of the process.
QSettings& appSettings();

// A settings object over an explicit file, for tests and tools that must not touch the
// user's own settings.
std::unique_ptr<QSettings> settingsAt(const QString& path);

} // namespace platform
