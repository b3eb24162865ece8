#pragma once

#include "app/CommandLine.h"

namespace app {

// Runs the tray application until it quits; returns the exit status.
int runTray(int argc, char** argv, const Options& options);

} // namespace app
