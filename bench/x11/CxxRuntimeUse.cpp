// Linked into a copy of the bare window to make it a C++ program as the launcher is: the loader then
// maps and relocates the shared C++ runtime before main, the least that any C++ launcher pays.
#include <errno.h>

#include <string>

namespace {

// A string made from the program's name calls into the runtime, so the linker keeps it.
[[gnu::constructor]] void UseCxxRuntime()
{
    std::string name(program_invocation_name);
    name.append(" started");
    if (name.empty()) {
        __builtin_trap();
    }
}

} // namespace
