/*
 * Builds the app's file locations by appending fixed names to Qt's writable standard locations.
 * The data files and the cache file each derive from one base directory, so changing that base
 * moves every file under it.
 */
#include "platform/core/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString dataDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Pricelark");
}

QString historyFilePath() {
    return dataDirectory() + QStringLiteral("/history.json");
}

QString changeLogPath() {
    return dataDirectory() + QStringLiteral("/changes.json");
}

QString changeBaselinePath() {
    return dataDirectory() + QStringLiteral("/changes-baseline.json");
}

// Unlike the data and cache directories there is no fallback here: an empty config location yields
// just "/autostart".
QString autostartDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString cacheDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Pricelark");
}

QString catalogueCachePath() {
    return cacheDirectory() + QStringLiteral("/catalogue.json");
}

} // namespace platform
