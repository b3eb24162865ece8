#pragma once

namespace app {

// Parses the command line and runs the print mode (once, or watching) or the tray app.
int main(int argc, char** argv);

} // namespace app
