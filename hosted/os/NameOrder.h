// Sorts listing records by name, byte by byte, in place.
#pragma once

#include <cstddef>

#include "platform/KivoAPI.h"

namespace kivo {

// The records must be zero-padded after the name's NUL; equal names keep no particular order.
void SortByName(DirectoryEntry* entries, size_t count);

} // namespace kivo
