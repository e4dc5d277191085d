// The process heap: small blocks from size-class pools carved out of chunks, larger ones from libc,
// the largest from mappings of their own.
#include "hosted/os/Heap.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosted/os/HeapLargeBlocks.h"

namespace kivo {

namespace heapdetail {
namespace {

// 8 bytes for up to one step; past that, whole multiples of 16 bytes (two steps).
constexpr unsigned ClassOfSteps(unsigned steps)
{
    return steps <= 1 ? 1 : (steps + 1) / 2 * 2;
}

constexpr Pools MakePools()
{
    Pools made{};
    for (unsigned steps = 0; steps < classCount; ++steps) {
        made.classBySteps[steps] = static_cast<uint8_t>(ClassOfSteps(steps));
    }
    return made;
}

} // namespace

constinit Pools pools = MakePools();

} // namespace heapdetail

namespace {

using heapdetail::ClassOf;
using heapdetail::FreeBlock;
using heapdetail::pools;

// A chunk is 2 MiB, aligned to its size (the kernel places anonymous mappings of that size on such
// a boundary by itself), and split into runs of 16 KiB; every run serves one class.
// Run 0 holds the chunk's header, the class of each run, which is how a release finds its pool.
constexpr unsigned chunkShift = 21;
constexpr unsigned runShift = 14;
constexpr uintptr_t chunkSize = uintptr_t{1} << chunkShift;
constexpr uintptr_t runSize = uintptr_t{1} << runShift;
constexpr unsigned runsPerChunk = 1u << (chunkShift - runShift);
// A small program's runs (some twenty classes) lie in the first 512 KiB of the first chunk, and what
// it makes later in the second, on small pages; from the third on, chunks are on huge pages, which
// spare the kernel a fault per 4 KiB.
constexpr unsigned runsOfFirstChunk = runsPerChunk / 4;
// The kernel hands out user addresses below 2^47 unless asked for more; chunks above are not used.
constexpr unsigned addressBits = 47;

struct ChunkHeader {
    uint8_t runClass[runsPerChunk];
};

// One bit per possible chunk: whether the pools made it. A block's address alone tells a pooled
// block from one of the C library without touching memory that may not be mapped.
constinit uint64_t chunkMap[(uintptr_t{1} << (addressBits - chunkShift)) / 64];

constinit char* currentChunk = nullptr;
constinit unsigned nextRun = 0;
constinit unsigned runsOfCurrentChunk = 0;
constinit unsigned chunksMade = 0;
// Chunks mapped for the pools, not taken from released large blocks.
constinit unsigned freshChunks = 0;
// Whether a block of the size that gets a mapping of its own was asked for: a sign that the program
// builds large structures, and that its second chunk will soon be full.
constinit std::atomic<bool> askedForLargeBlock{false};
constinit bool hugePages = false;
constinit std::atomic<bool> heapBusy{false};

void Acquire()
{
    unsigned spins = 0;
    while (heapBusy.exchange(true, std::memory_order_acquire)) {
        while (heapBusy.load(std::memory_order_relaxed)) {
            if (++spins % 64 == 0) {
                sched_yield();
            }
        }
    }
}

void Release()
{
    heapBusy.store(false, std::memory_order_release);
}

// The launcher runs on one thread, so the lock is only taken once a thread has been started: until
// then no other code can be inside the heap.
bool Threaded()
{
    return __libc_single_threaded == 0;
}

// A fork while another thread holds the lock would leave the child's heap locked for good.
void ResetInChild()
{
    heapBusy.store(false, std::memory_order_relaxed);
}

bool Aligned(uintptr_t address)
{
    return (address & (chunkSize - 1)) == 0;
}

// A fresh chunk, or null. The kernel places mappings top-down, so the place just below the last
// chunk is asked for first; only when that is taken or misaligned is a double size mapped and trimmed.
char* MapChunk()
{
    constexpr int protection = PROT_READ | PROT_WRITE;
    constexpr int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    void* hint = currentChunk != nullptr ? currentChunk - chunkSize : nullptr;
    void* got = mmap(hint, chunkSize, protection, flags, -1, 0);
    if (got == MAP_FAILED) {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(got);
    if (!Aligned(start)) {
        munmap(got, chunkSize);
        got = mmap(nullptr, 2 * chunkSize, protection, flags, -1, 0);
        if (got == MAP_FAILED) {
            return nullptr;
        }
        uintptr_t area = reinterpret_cast<uintptr_t>(got);
        start = (area + chunkSize - 1) & ~(chunkSize - 1);
        if (start > area) {
            munmap(got, start - area);
        }
        uintptr_t tail = start + chunkSize;
        if (area + 2 * chunkSize > tail) {
            munmap(reinterpret_cast<void*>(tail), area + 2 * chunkSize - tail);
        }
    }
    if (((start + chunkSize - 1) >> addressBits) != 0) {
        munmap(reinterpret_cast<void*>(start), chunkSize);
        return nullptr;
    }
    return reinterpret_cast<char*>(start);
}

// A chunk out of a mapping of large blocks that a start has released, which may be shorter than a
// chunk (its runs are then fewer), else a fresh one. Fresh ones are on huge pages once the heap is
// clearly large: from the third on, or from the second once a large block was asked for. A second
// chunk of a small program may hold only a few runs more than the first.
bool AddChunk()
{
    size_t length = chunkSize;
    char* chunk = TakeSpareChunk(length);
    if (chunk != nullptr) {
        memset(chunk, 0, sizeof(ChunkHeader));
    } else {
        chunk = MapChunk();
        if (chunk == nullptr) {
            return false;
        }
        bool clearlyLarge = freshChunks > 1 || (freshChunks > 0 && askedForLargeBlock.load(std::memory_order_relaxed));
        if (hugePages && clearlyLarge) {
            madvise(chunk, chunkSize, MADV_HUGEPAGE);
        }
        length = chunksMade == 0 ? runsOfFirstChunk * runSize : chunkSize;
        ++freshChunks;
    }
    if (chunksMade == 0) {
        pthread_atfork(Acquire, Release, ResetInChild);
    }
    ++chunksMade;
    uintptr_t index = reinterpret_cast<uintptr_t>(chunk) >> chunkShift;
    std::atomic_ref<uint64_t>(chunkMap[index / 64]).fetch_or(uint64_t{1} << (index % 64), std::memory_order_relaxed);
    currentChunk = chunk;
    nextRun = 1;
    runsOfCurrentChunk = static_cast<unsigned>(length >> runShift);
    return true;
}

// Gives the class's pool a fresh run; false when no chunk can be had. A run of large blocks spans
// several runs of the chunk, so that the room left at its end, where no whole block fits, is a small
// part of it: one 16 KiB run of 400-byte blocks (a click list's) would leave 2.3 % unused.
bool Refill(unsigned sizeClass)
{
    if (nextRun == runsOfCurrentChunk && !AddChunk()) {
        return false;
    }
    size_t blockSize = size_t{sizeClass} * heapClassStep;
    constexpr size_t largeBlock = 256;
    constexpr unsigned runsForLargeBlocks = 4;
    unsigned runs = blockSize > largeBlock ? runsForLargeBlocks : 1;
    runs = runs < runsOfCurrentChunk - nextRun ? runs : runsOfCurrentChunk - nextRun;
    auto* header = reinterpret_cast<ChunkHeader*>(currentChunk);
    for (unsigned k = 0; k < runs; ++k) {
        header->runClass[nextRun + k] = static_cast<uint8_t>(sizeClass);
    }
    char* run = currentChunk + (uintptr_t{nextRun} << runShift);
    nextRun += runs;
    size_t room = runs * runSize;
    pools.unused[sizeClass] = run;
    pools.unusedEnd[sizeClass] = run + (room / blockSize) * blockSize;
    return true;
}

// A released block, else the next unused one of the pool's run, else null.
inline void* TakeFromPool(unsigned sizeClass)
{
    FreeBlock* released = pools.released[sizeClass];
    if (released != nullptr) {
        pools.released[sizeClass] = released->next;
        return released;
    }
    char* block = pools.unused[sizeClass];
    if (block == pools.unusedEnd[sizeClass]) {
        return nullptr;
    }
    pools.unused[sizeClass] = block + size_t{sizeClass} * heapClassStep;
    return block;
}

void* TakeFromPoolOrFreshRun(unsigned sizeClass)
{
    void* block = TakeFromPool(sizeClass);
    if (block == nullptr && Refill(sizeClass)) {
        block = TakeFromPool(sizeClass);
    }
    return block;
}

// Everything but a pool that can serve at once without a lock.
[[gnu::noinline]] void* AllocateSlowly(size_t size)
{
    if (size > heapLargestPooled) {
        void* mapped = nullptr;
        if (size >= heapSmallestMapped) {
            askedForLargeBlock.store(true, std::memory_order_relaxed);
            mapped = MapLargeBlock(size, hugePages);
        }
        return mapped != nullptr ? mapped : malloc(size);
    }
    unsigned sizeClass = ClassOf(size);
    void* block = nullptr;
    if (Threaded()) {
        Acquire();
        block = TakeFromPoolOrFreshRun(sizeClass);
        Release();
    } else {
        block = TakeFromPoolOrFreshRun(sizeClass);
    }
    // Without chunks (a limit on address space, say), what the C library still has is used.
    return block != nullptr ? block : malloc(size);
}

inline void GiveToPool(void* block, unsigned sizeClass)
{
    auto* released = static_cast<FreeBlock*>(block);
    released->next = pools.released[sizeClass];
    pools.released[sizeClass] = released;
}

unsigned PooledClass(const void* block)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    if ((address >> addressBits) != 0) {
        return 0;
    }
    uintptr_t index = address >> chunkShift;
    uint64_t bits = std::atomic_ref<uint64_t>(chunkMap[index / 64]).load(std::memory_order_relaxed);
    if (((bits >> (index % 64)) & 1) == 0) {
        return 0;
    }
    const auto* header = reinterpret_cast<const ChunkHeader*>(address & ~(chunkSize - 1));
    return header->runClass[(address >> runShift) & (runsPerChunk - 1)];
}

} // namespace

void* HeapAllocate(size_t size)
{
    return HeapTakeQuickly(size, AllocateSlowly);
}

void* HeapAllocateAligned(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    // Every block past 8 bytes lies on a multiple of 16, and so does every block of the C library.
    constexpr size_t pooledAlignment = 16;
    if (alignment <= pooledAlignment) {
        // Rounded up to the alignment, a request lands in a class aligned so; none is left at 0 bytes.
        size_t atLeastOne = size == 0 ? 1 : size;
        return HeapAllocate(size <= heapLargestPooled ? (atLeastOne + alignment - 1) & ~(alignment - 1) : size);
    }
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
        return nullptr;
    }
    return block;
}

void HeapRelease(void* block)
{
    if (block == nullptr) {
        return;
    }
    unsigned sizeClass = PooledClass(block);
    if (sizeClass == 0) {
        if (IsLargeBlock(block)) {
            UnmapLargeBlock(block);
        } else {
            free(block);
        }
        return;
    }
    if (Threaded()) {
        Acquire();
        GiveToPool(block, sizeClass);
        Release();
    } else {
        GiveToPool(block, sizeClass);
    }
}

void* HeapResize(void* block, size_t size)
{
    if (block == nullptr) {
        return HeapAllocate(size);
    }
    if (IsLargeBlock(block)) {
        return ResizeLargeBlock(block, size, hugePages);
    }
    size_t pooled = HeapPooledSize(block);
    if (pooled == 0 && size < heapSmallestMapped) {
        return realloc(block, size);
    }
    size_t held = pooled != 0 ? pooled : malloc_usable_size(block);
    void* grown = HeapAllocate(size);
    if (grown != nullptr) {
        memcpy(grown, block, held < size ? held : size);
        HeapRelease(block);
    }
    return grown;
}

size_t HeapPooledSize(const void* block)
{
    return size_t{PooledClass(block)} * heapClassStep;
}

// Called on the start-up path, before any thread runs.
void PrepareHeap()
{
    hugePages = true;
    KeepReleasedLargeBlocks(true);
}

} // namespace kivo
