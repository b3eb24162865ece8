#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// Moves what is at `path` (a file, or a directory in its way) out of the way, to
// "<path>.broken-<now in local time>" ("changes.json.broken-20261212T130500"), with "-2", "-3"
// … after it when that name is taken: a file that cannot be read is kept for its owner, never
// overwritten. The new path; nothing when it could not be moved, and it is left as it is.
std::optional<QString> moveBrokenFileAside(const QString& path, const QDateTime& now);

} // namespace platform
