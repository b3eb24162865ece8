#include "platform/Settings.h"

namespace platform {

QSettings& appSettings() {
    // On Linux the native format is the INI format, stored as .conf.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Pricelark"), QStringLiteral("Pricelark"));
    return settings;
}

std::unique_ptr<QSettings> settingsAt(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace platform
