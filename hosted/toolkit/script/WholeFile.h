// Files written whole or not at all, so that a reader never sees half of one.
#pragma once

#include <functional>

namespace kivo {

// Calls `write` with the path of a fresh temporary file in the folder of `path` and, when it succeeds,
// renames that file over `path` (over the file a link there points to). What cannot be replaced (a
// descriptor named through /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N, a character
// device, a FIFO with a reader, a socket) gets the bytes in place once they are all made (InPlaceTarget.h).
// A folder or a block device is not written. False, with nothing left behind, when anything fails.
bool WriteWholeFile(const char* path, const std::function<bool(const char* temporaryPath)>& write);

} // namespace kivo
