#pragma once

#include "app/common/CommandLine.h"
#include "app/terminal/PrintMode.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// `pricelark --changes` and `pricelark --history`: what the tray keeps, read from its files and
// printed. Nothing is fetched, nothing written; no event loop, display or session bus.
namespace app {

// The change log at `logPath`, since `options.since` when given, in the options' format. A
// missing log is an empty one; one that cannot be read ends with 1, and a `--since` that
// cannot be read with 2, each with one line on stderr.
PrintResult runChangesMode(const Options& options, const QString& logPath, const QDateTime& now,
                           const QTimeZone& zone);

// The price history at `historyPath` (see gatherHistory), with the change log at `logPath`
// and the current prices of the catalogue cached at `cachePath` for the models it has no daily
// prices of. An id that none of them knows, or a file that cannot be read, ends with 1 and
// one line on stderr.
PrintResult runHistoryMode(const Options& options, const QString& historyPath,
                           const QString& logPath, const QString& cachePath, const QTimeZone& zone);

} // namespace app
