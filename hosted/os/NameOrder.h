// Sorts listing records by name, byte by byte.
#pragma once

#include <cstddef>

#include "platform/KivoAPI.h"

namespace kivo {

// The records must be zero-padded after the name's NUL; equal names keep no particular order.
// `spare`, when not null, is room for `count` records apart from them, where a large listing's sort
// puts the records instead of moving them about in place. Gives the array that holds the sorted
// records: `entries` or `spare`.
DirectoryEntry* SortByName(DirectoryEntry* entries, size_t count, DirectoryEntry* spare);

} // namespace kivo
