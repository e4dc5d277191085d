// The process heap: size-class pools for small blocks, the C library's allocator for larger ones.
#pragma once

#include <cstddef>

namespace kivo {

// Blocks up to this size come from the pools: one class of 8 bytes, then classes 16 bytes apart.
constexpr size_t heapLargestPooled = 1024;
constexpr size_t heapClassStep = 8;

// A block of at least `size` bytes, or null when memory has run out. Past 8 bytes it is aligned to 16,
// as compilers take operator new's blocks to be (they zero a 24-byte object with 16-byte aligned
// stores); a block of 8 bytes or less holds no access that wide.
void* HeapAllocate(size_t size);
// A block aligned to `alignment` (a power of two), or null.
void* HeapAllocateAligned(size_t size, size_t alignment);
// Returns a block of either kind to where it came from; null is ignored. A pooled block serves its
// class again; the pools never give memory back to the system.
void HeapRelease(void* block);
// The size of a pooled block's class, or 0 for a block the pools did not make.
size_t HeapPooledSize(const void* block);
// From now on the pools' later chunks ask for huge pages.
void PrepareHeap();

} // namespace kivo
