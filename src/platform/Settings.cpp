#include "platform/Settings.h"

namespace platform {

QSettings& appSettings() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QStringLiteral("Pricelark"), QStringLiteral("Pricelark"));
    return settings;
}

std::unique_ptr<QSettings> settingsAt(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace platform
