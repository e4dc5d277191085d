// Large blocks of the heap, each in a mapping of its own that its release hands back whole, or keeps
// for the large blocks and pool chunks that follow.
#include "hosted/os/HeapLargeBlocks.h"

#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace kivo {
namespace {

// Every mapping starts on a 2 MiB boundary, so that its whole 2 MiB parts can lie on huge pages and
// few other blocks need to be looked up.
constexpr uintptr_t alignment = uintptr_t{2} << 20;
// The kernel hands out user addresses below 2^47 unless asked for more; mappings above are not used.
constexpr unsigned addressBits = 47;

// The first 16 bytes of a mapping, before its block: the block stays aligned to 16.
struct Header {
    uint64_t unused;
    uint64_t length;
};

// Where the mappings start, in no order; 0 marks a free slot. A start is never without large
// blocks in flight for long, so a few slots serve; when all are taken, a block comes from the C
// library instead.
constexpr int kSlots = 128;
constinit std::atomic<uintptr_t> starts[kSlots];

bool Mark(uintptr_t start)
{
    for (std::atomic<uintptr_t>& slot : starts) {
        uintptr_t free = 0;
        if (slot.load(std::memory_order_relaxed) == 0 &&
            slot.compare_exchange_strong(free, start, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

std::atomic<uintptr_t>* SlotOf(uintptr_t start)
{
    for (std::atomic<uintptr_t>& slot : starts) {
        if (slot.load(std::memory_order_relaxed) == start) {
            return &slot;
        }
    }
    return nullptr;
}

// `size` bytes and the header, in whole pages; 0 when that does not fit in an address, with room
// for a last 2 MiB part made whole and the padding that aligns it.
size_t MappingLength(size_t size)
{
    auto page = static_cast<size_t>(getpagesize());
    if (size > SIZE_MAX - sizeof(Header) - page - 2 * alignment) {
        return 0;
    }
    return (size + sizeof(Header) + page - 1) & ~(page - 1);
}

// `length` bytes of address space on a 2 MiB boundary, or 0.
uintptr_t Reserve(size_t length, int protection)
{
    size_t padded = length + alignment;
    void* got = mmap(nullptr, padded, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) {
        return 0;
    }
    uintptr_t area = reinterpret_cast<uintptr_t>(got);
    uintptr_t start = (area + alignment - 1) & ~(alignment - 1);
    if (start > area) {
        munmap(got, start - area);
    }
    uintptr_t end = start + length;
    if (area + padded > end) {
        munmap(reinterpret_cast<void*>(end), area + padded - end);
    }
    if (((end - 1) >> addressBits) != 0) {
        munmap(reinterpret_cast<void*>(start), length);
        return 0;
    }
    return start;
}

// A growing block's mapping rounded up to whole 2 MiB parts where its last part is at least half
// used: that part then lies on one huge page, one fault in place of hundreds. A block grows while a
// list fills or a listing is read, so the part soon fills, or the block is released and its pages
// serve the pools' next chunks. Fresh blocks keep their length: a start keeps some to its end, where
// the unused rest of a huge page would only add to its memory.
size_t WithWholeLastPart(size_t length, bool huge)
{
    size_t last = length & (alignment - 1);
    if (!huge || last < alignment / 2) {
        return length;
    }
    return length - last + alignment;
}

void AskForHugePages(uintptr_t start, size_t length, bool huge)
{
    if (huge && length >= alignment) {
        madvise(reinterpret_cast<void*>(start), length & ~(alignment - 1), MADV_HUGEPAGE);
    }
}

uintptr_t StartOf(const void* block)
{
    return reinterpret_cast<uintptr_t>(block) - sizeof(Header);
}

// The mapping at `start` moved into a fresh reservation of `length` bytes on a boundary, its pages
// moved by the kernel rather than copied; 0 when that cannot be had (the mapping then stays).
uintptr_t MoveMapping(uintptr_t start, size_t oldLength, size_t length, bool huge)
{
    uintptr_t target = Reserve(length, PROT_NONE);
    if (target == 0) {
        return 0;
    }
    void* moved = mremap(reinterpret_cast<void*>(start), oldLength, length, MREMAP_MAYMOVE | MREMAP_FIXED,
                         reinterpret_cast<void*>(target));
    if (moved == MAP_FAILED) {
        munmap(reinterpret_cast<void*>(target), length);
        return 0;
    }
    AskForHugePages(target, length, huge);
    return target;
}

// Released mappings kept for the blocks and chunks that follow: a start releases its listing, its
// sort's scratch and its lists' outgrown blocks just before it needs as much again, and pages faulted
// once cost nothing the second time. Only one thread ever sees them: once another thread has run,
// releases unmap as before and the kept ones stay as they are.
struct Spare {
    uintptr_t start = 0;
    size_t length = 0;
};

constexpr int kSpares = 16;
constinit Spare spares[kSpares] = {};
constinit bool keepingSpares = false;

bool SparesInUse()
{
    return keepingSpares && __libc_single_threaded != 0;
}

// Less than this is not worth keeping: it holds too few runs for a chunk.
constexpr size_t leastSpare = size_t{128} << 10;

bool KeepSpare(uintptr_t start, size_t length)
{
    if (length < leastSpare) {
        return false;
    }
    for (Spare& spare : spares) {
        if (spare.length == 0) {
            spare = Spare{start, length};
            return true;
        }
    }
    return false;
}

// The spare that holds `length` bytes with the least room to spare, else the largest; null when
// there is none.
Spare* SpareFor(size_t length)
{
    Spare* fitting = nullptr;
    Spare* largest = nullptr;
    for (Spare& spare : spares) {
        if (spare.length == 0) {
            continue;
        }
        if (spare.length >= length && (fitting == nullptr || spare.length < fitting->length)) {
            fitting = &spare;
        }
        if (largest == nullptr || spare.length > largest->length) {
            largest = &spare;
        }
    }
    return fitting != nullptr ? fitting : largest;
}

// A mapping of at least `length` bytes made from a spare, or 0; `taken` is then set to its length.
uintptr_t TakeSpare(size_t length, bool huge, size_t& taken)
{
    Spare* spare = SparesInUse() ? SpareFor(length) : nullptr;
    if (spare == nullptr) {
        return 0;
    }
    uintptr_t start = spare->start;
    size_t spareLength = spare->length;
    if (spareLength < length) {
        start = MoveMapping(start, spareLength, length, huge);
        if (start == 0) {
            return 0;
        }
        spareLength = length;
    }
    *spare = Spare{};
    taken = spareLength;
    return start;
}

} // namespace

void* MapLargeBlock(size_t size, bool huge)
{
    size_t length = MappingLength(size);
    if (length == 0) {
        return nullptr;
    }
    uintptr_t start = TakeSpare(length, huge, length);
    if (start == 0) {
        start = Reserve(length, PROT_READ | PROT_WRITE);
        if (start == 0) {
            return nullptr;
        }
        AskForHugePages(start, length, huge);
    }
    if (!Mark(start)) {
        munmap(reinterpret_cast<void*>(start), length);
        return nullptr;
    }
    reinterpret_cast<Header*>(start)->length = length;
    return reinterpret_cast<void*>(start + sizeof(Header));
}

bool IsLargeBlock(const void* block)
{
    uintptr_t start = StartOf(block);
    return block != nullptr && (start & (alignment - 1)) == 0 && SlotOf(start) != nullptr;
}

size_t LargeBlockSize(const void* block)
{
    return reinterpret_cast<const Header*>(StartOf(block))->length - sizeof(Header);
}

void UnmapLargeBlock(void* block)
{
    uintptr_t start = StartOf(block);
    size_t length = reinterpret_cast<Header*>(start)->length;
    SlotOf(start)->store(0, std::memory_order_relaxed);
    if (!SparesInUse() || !KeepSpare(start, length)) {
        munmap(reinterpret_cast<void*>(start), length);
    }
}

void* ResizeLargeBlock(void* block, size_t size, bool huge)
{
    uintptr_t start = StartOf(block);
    size_t oldLength = reinterpret_cast<Header*>(start)->length;
    size_t length = MappingLength(size);
    if (length == 0) {
        return nullptr;
    }
    if (length <= oldLength) {
        return block;
    }
    // Where the whole last part cannot be had (a limit on address space, say), the pages asked for are.
    size_t whole = WithWholeLastPart(length, huge);
    uintptr_t target = MoveMapping(start, oldLength, whole, huge);
    if (target != 0) {
        length = whole;
    } else if (whole != length) {
        target = MoveMapping(start, oldLength, length, huge);
    }
    if (target == 0) {
        return nullptr;
    }
    // The slot moves with the block.
    SlotOf(start)->store(target, std::memory_order_relaxed);
    reinterpret_cast<Header*>(target)->length = length;
    return reinterpret_cast<void*>(target + sizeof(Header));
}

// The least of the spares: a chunk needs no more, and the larger ones may still serve large blocks.
char* TakeSpareChunk(size_t& length)
{
    if (!SparesInUse()) {
        return nullptr;
    }
    Spare* least = nullptr;
    for (Spare& spare : spares) {
        if (spare.length != 0 && (least == nullptr || spare.length < least->length)) {
            least = &spare;
        }
    }
    if (least == nullptr) {
        return nullptr;
    }
    Spare taken = *least;
    *least = Spare{};
    length = taken.length < alignment ? taken.length : alignment;
    // What lies past the chunk starts on a boundary too, and serves as a spare of its own.
    if (taken.length > alignment && !KeepSpare(taken.start + alignment, taken.length - alignment)) {
        munmap(reinterpret_cast<void*>(taken.start + alignment), taken.length - alignment);
    }
    return reinterpret_cast<char*>(taken.start);
}

void KeepReleasedLargeBlocks(bool keep)
{
    keepingSpares = keep;
    if (keep) {
        return;
    }
    for (Spare& spare : spares) {
        if (spare.length != 0) {
            munmap(reinterpret_cast<void*>(spare.start), spare.length);
            spare = Spare{};
        }
    }
}

} // namespace kivo
