// A system library's functions taken through dlsym into a table of pointers: with a list macro of the
// function names, `handle != nullptr KIVO_LIST(KIVO_AND_BIND)` binds each in turn, as long as the ones
// before it were found. Each table's own file opens its library and keeps it.
#pragma once

#include <dlfcn.h>

namespace kivo {

template <typename Function>
bool BindLibraryFunction(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace kivo

// Needs `handle` and `library` where it is used.
#define KIVO_AND_BIND(name) &&::kivo::BindLibraryFunction(handle, #name, library.name)
