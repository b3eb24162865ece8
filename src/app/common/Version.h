#pragma once

#include <QString>

namespace app {

// The program's version: the project's version in CMake, written into the build once, so that
// --version, About, the update check and the package never disagree.
QString appVersion();

} // namespace app
