// Start-up services: the heap, the static function lists and the call of the main callback.
#include <cstdint>
#include <cstring>
#include <new>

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

// The host's heap works from the first instruction; there is nothing to prepare.
void kivoapi_initialize_memory()
{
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
