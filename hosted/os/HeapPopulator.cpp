// Fresh memory of the heap given its pages on another core: a worker that the C library never learns
// of, so that its heap keeps the single thread's unlocked path, fills ranges with
// MADV_POPULATE_WRITE (Linux 5.14), which makes the pages a write would without changing a byte, and
// so is safe where the program already writes.
#include "hosted/os/HeapPopulator.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>

#include "hosted/os/BareThread.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kivo {
namespace {

struct Request {
    void* start;
    size_t length;
};

// A start asks for a range now and then (a chunk of 2 MiB at a time), and only ahead of its need:
// a few waiting requests are plenty.
constexpr uint32_t queueLength = 8;
// The worker only sleeps and makes system calls: a few frames.
constexpr size_t stackSize = size_t{16} << 10;

enum class State : uint8_t { notStarted, running, unavailable };

constinit State state = State::notStarted;
constinit Request queue[queueLength] = {};
// Requests made, and requests done: the worker's next one is at done % queueLength.
constinit std::atomic<uint32_t> asked{0};
constinit std::atomic<uint32_t> done{0};
// Set by whoever sleeps on the other's counter, so that the other wakes it only then.
constinit std::atomic<uint32_t> workerAsleep{0};
constinit std::atomic<uint32_t> callerAsleep{0};

// The worker: nothing of the C library, no thread-local storage, no heap.
[[gnu::no_stack_protector]] void Work(void* /*unused*/)
{
    uint32_t next = done.load(std::memory_order_relaxed);
    for (;;) {
        if (asked.load(std::memory_order_acquire) == next) {
            workerAsleep.store(1, std::memory_order_seq_cst);
            if (asked.load(std::memory_order_seq_cst) == next) {
                bare::WaitWhile(asked, next);
            }
            workerAsleep.store(0, std::memory_order_relaxed);
            continue;
        }
        Request request = queue[next % queueLength];
        bare::Advise(request.start, request.length, MADV_POPULATE_WRITE);
        ++next;
        done.store(next, std::memory_order_seq_cst);
        if (callerAsleep.load(std::memory_order_seq_cst) != 0) {
            bare::Wake(done);
        }
    }
}

// A child of fork has no worker: it populates nothing and never waits for one.
void ForgetWorkerInChild()
{
    state = State::unavailable;
}

// The stack's first page doubles as the test of the kernel: it is populated by the advice the worker
// will give.
bool Start()
{
    void* stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return false;
    }
    char* top = static_cast<char*>(stack) + stackSize;
    constexpr size_t page = 4096;
    if (bare::Advise(top - page, page, MADV_POPULATE_WRITE) != 0 || pthread_atfork(nullptr, nullptr, ForgetWorkerInChild) != 0 ||
        !bare::StartThread(top, Work, nullptr)) {
        munmap(stack, stackSize);
        return false;
    }
    return true;
}

} // namespace

uint32_t PopulateSoon(void* start, size_t length)
{
    if (state == State::notStarted) {
        state = Start() ? State::running : State::unavailable;
    }
    if (state != State::running) {
        return 0;
    }
    uint32_t ticket = asked.load(std::memory_order_relaxed);
    if (ticket - done.load(std::memory_order_acquire) == queueLength) {
        return 0;
    }
    queue[ticket % queueLength] = Request{start, length};
    asked.store(ticket + 1, std::memory_order_seq_cst);
    if (workerAsleep.load(std::memory_order_seq_cst) != 0) {
        bare::Wake(asked);
    }
    // Tickets count from 1; 0 is no request.
    return ticket + 1;
}

void WaitForPopulated(uint32_t ticket)
{
    if (ticket == 0 || state != State::running) {
        return;
    }
    for (;;) {
        uint32_t finished = done.load(std::memory_order_seq_cst);
        // The counters wrap: a ticket is done once fewer than a queue's worth of requests lie between.
        if (static_cast<int32_t>(finished - ticket) >= 0) {
            return;
        }
        callerAsleep.store(1, std::memory_order_seq_cst);
        if (done.load(std::memory_order_seq_cst) == finished) {
            bare::WaitWhile(done, finished);
        }
        callerAsleep.store(0, std::memory_order_relaxed);
    }
}

void WaitForPopulating()
{
    WaitForPopulated(asked.load(std::memory_order_relaxed));
}

} // namespace kivo
