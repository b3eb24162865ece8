#pragma once

#include "app/common/CommandLine.h"

namespace app {

// Runs the tray application until it quits; returns the exit status.
// `launchedAtMs`: when the process started, on ApplicationService's monotonic clock (none when
// negative); a running instance it hands over to judges the request by it.
int runTray(int argc, char** argv, const Options& options, qint64 launchedAtMs = -1);

} // namespace app
