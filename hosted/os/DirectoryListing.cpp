// Folder listings: a count and fixed 24-byte name records, sorted by name, read without stat; names
// that a record or 8-bit text cannot carry are listed by their aliases.
#include <cstdint>
#include <cstdlib>

#include "hosted/os/Heap.h"
#include "hosted/os/KivoRoot.h"
#include "hosted/os/ListingRecords.h"
#include "hosted/os/NameAlias.h"
#include "platform/KivoAPI.h"

// The mode is not used: every listing is the whole folder, sorted by name.
kivoapi_cmemoryinfo* kivoapi_call_file_read_directory(const char* path, int32_t /*mode*/)
{
    kivo::HostPath hostPath;
    kivo::ListingRecords records;
    kivo::FolderAliases aliases;
    if (!kivo::MapKivoPath(path, hostPath) ||
        !kivo::ReadFolderNames(hostPath.text, hostPath.rootLength, aliases, &records)) {
        kivo::SayWhenTheRootIsUnusable();
        return nullptr;
    }
    for (const kivo::FolderAliases::Pair& pair : aliases.Aliased()) {
        if (!records.Add(pair.alias)) {
            return nullptr;
        }
    }
    records.Sort();
    return records.Release();
}

void kivoapi_cmemoryinfo_dispose(kivoapi_cmemoryinfo* info)
{
    if (info != nullptr) {
        kivo::HeapRelease(info->data);
        info->data = nullptr;
    }
}

void kivoapi_cmemoryinfo_delete(kivoapi_cmemoryinfo* info)
{
    delete info;
}
