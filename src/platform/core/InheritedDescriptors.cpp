#include "platform/core/InheritedDescriptors.h"

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int firstInherited = STDERR_FILENO + 1;

// The descriptors open in this process above stderr, read from /proc/self/fd before any is
// closed (closing while reading the directory would skip entries). The directory's own
// descriptor is left out.
bool openDescriptors(std::vector<int>& out) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return false;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue; // "." and ".."
        if (fd >= firstInherited && fd != own)
            out.push_back(int(fd));
    }
    ::closedir(dir);
    return true;
}

} // namespace

void closeInheritedDescriptors() {
    // One system call where the kernel has it (Linux 5.9; Debian 12 ships 6.1).
    if (::close_range(firstInherited, ~0U, 0) == 0)
        return;
    std::vector<int> fds;
    if (!openDescriptors(fds)) {
        // No /proc: every number up to the limit.
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = firstInherited; fd < (limit > 0 ? limit : 1024); ++fd)
            fds.push_back(int(fd));
    }
    for (const int fd : fds)
        ::close(fd);
}

} // namespace platform
