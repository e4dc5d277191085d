// The hosted heap: class boundaries, release and reuse, threads, and running out of memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Array.h"
#include "hosted/os/Heap.h"
#include "hosted/os/HeapLargeBlocks.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/ChildProcess.h"

namespace kivo::test {
namespace {

uintptr_t Address(const void* block)
{
    return reinterpret_cast<uintptr_t>(block);
}

TEST(HeapTest, EverySizeGetsTheClassAtItsBoundaryAlignedForItsObjects)
{
    struct Case {
        size_t size;
        size_t pooled;
    };
    const Case cases[] = {
        {0, 8},     {1, 8},      {8, 8},       {9, 16},      {16, 16},    {17, 32},
        {24, 32},   {32, 32},    {33, 48},     {1008, 1008}, {1009, 1024}, {1024, 1024},
        {1025, 0},  {65536, 0},
    };
    std::vector<unsigned char*> blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto* block = static_cast<unsigned char*>(HeapAllocate(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeapPooledSize(block), c.pooled);
        // 16-byte alignment past 8 bytes, as compiled code takes a new object to have.
        size_t alignment = c.size <= 8 ? 8 : 16;
        EXPECT_EQ(Address(block) % alignment, 0u);
        blocks.push_back(block);
    }
    // Each block owns its whole size: filled together, none overwrites another.
    for (size_t i = 0; i < blocks.size(); ++i) {
        memset(blocks[i], static_cast<int>(i + 1), cases[i].size);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(cases[i].size);
        EXPECT_EQ(std::count(blocks[i], blocks[i] + cases[i].size, static_cast<unsigned char>(i + 1)),
                  static_cast<long>(cases[i].size));
        HeapRelease(blocks[i]);
    }
}

// Whether every page of the range is mapped.
bool Mapped(const void* block, size_t size)
{
    auto page = static_cast<uintptr_t>(getpagesize());
    uintptr_t start = Address(block) & ~(page - 1);
    std::vector<unsigned char> resident((Address(block) + size - start + page - 1) / page);
    return mincore(reinterpret_cast<void*>(start), Address(block) + size - start, resident.data()) == 0;
}

// A start throws large blocks away (the listing, a list's outgrown block): their pages must leave
// the process, not wait in the C library for a block that may never come.
TEST(HeapTest, ALargeBlockHasAMappingOfItsOwnThatGrowsInPlaceOfACopyAndLeavesWhole)
{
    const size_t size = heapSmallestMapped;
    auto* block = static_cast<unsigned char*>(HeapAllocate(size));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsLargeBlock(block));
    EXPECT_EQ(Address(block) % 16, 0u);
    EXPECT_GE(LargeBlockSize(block), size);
    for (size_t i = 0; i < size; ++i) {
        block[i] = static_cast<unsigned char>(i * 7);
    }
    const size_t grownSize = 5 * size + 3;
    auto* grown = static_cast<unsigned char*>(HeapResize(block, grownSize));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(IsLargeBlock(grown));
    EXPECT_GE(LargeBlockSize(grown), grownSize);
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        kept += grown[i] == static_cast<unsigned char>(i * 7) ? 1 : 0;
    }
    EXPECT_EQ(kept, size);
    memset(grown + size, 1, grownSize - size);
    HeapRelease(grown);
    EXPECT_FALSE(Mapped(grown, grownSize));
    EXPECT_FALSE(IsLargeBlock(grown));

    // Smaller blocks, and blocks of the C library, are none of them.
    void* small = HeapAllocate(size - 1);
    void* ofTheLibrary = malloc(size);
    EXPECT_FALSE(IsLargeBlock(small));
    EXPECT_FALSE(IsLargeBlock(ofTheLibrary));
    HeapRelease(small);
    free(ofTheLibrary);
}

// A large block that grows past half of a 2 MiB part gets the whole part, which then lies on one huge
// page; one that grows less, or one not asked to be on huge pages, gets the pages it asked for.
TEST(HeapTest, AGrowingLargeBlockGetsItsLastHugePartWholeOnceItIsHalfUsed)
{
    constexpr size_t megabyte = size_t{1} << 20;
    constexpr size_t header = 16;
    const auto page = static_cast<size_t>(getpagesize());
    struct Case {
        size_t grownSize;
        bool huge;
        size_t heldAfter;
    };
    const Case cases[] = {
        {megabyte, true, 2 * megabyte - header},
        {megabyte - page - header, true, megabyte - page - header},
        {megabyte + megabyte / 2, false, megabyte + megabyte / 2 + page - header},
        {2 * megabyte + megabyte / 4, true, 2 * megabyte + megabyte / 4 + page - header},
        {3 * megabyte + megabyte / 2, true, 4 * megabyte - header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grownSize);
        auto* block = static_cast<unsigned char*>(MapLargeBlock(heapSmallestMapped, c.huge));
        ASSERT_NE(block, nullptr);
        memset(block, 0x5a, heapSmallestMapped);
        auto* grown = static_cast<unsigned char*>(ResizeLargeBlock(block, c.grownSize, c.huge));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(LargeBlockSize(grown), c.heldAfter);
        EXPECT_EQ(std::count(grown, grown + heapSmallestMapped, 0x5a), static_cast<long>(heapSmallestMapped));
        // All it holds is the block's own.
        memset(grown, 0x33, LargeBlockSize(grown));
        UnmapLargeBlock(grown);
    }
}

// A pooled block of a class no other test uses that lies in [start, start + length), made while
// the pools take fresh runs; null when none does within `most` blocks. Every other block made is
// released again.
void* PooledBlockWithin(uintptr_t start, size_t length, int most)
{
    constexpr size_t size = 1008;
    std::vector<void*> made;
    void* found = nullptr;
    for (int i = 0; i < most && found == nullptr; ++i) {
        void* block = HeapAllocate(size);
        if (Address(block) >= start && Address(block) < start + length) {
            found = block;
        } else {
            made.push_back(block);
        }
    }
    for (void* block : made) {
        HeapRelease(block);
    }
    return found;
}

// While a start keeps the mappings of released large blocks, their pages, faulted once, serve the
// blocks and the pools' chunks that come next; once keeping ends they leave the process.
TEST(HeapTest, KeptLargeBlocksServeLaterBlocksAndChunksWithTheirPagesAndLeaveWhenKeepingEnds)
{
    if (__libc_single_threaded == 0) {
        GTEST_SKIP() << "a thread has run in this process: released blocks are unmapped at once";
    }
    KeepReleasedLargeBlocks(true);
    const size_t size = 2 * heapSmallestMapped;
    auto* first = static_cast<unsigned char*>(HeapAllocate(size));
    ASSERT_NE(first, nullptr);
    memset(first, 0x11, size);
    HeapRelease(first);
    EXPECT_TRUE(Mapped(first, size));
    EXPECT_FALSE(IsLargeBlock(first));

    // A smaller block takes the mapping as it is.
    void* smaller = HeapAllocate(heapSmallestMapped);
    EXPECT_EQ(smaller, first);
    EXPECT_TRUE(IsLargeBlock(smaller));
    HeapRelease(smaller);
    // A larger one takes its pages along, with what they held.
    const size_t largerSize = 6 * heapSmallestMapped;
    auto* larger = static_cast<unsigned char*>(HeapAllocate(largerSize));
    ASSERT_NE(larger, nullptr);
    EXPECT_TRUE(IsLargeBlock(larger));
    EXPECT_GE(LargeBlockSize(larger), largerSize);
    EXPECT_EQ(std::count(larger, larger + size, 0x11), static_cast<long>(size));
    memset(larger, 0x22, largerSize);

    // Released, it is the pools' next chunk, shorter than a whole one.
    HeapRelease(larger);
    void* pooled = PooledBlockWithin(Address(larger), largerSize, 8192);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(HeapPooledSize(pooled), 1008u);
    EXPECT_FALSE(IsLargeBlock(pooled));

    // A mapping longer than a chunk gives its first 2 MiB, and what lies past them serves a block.
    constexpr size_t chunkBytes = size_t{2} << 20;
    auto* longer = static_cast<unsigned char*>(HeapAllocate(chunkBytes + heapSmallestMapped));
    ASSERT_NE(longer, nullptr);
    uintptr_t longerStart = Address(longer) - 16;
    HeapRelease(longer);
    void* inChunk = PooledBlockWithin(longerStart, chunkBytes, 8192);
    ASSERT_NE(inChunk, nullptr);
    auto* past = static_cast<unsigned char*>(HeapAllocate(heapSmallestMapped));
    EXPECT_EQ(Address(past), longerStart + chunkBytes + 16);
    EXPECT_TRUE(IsLargeBlock(past));
    memset(past, 0x33, heapSmallestMapped);
    HeapRelease(inChunk);
    HeapRelease(pooled);

    HeapRelease(past);
    EXPECT_TRUE(Mapped(past, heapSmallestMapped));
    KeepReleasedLargeBlocks(false);
    EXPECT_FALSE(Mapped(past, heapSmallestMapped));
}

// The kept mappings belong to one thread: once another has run, a released block leaves at once.
TEST(HeapTest, WithThreadsAReleasedLargeBlockLeavesAtOnceThoughBlocksAreKept)
{
    ChildOutcome outcome = RunInChild([] {
        std::thread([] {}).join();
        KeepReleasedLargeBlocks(true);
        void* block = HeapAllocate(heapSmallestMapped);
        HeapRelease(block);
        printf("%s\n", Mapped(block, heapSmallestMapped) ? "kept" : "unmapped");
        exit(0);
    });
    EXPECT_EQ(outcome.output, "unmapped\n");
    EXPECT_EQ(outcome.exitStatus, 0);
}

// Resizing keeps the contents across every kind of block, from a pool's to a mapping's and back.
TEST(HeapTest, ResizingKeepsTheBytesWhateverKindOfBlockItMoves)
{
    const size_t sizes[] = {24, 1000, 4096, heapSmallestMapped + 1, 3 * heapSmallestMapped, 100};
    auto* block = static_cast<unsigned char*>(HeapResize(nullptr, 10));
    ASSERT_NE(block, nullptr);
    memset(block, 0x5a, 10);
    size_t filled = 10;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        block = static_cast<unsigned char*>(HeapResize(block, size));
        ASSERT_NE(block, nullptr);
        size_t keep = std::min(filled, size);
        EXPECT_EQ(std::count(block, block + keep, 0x5a), static_cast<long>(keep));
        memset(block, 0x5a, size);
        filled = size;
    }
    HeapRelease(block);
}

TEST(HeapTest, AReleasedBlockServesItsClassAgainAndNoOther)
{
    void* block = HeapAllocate(40);
    HeapRelease(block);
    void* sameClass = HeapAllocate(33);
    EXPECT_EQ(sameClass, block);
    void* otherClass = HeapAllocate(48);
    EXPECT_NE(otherClass, block);
    HeapRelease(otherClass);
    HeapRelease(sameClass);
    HeapRelease(nullptr);
}

// Blocks of two neighbouring classes, made interleaved and released in every order, come back each
// to its own class; a block held meanwhile keeps what it holds.
TEST(HeapTest, NeighbouringClassesReleasedInAnyOrderEachGetTheirOwnBack)
{
    // Sizes that the test's own sets and traces do not use.
    constexpr size_t small = 96;
    constexpr size_t large = 112;
    const size_t sizes[] = {small, large, small, large};
    int order[] = {0, 1, 2, 3};
    do {
        std::string released;
        for (int i : order) {
            released += std::to_string(i);
        }
        SCOPED_TRACE("released in the order " + released);
        void* blocks[4];
        for (int i = 0; i < 4; ++i) {
            blocks[i] = HeapAllocate(sizes[i]);
        }
        auto* held = static_cast<char*>(HeapAllocate(large));
        memset(held, 'h', large);
        for (int i : order) {
            HeapRelease(blocks[i]);
        }
        std::set<void*> smallAgain = {HeapAllocate(small), HeapAllocate(small)};
        std::set<void*> largeAgain = {HeapAllocate(large), HeapAllocate(large)};
        EXPECT_EQ(smallAgain, (std::set<void*>{blocks[0], blocks[2]}));
        EXPECT_EQ(largeAgain, (std::set<void*>{blocks[1], blocks[3]}));
        EXPECT_EQ(std::string(held, large), std::string(large, 'h'));
        for (void* block : smallAgain) {
            HeapRelease(block);
        }
        for (void* block : largeAgain) {
            HeapRelease(block);
        }
        HeapRelease(held);
    } while (std::next_permutation(order, order + 4));
}

TEST(HeapTest, ThreadsNeverShareABlock)
{
    constexpr int threadCount = 4;
    constexpr int rounds = 20000;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &damaged] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            unsigned state = 12345u + static_cast<unsigned>(t);
            for (int i = 0; i < rounds; ++i) {
                state = state * 1103515245u + 12345u;
                size_t size = 1 + (state >> 8) % 300;
                auto* block = static_cast<unsigned char*>(HeapAllocate(size));
                memset(block, t + 1, size);
                live.emplace_back(block, size);
                // Release one of the held blocks now and then, so that released blocks are reused.
                if ((state & 3) != 0 && !live.empty()) {
                    auto [old, oldSize] = live[(state >> 4) % live.size()];
                    if (std::count(old, old + oldSize, t + 1) != static_cast<long>(oldSize)) {
                        ++damaged;
                    }
                    live.erase(live.begin() + static_cast<long>((state >> 4) % live.size()));
                    HeapRelease(old);
                }
            }
            for (auto [block, size] : live) {
                if (std::count(block, block + size, t + 1) != static_cast<long>(size)) {
                    ++damaged;
                }
                HeapRelease(block);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(damaged.load(), 0);
}

TEST(HeapTest, OverAlignedBlocksKeepTheirAlignment)
{
    for (size_t alignment : {32u, 64u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* block = HeapAllocateAligned(24, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % alignment, 0u);
        HeapRelease(block);
    }
    // Nothing asked for is still a block aligned as asked.
    for (size_t size : {0u, 8u}) {
        void* block = HeapAllocateAligned(size, 16);
        EXPECT_EQ(Address(block) % 16, 0u) << size;
        HeapRelease(block);
    }
    EXPECT_EQ(HeapAllocateAligned(24, 48), nullptr);
}

#ifdef KIVO_POOLED_NEW

struct alignas(64) Wide {
    char bytes[64];
};

TEST(HeapTest, EveryFormOfNewAndDeleteUsesTheHeap)
{
    auto* counter = new (std::nothrow) int32_t(1);
    EXPECT_EQ(HeapPooledSize(counter), 8u);
    delete counter;
    auto* codes = new uint32_t[12];
    EXPECT_EQ(HeapPooledSize(codes), 48u);
    delete[] codes;
    auto* wide = new Wide;
    EXPECT_EQ(Address(wide) % alignof(Wide), 0u);
    delete wide;
    // A block the C++ runtime made and released itself.
    std::string text(100, 'x');
    EXPECT_GE(HeapPooledSize(text.data()), 101u);
}

TEST(HeapTest, RunningOutOfMemoryEndsWithTheLineOfTheCaller)
{
    struct Case {
        const char* name;
        void (*fill)();
        std::string line;
    };
    const Case cases[] = {
        {"nothrow, as the core types ask",
         [] {
             for (;;) {
                 // Kept for good: the array neither counts nor releases what it adopts. Volatile,
                 // so that the compiler keeps every allocation and the loop.
                 Array<char> storage;
                 storage.Set(new (std::nothrow) char[200], 200, false);
                 char* volatile kept = storage.pointer;
                 (void)kept;
             }
         },
         "ERROR: [Array] out of memory\n"},
        {"the throwing form",
         [] {
             try {
                 for (;;) {
                     // Volatile, so that the compiler keeps every allocation.
                     char* volatile kept = new char[200];
                     (void)kept;
                 }
             } catch (const std::bad_alloc&) {
                 printf("bad_alloc\n");
                 exit(1);
             }
         },
         "bad_alloc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildOutcome outcome = RunInChild([&c] {
            LimitAddressSpace(size_t{8} << 20);
            c.fill();
        });
        EXPECT_EQ(outcome.output, c.line);
        EXPECT_EQ(outcome.exitStatus, 1);
    }
}

// Too little address space to move a kept mapping into a larger one: the block asked for is had in
// full some other way or not at all, never in the kept mapping's smaller size. The sanitizers'
// allocator cannot run in a limited address space.
TEST(HeapTest, AKeptMappingThatCannotGrowGivesNoBlockShorterThanAskedFor)
{
    ChildOutcome outcome = RunInChild([] {
        KeepReleasedLargeBlocks(true);
        HeapRelease(HeapAllocate(heapSmallestMapped));
        constexpr size_t asked = size_t{16} << 20;
        LimitAddressSpace(size_t{4} << 20);
        auto* block = static_cast<unsigned char*>(HeapAllocate(asked));
        bool whole = block == nullptr || !IsLargeBlock(block) || LargeBlockSize(block) >= asked;
        if (block != nullptr && whole) {
            memset(block, 1, asked);
        }
        printf("%s\n", block == nullptr ? "none" : whole ? "whole" : "short");
        exit(0);
    });
    EXPECT_TRUE(outcome.output == "none\n" || outcome.output == "whole\n") << outcome.output;
    EXPECT_EQ(outcome.exitStatus, 0);
}

// Room for the pages a growing block asks for but not for its whole last 2 MiB part: it grows all the
// same, by the pages asked for.
TEST(HeapTest, AGrowingLargeBlockWithoutRoomForItsWholeLastPartStillGrows)
{
    constexpr size_t megabyte = size_t{1} << 20;
    constexpr size_t grownSize = megabyte + megabyte / 2;
    ChildOutcome outcome = RunInChild([] {
        void* block = MapLargeBlock(heapSmallestMapped, true);
        // A move reserves the length and 2 MiB to align it: 3.5 MiB fit, the whole 4 MiB do not.
        LimitAddressSpace(3 * megabyte + 3 * megabyte / 4);
        void* grown = block != nullptr ? ResizeLargeBlock(block, grownSize, true) : nullptr;
        size_t held = grown != nullptr ? LargeBlockSize(grown) : 0;
        if (grown != nullptr) {
            memset(grown, 1, held);
            UnmapLargeBlock(grown);
        }
        printf("%zu\n", held);
        exit(0);
    });
    const auto page = static_cast<size_t>(getpagesize());
    EXPECT_EQ(outcome.output, std::to_string(grownSize + page - 16) + "\n");
    EXPECT_EQ(outcome.exitStatus, 0);
}

#endif

} // namespace
} // namespace kivo::test
