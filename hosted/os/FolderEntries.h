// Reads the names in an open folder straight from the kernel, a large batch per call, without stat.
#pragma once

#include <dirent.h>

#include <cstddef>

namespace kivo {

// Calls visit(name) for every entry of `folder`, "." and ".." included, reading into `buffer`, which
// must be aligned for dirent64. False on a read error or as soon as visit returns false.
template <typename Visit>
bool ForEachFolderEntry(int folder, char* buffer, size_t bufferSize, Visit visit)
{
    ssize_t got = 0;
    while ((got = getdents64(folder, buffer, bufferSize)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (!visit(entry->d_name)) {
                return false;
            }
        }
    }
    return got == 0;
}

} // namespace kivo
