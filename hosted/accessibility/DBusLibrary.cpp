// libdbus-1 through dlopen, so that starting a program costs nothing for it.
#include "hosted/accessibility/DBusLibrary.h"

#include <dlfcn.h>

namespace kivo {

namespace {

bool Load(DBusLibrary& library)
{
    void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    bool complete = true;
#define KIVO_DBUS_LOAD(name)                                                                                    \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    complete = complete && library.name != nullptr;
    KIVO_DBUS_FUNCTIONS(KIVO_DBUS_LOAD)
#undef KIVO_DBUS_LOAD
    // The library stays mapped: its connections may outlive any one caller.
    return complete;
}

} // namespace

const DBusLibrary* LoadDBusLibrary()
{
    static DBusLibrary library;
    static const bool loaded = Load(library);
    return loaded ? &library : nullptr;
}

} // namespace kivo
