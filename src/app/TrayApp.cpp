#include "app/TrayApp.h"

#include <cstdio>

namespace app {

int runTray(int, char**, const Options&) {
    std::fputs("pricelark: the tray application is not built yet; use --print.\n", stderr);
    return 1;
}

} // namespace app
