#pragma once
// For the helper programs, first thing in main: closes every descriptor the process inherited
// above standard error, so that a helper never holds what its starter had open (a listening
// socket, a database, an earlier answer). Header only and Qt-free: the helpers are linked without
// the program's libraries.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace fw {

inline void CloseInheritedDescriptors()
{
    if (::close_range(3, ~0U, 0) == 0)
        return;
    // A kernel without close_range: the descriptors /proc lists, else every possible number.
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own)
                ::close(int(fd));
        }
        ::closedir(dir);
        return;
    }
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd)
        ::close(int(fd));
}

} // namespace fw
