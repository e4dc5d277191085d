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
// the pools, whose later chunks ask for huge pages, and its largest blocks get mappings of their own.
// What is left for the C library's heap is blocks of a few KiB up to a quarter of a MiB, the lists'
// early blocks among them: its room is taken at once (address space only: nothing is touched), so
// that growing it costs no call, and on small pages, so that the little it holds fills no huge page.
// Where the heap is not the program break (a sanitizer's allocator), nothing changes.
void kivoapi_initialize_memory()
{
    kivo::PrepareHeap();
    constexpr size_t room = size_t{256} << 20;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * room));
    // Volatile, so that the compiler keeps the allocation that grows the heap.
    void* volatile grow = malloc(room);
    free(grow);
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
