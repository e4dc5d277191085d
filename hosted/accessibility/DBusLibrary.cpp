// libdbus-1 through dlopen, so that starting a program costs nothing for it.
#include "hosted/accessibility/DBusLibrary.h"

#include "hosted/os/LibraryFunctions.h"

namespace kivo {

namespace {

bool Load(DBusLibrary& library)
{
    void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    // The library stays mapped: its connections may outlive any one caller.
    return handle != nullptr KIVO_DBUS_FUNCTIONS(KIVO_AND_BIND);
}

} // namespace

const DBusLibrary* LoadDBusLibrary()
{
    static DBusLibrary library;
    static const bool loaded = Load(library);
    return loaded ? &library : nullptr;
}

} // namespace kivo
