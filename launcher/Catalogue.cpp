// The catalogue stage: one read of the application folder, the five program suffixes, listing order.
#include "launcher/Catalogue.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/KivoAPI.h"

using System::String;
using System::Collections::ArrayList;

namespace {

// Storage that the C++ runtime neither constructs nor destroys: the entry's function lists do, so
// that an exit on the way releases nothing.
union AppNamesStorage {
    constexpr AppNamesStorage() : unused(0) {}
    ~AppNamesStorage() {}

    char unused;
    Pointer<ArrayList<String>> handle;
};

AppNamesStorage appNamesStorage;

const char* const programSuffixes[] = {".ELF", ".EL2", ".EXE", ".EX2", ".APP"};
constexpr int suffixCount = sizeof programSuffixes / sizeof programSuffixes[0];

} // namespace

Pointer<ArrayList<String>>& appNames = appNamesStorage.handle;

void ConstructAppNames()
{
    new (&appNamesStorage.handle) Pointer<ArrayList<String>>();
}

void DestructAppNames()
{
    appNamesStorage.handle.~Pointer();
}

bool BuildCatalogue()
{
    kivoapi_cmemoryinfo* listing = kivoapi_call_file_read_directory("/APPS/KIVOFRMS", 1);
    if (listing == nullptr) {
        return false;
    }
    appNames = new (std::nothrow) ArrayList<String>();

    // The suffixes are made once for the whole listing; they are tried in this order.
    String suffixes[suffixCount];
    for (int k = 0; k < suffixCount; ++k) {
        suffixes[k] = programSuffixes[k];
    }

    const char* data = static_cast<const char*>(listing->data);
    int32_t count = 0;
    std::memcpy(&count, data, sizeof count);
    const DirectoryEntry* entries = reinterpret_cast<const DirectoryEntry*>(data + sizeof count);
    for (int32_t i = 0; i < count; ++i) {
        String name(entries[i].name, -1);
        for (const String& suffix : suffixes) {
            if (name.EndsWith(suffix)) {
                appNames->Add(name);
                break;
            }
        }
    }

    kivoapi_cmemoryinfo_dispose(listing);
    kivoapi_cmemoryinfo_delete(listing);
    return true;
}
