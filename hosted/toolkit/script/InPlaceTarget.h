// End files that cannot be replaced: descriptors the program was given, devices, FIFOs and sockets.
#pragma once

#include <cstddef>

#include "hosted/os/WriteAll.h"

namespace kivo {

enum class TargetKind {
    // A regular file, through links, or nothing yet: written whole through a temporary file.
    Replace,
    // Written in place through `fd`: a log that `>>` opened keeps its lines, a pipe gets the bytes.
    InPlace,
    // A folder or a block device, or a descriptor, FIFO or socket that cannot be opened for writing.
    Refused,
};

struct Target {
    TargetKind kind = TargetKind::Refused;
    int fd = -1;
    // Whether `fd` was opened here and is closed after the write; a given descriptor stays open.
    bool owned = false;
};

// What `path` names in the end. A name through /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// (also by a link) is the descriptor itself, never the file it shows: replacing that file would cut a
// log in two, and reopening it would truncate it.
Target InPlaceTarget(const char* path);

} // namespace kivo
