// The process heap: size-class pools for small blocks, the C library's allocator for larger ones,
// and a mapping of its own for each very large one.
#pragma once

#include <sys/single_threaded.h>

#include <cstddef>
#include <cstdint>

namespace kivo {

// Blocks up to this size come from the pools: one class of 8 bytes, then classes 16 bytes apart.
constexpr size_t heapLargestPooled = 1024;
constexpr size_t heapClassStep = 8;

// The pools, which the inline path below reads; only the heap itself changes them otherwise.
namespace heapdetail {

struct FreeBlock {
    FreeBlock* next;
};

constexpr unsigned classCount = heapLargestPooled / heapClassStep + 1;

// Each class's pool: its released blocks and what is left of its current run. A class's blocks are
// class * 8 bytes. Arrays side by side rather than one record a class, so that one base address and
// the class reach every field.
struct Pools {
    FreeBlock* released[classCount];
    char* unused[classCount];
    char* unusedEnd[classCount];
    // The class of a request of up to 1 KiB by its size in steps of 8 bytes, rounded up. Classes are
    // 8 bytes, then multiples of 16, so every larger block lies on a multiple of 16; a zero-byte
    // request still gets a block of its own.
    uint8_t classBySteps[classCount];
};

extern Pools pools;

inline unsigned ClassOf(size_t size)
{
    return pools.classBySteps[(size + heapClassStep - 1) / heapClassStep];
}

} // namespace heapdetail

// A block of at least `size` bytes, or null when memory has run out. Past 8 bytes it is aligned to 16,
// as compilers take operator new's blocks to be (they zero a 24-byte object with 16-byte aligned
// stores); a block of 8 bytes or less holds no access that wide.
void* HeapAllocate(size_t size);
// HeapAllocate's common case, inline in the allocation operators: on the one thread a launcher
// runs, a released block of the class or the next unused one of its run. Every other case is left
// to `otherwise(size)`, called last, so that the common case saves and restores nothing.
template <typename Otherwise>
inline void* HeapTakeQuickly(size_t size, Otherwise otherwise)
{
    if (size > heapLargestPooled || __libc_single_threaded == 0) {
        return otherwise(size);
    }
    using heapdetail::pools;
    unsigned sizeClass = heapdetail::ClassOf(size);
    // Laid out as the rarer case: a start-up mostly takes fresh blocks.
    if (heapdetail::FreeBlock* released = pools.released[sizeClass]; released != nullptr) [[unlikely]] {
        pools.released[sizeClass] = released->next;
        return released;
    }
    char* block = pools.unused[sizeClass];
    if (block == pools.unusedEnd[sizeClass]) {
        return otherwise(size);
    }
    pools.unused[sizeClass] = block + size_t{sizeClass} * heapClassStep;
    return block;
}

// A block aligned to `alignment` (a power of two), or null.
void* HeapAllocateAligned(size_t size, size_t alignment);
// Returns a block of either kind to where it came from; null is ignored. A pooled block serves its
// class again; the pools never give memory back to the system.
void HeapRelease(void* block);
// The block grown or shrunk to `size` bytes with its contents up to the smaller size, as realloc
// does; null, the block kept, when memory has run out. A null block is a new one.
void* HeapResize(void* block, size_t size);
// The size of a pooled block's class, or 0 for a block the pools did not make.
size_t HeapPooledSize(const void* block);
// From now on the pools' later chunks ask for huge pages, and released large blocks are kept for
// later blocks and chunks.
void PrepareHeap();

} // namespace kivo
