// Files written whole or not at all, so that a reader never sees half of one.
#pragma once

#include <functional>

namespace kivo {

// Calls `write` with the path of a fresh temporary file in the folder of `path` and, when it succeeds,
// renames that file over `path` (over the file a link there points to). A name that is a folder, FIFO,
// socket or device is not written: it is no file to replace, and writing into it could hold the process
// up. False, with nothing left behind, when anything fails.
bool WriteWholeFile(const char* path, const std::function<bool(const char* temporaryPath)>& write);

} // namespace kivo
