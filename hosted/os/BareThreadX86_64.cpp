// The bare thread and its system calls on x86-64 Linux, through inline assembly.
#include "hosted/os/BareThread.h"

#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>

namespace kivo::bare {
namespace {

// The kernel's sigset_t: 64 signals, every bit set blocks them all, the C library's own among them.
constexpr uint64_t everySignal = ~uint64_t{0};

long Call3(long number, long first, long second, long third)
{
    long result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third)
                 : "rcx", "r11", "memory");
    return result;
}

long Call4(long number, long first, long second, long third, long fourth)
{
    long result = 0;
    register long r10 asm("r10") = fourth;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

long SetSignalMask(const uint64_t* mask, uint64_t* previous)
{
    return Call4(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(mask), reinterpret_cast<long>(previous),
                 sizeof(uint64_t));
}

// clone(2) of a thread: the new thread finds `entry` and `argument` on its stack, calls the entry
// and ends with exit(2), never returning into code compiled for the caller's stack.
long CloneThread(void* stackTop, void (*entry)(void*), void* argument)
{
    constexpr long flags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
    auto** stack = static_cast<void**>(stackTop) - 2;
    stack[0] = argument;
    stack[1] = reinterpret_cast<void*>(entry);
    long result = 0;
    register long r10 asm("r10") = 0;
    register long r8 asm("r8") = 0;
    asm volatile("syscall\n\t"
                 "test %%rax, %%rax\n\t"
                 "jnz 1f\n\t"
                 // The new thread: no frame to return to, the stack 16-aligned at the call.
                 "xor %%ebp, %%ebp\n\t"
                 "pop %%rdi\n\t"
                 "pop %%rax\n\t"
                 "call *%%rax\n\t"
                 "mov %[exit], %%eax\n\t"
                 "xor %%edi, %%edi\n\t"
                 "syscall\n\t"
                 "hlt\n\t"
                 "1:"
                 : "=a"(result)
                 : "a"(long{SYS_clone}), "D"(flags), "S"(stack), "d"(0L), "r"(r10), "r"(r8), [exit] "i"(SYS_exit)
                 : "rcx", "r11", "memory");
    return result;
}

} // namespace

bool StartThread(void* stackTop, void (*entry)(void*), void* argument)
{
    uint64_t previous = 0;
    if (SetSignalMask(&everySignal, &previous) != 0) {
        return false;
    }
    // The new thread starts with the mask in force now: every signal blocked.
    long started = CloneThread(stackTop, entry, argument);
    SetSignalMask(&previous, nullptr);
    return started > 0;
}

long Advise(void* start, size_t length, int advice)
{
    return Call3(SYS_madvise, reinterpret_cast<long>(start), static_cast<long>(length), advice);
}

void WaitWhile(const std::atomic<uint32_t>& word, uint32_t expected)
{
    Call4(SYS_futex, reinterpret_cast<long>(&word), FUTEX_WAIT_PRIVATE, expected, 0);
}

void Wake(const std::atomic<uint32_t>& word)
{
    Call3(SYS_futex, reinterpret_cast<long>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX);
}

} // namespace kivo::bare
