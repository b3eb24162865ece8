#pragma once

namespace platform {

// Closes every file descriptor above stderr that the process was started with.
//
// A program launched by a status bar inherits whatever the bar left open: waybar and polybar
// hand their open descriptors to the commands they run, among them the read ends of the pipes
// of their other modules. A long-lived process that holds such a read end keeps the writer at
// the other end from ever seeing its reader go (a `--watch` of the previous bar lives on after
// the bar restarts). The program reads nothing but stdin, stdout and stderr from its parent, so
// it lets go of the rest before it opens anything of its own. Everything it opens afterwards is
// opened by Qt, with close-on-exec, so nothing it starts inherits it in turn.
//
// Call first thing, before any library opens a descriptor of its own.
void closeInheritedDescriptors();

} // namespace platform
