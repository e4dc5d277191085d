// Start-up services: the heap, the static function lists and the call of the main callback.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hosted/os/Heap.h"
#include "platform/KivoAPI.h"

namespace kivo {
namespace {

int capturedCount = 0;
char** capturedArguments = nullptr;

// The entry has no argc/argv of its own. glibc hands argc, argv and envp to every function in the
// executable's .init_array before main runs, so the arguments are taken there: no file is read, and
// /proc need not be mounted. This object is always linked in, since the entry calls user_start_impl.
// The pointers are copied because code before the callback may reorder argv in place; should the
// copy fail, argv itself is used.
void CaptureArguments(int argc, char** argv, char** /*envp*/)
{
    if (argc <= 0 || argv == nullptr) {
        return;
    }
    char** copy = new (std::nothrow) char*[static_cast<size_t>(argc) + 1];
    if (copy != nullptr) {
        memcpy(copy, argv, (static_cast<size_t>(argc) + 1) * sizeof *argv);
    }
    capturedArguments = copy != nullptr ? copy : argv;
    capturedCount = argc;
}

[[gnu::used, gnu::section(".init_array")]] void (*captureArgumentsAtLoad)(int, char**, char**) =
    CaptureArguments;

const FunctionListWord listMarker = UINTPTR_MAX;

} // namespace
} // namespace kivo

// A catalogue of many thousands of entries makes tens of megabytes of small objects; they come from
// the pools, whose later chunks ask for huge pages. For the large blocks the C library's heap takes
// its room at once (address space only: nothing is touched) and, past its first 512 KiB rounded up to
// a huge page, so that a small run fills no huge page it does not need, asks for huge pages, which
// the kernel faults in 2 MiB at a time instead of 4 KiB. Large blocks come from that heap too, not
// from mappings of their own. Where the heap is not the program break (a sanitizer's allocator),
// nothing changes.
void kivoapi_initialize_memory()
{
    kivo::PrepareHeap();
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    constexpr size_t room = size_t{256} << 20;
    constexpr uintptr_t smallPart = uintptr_t{512} << 10;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * room));
    uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Volatile, so that the compiler keeps the allocation that grows the heap.
    void* volatile grow = malloc(room);
    free(grow);
    uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    uintptr_t start = (before + smallPart + hugePage - 1) & ~(hugePage - 1);
    if (before != UINTPTR_MAX && after > start) {
        madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
    }
}

// Nothing reads the registered list later, so registering keeps nothing.
void setConstructorList(const FunctionListWord* /*list*/)
{
}

void invokeFuncList(const FunctionListWord* list)
{
    // A list without its leading marker is not a function list; running its words would jump anywhere.
    if (list == nullptr || list[0] != kivo::listMarker) {
        return;
    }
    for (const FunctionListWord* word = list + 1; *word != 0; ++word) {
        reinterpret_cast<StaticFunction>(*word)();
    }
}

int user_start_impl(UserMain callback)
{
    List<char*> arguments(kivo::capturedArguments, kivo::capturedCount);
    return callback(&arguments);
}
