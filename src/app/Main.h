#pragma once

namespace app {

// Parses the command line and runs the one-shot print mode or the tray app.
int main(int argc, char** argv);

} // namespace app
