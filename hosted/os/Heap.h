// The process heap: size-class pools for small blocks, the C library's allocator for larger ones.
#pragma once

#include <cstddef>

namespace kivo {

// Blocks up to this size come from the pools, in classes 8 bytes apart.
constexpr size_t heapLargestPooled = 1024;
constexpr size_t heapClassStep = 8;

// A block of at least `size` bytes, or null when memory has run out. It is aligned for any object of
// that size, as operator new must be: to 16 bytes when the size is a multiple of 16, else to 8 at
// least (an object's size is a multiple of its alignment).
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
