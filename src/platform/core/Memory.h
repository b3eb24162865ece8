#pragma once

namespace platform {

// Gives the heap's freed pages back to the system. The C library keeps freed memory for reuse;
// after a burst of work (decoding a catalogue of a megabyte or more) that is several
// megabytes a tray process then holds idle until the next burst, half an hour later.
void releaseFreedMemory();

} // namespace platform
