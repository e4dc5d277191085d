// The process heap: size-class pools for small blocks, the C library's allocator for larger ones.
#pragma once

#include <sys/single_threaded.h>

#include <cstddef>

namespace kivo {

// Blocks up to this size come from the pools: one class of 8 bytes, then classes 16 bytes apart.
constexpr size_t heapLargestPooled = 1024;
constexpr size_t heapClassStep = 8;

// The pools, which the inline path below reads; only the heap itself changes them otherwise.
namespace heapdetail {

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* released = nullptr;
    char* unused = nullptr;
    char* unusedEnd = nullptr;
};

extern Pool pools[heapLargestPooled / heapClassStep + 1];

// Classes are counted in steps of 8 bytes; only the first, of 8 bytes, is not a multiple of 16, so
// every larger block lies on a multiple of 16. A zero-byte request still gets a block of its own.
inline unsigned ClassOf(size_t size)
{
    constexpr size_t alignedStep = 16;
    if (size <= heapClassStep) {
        return 1;
    }
    return static_cast<unsigned>((size + alignedStep - 1) / alignedStep * (alignedStep / heapClassStep));
}

} // namespace heapdetail

// A block of at least `size` bytes, or null when memory has run out. Past 8 bytes it is aligned to 16,
// as compilers take operator new's blocks to be (they zero a 24-byte object with 16-byte aligned
// stores); a block of 8 bytes or less holds no access that wide.
void* HeapAllocate(size_t size);
// HeapAllocate's common case, inline in the allocation operators: on the one thread a launcher
// runs, a released block of the class or the next unused one of its run; null leaves it to HeapAllocate.
inline void* HeapTakeQuickly(size_t size)
{
    if (size > heapLargestPooled || __libc_single_threaded == 0) {
        return nullptr;
    }
    unsigned sizeClass = heapdetail::ClassOf(size);
    heapdetail::Pool& pool = heapdetail::pools[sizeClass];
    heapdetail::FreeBlock* released = pool.released;
    if (released != nullptr) {
        pool.released = released->next;
        return released;
    }
    char* block = pool.unused;
    if (block == pool.unusedEnd) {
        return nullptr;
    }
    pool.unused = block + size_t{sizeClass} * heapClassStep;
    return block;
}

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
