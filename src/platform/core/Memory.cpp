#include "platform/core/Memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace platform {

void releaseFreedMemory() {
#if defined(__GLIBC__) // defined by the C library's own headers, so only after an include
    malloc_trim(0);
#endif
}

} // namespace platform
