// A thread of this process that the C library never learns of, and the few system calls it makes
// without the C library: such a thread has no errno, no thread-local storage and no signal handler
// of its own, and must not call into code that expects them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kivo::bare {

// Starts `entry(argument)` on a thread that shares the whole process and runs on the stack below
// `stackTop` (aligned to 16), with every signal blocked, so that no signal is ever handled on it; the
// thread ends when `entry` returns. The C library still takes the process to be single-threaded.
// False where no such thread can be started.
bool StartThread(void* stackTop, void (*entry)(void*), void* argument);

// madvise(2); 0 or the negated error.
long Advise(void* start, size_t length, int advice);
// Sleeps while `word` holds `expected` (the process's private futex); a wake or a changed word ends it.
void WaitWhile(const std::atomic<uint32_t>& word, uint32_t expected);
// Wakes every thread that sleeps on `word`.
void Wake(const std::atomic<uint32_t>& word);

} // namespace kivo::bare
