// Large blocks of the heap, each in a mapping of its own that its release hands back whole, or keeps
// for the large blocks and pool chunks that follow.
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
// Hands a block of MapLargeBlock's back to the system, or keeps its mapping for a later block or
// chunk while released blocks are kept.
void UnmapLargeBlock(void* block);
// The block moved to a mapping of at least `size` bytes without copying its pages, or null (the
// block then stays as it was).
void* ResizeLargeBlock(void* block, size_t size, bool huge);
// Up to 2 MiB on a 2 MiB boundary out of a kept mapping, its pages as they were left, or null;
// `length` is set to the bytes taken, at least 128 KiB. Nothing else is ever placed in the rest of
// those 2 MiB.
char* TakeSpareChunk(size_t& length);
// Whether released blocks are kept from now on; when not, those kept are handed back.
void KeepReleasedLargeBlocks(bool keep);

} // namespace kivo
