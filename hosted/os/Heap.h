// The process heap: size-class pools for small blocks, the C library's allocator for larger ones.
#pragma once

#include <cstddef>

namespace kivo {

// Blocks up to this size come from the pools, in classes 16 bytes apart.
constexpr size_t heapLargestPooled = 1024;
constexpr size_t heapClassStep = 16;

// A block of at least `size` bytes aligned to 16, or null when memory has run out.
void* HeapAllocate(size_t size);
// A block aligned to `alignment` (a power of two), or null.
void* HeapAllocateAligned(size_t size, size_t alignment);
// Returns a block of either kind to where it came from; null is ignored.
void HeapRelease(void* block);
// The size of a pooled block's class, or 0 for a block the pools did not make.
size_t HeapPooledSize(const void* block);
// From now on the pools' later chunks ask for huge pages.
void PrepareHeap();

} // namespace kivo
