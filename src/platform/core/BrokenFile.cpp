#include "platform/core/BrokenFile.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

std::optional<QString> moveBrokenFileAside(const QString& path, const QDateTime& now) {
    const QString base = path + QStringLiteral(".broken-") +
                         now.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // A plain rename(2): it never copies, and it moves a directory as well as a file.
    if (!QDir().rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace platform
