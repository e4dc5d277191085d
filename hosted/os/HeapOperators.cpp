// Every global operator new and delete of the process, on the hosted heap, so that a block made by
// any one form (ours, the C++ runtime's, a test library's) can be released by any other.
#include <cstddef>
#include <new>

#include "hosted/os/Heap.h"

namespace {

// 0 asks for what operator new without an alignment promises: room for any object of the size.
constexpr size_t plain = 0;

void* Take(size_t size, size_t alignment)
{
    return alignment != plain ? kivo::HeapAllocateAligned(size, alignment) : kivo::HeapAllocate(size);
}

// The standard's loop: while memory is short, the new-handler may free some; without one, the
// throwing forms throw and the nothrow forms return null.
void* AllocateOrThrow(size_t size, size_t alignment)
{
    for (;;) {
        void* block = Take(size, alignment);
        if (block != nullptr) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// Kept out of line: the nothrow forms reach it only once memory is short.
[[gnu::noinline, gnu::cold]] void* AllocateOrNull(size_t size, size_t alignment) noexcept
{
    try {
        return AllocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Past the common case: the first try skips the exception machinery, only needed once memory is short.
[[gnu::noinline]] void* AllocateWithoutThrowing(size_t size) noexcept
{
    void* block = kivo::HeapAllocate(size);
    return block != nullptr ? block : AllocateOrNull(size, plain);
}

[[gnu::noinline]] void* AllocatePlainOrThrow(size_t size)
{
    return AllocateOrThrow(size, plain);
}

size_t Alignment(std::align_val_t alignment)
{
    return static_cast<size_t>(alignment);
}

} // namespace

void* operator new(size_t size)
{
    return kivo::HeapTakeQuickly(size, AllocatePlainOrThrow);
}

void* operator new[](size_t size)
{
    return kivo::HeapTakeQuickly(size, AllocatePlainOrThrow);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return kivo::HeapTakeQuickly(size, AllocateWithoutThrowing);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return kivo::HeapTakeQuickly(size, AllocateWithoutThrowing);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, Alignment(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, Alignment(alignment));
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, Alignment(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, Alignment(alignment));
}

// A block knows where it came from, so every release form is the same release.
void operator delete(void* block) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete(void* block, size_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block, size_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    kivo::HeapRelease(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    kivo::HeapRelease(block);
}
