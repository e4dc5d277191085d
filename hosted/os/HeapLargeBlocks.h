// Large blocks of the heap, each in a mapping of its own that its release hands back whole.
#pragma once

#include <cstddef>

namespace kivo {

// From this size on a block gets a mapping of its own: the C library would keep a freed block's
// room resident for later blocks, and a start throws away much of what it makes in large blocks
// (the listing and its sorted copy, the lists' outgrown blocks).
constexpr size_t heapSmallestMapped = size_t{256} << 10;

// A block of `size` bytes aligned to 16, its whole 2 MiB parts on huge pages when `huge`; null when
// no mapping can be had.
void* MapLargeBlock(size_t size, bool huge);
// Whether the block is one of MapLargeBlock's.
bool IsLargeBlock(const void* block);
// The bytes the block can hold.
size_t LargeBlockSize(const void* block);
// Hands a block of MapLargeBlock's back to the system.
void UnmapLargeBlock(void* block);
// The block moved to a mapping of at least `size` bytes without copying its pages, or null (the
// block then stays as it was).
void* ResizeLargeBlock(void* block, size_t size, bool huge);

} // namespace kivo
