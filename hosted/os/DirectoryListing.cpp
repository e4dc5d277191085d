// Folder listings: a count and fixed 24-byte name records, sorted by name, read without stat; names
// that a record or 8-bit text cannot carry are listed by their aliases.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hosted/os/KivoRoot.h"
#include "hosted/os/NameAlias.h"
#include "hosted/os/NameOrder.h"
#include "platform/KivoAPI.h"

namespace kivo {
namespace {

constexpr size_t countSize = sizeof(int32_t);
constexpr size_t firstCapacity = 256;

// The count, then the records; grown by doubling so the result is one block that is handed out as is.
class ListingBuilder final : public ShortNameSink {
public:
    ~ListingBuilder() { free(data_); }

    // False when memory is short or the listing would not fit the 32-bit sizes.
    bool Add(const char* name, size_t nameLength) override
    {
        if (count_ == capacity_ && !Grow()) {
            return false;
        }
        DirectoryEntry* entry = Entries() + count_;
        memset(entry, 0, sizeof *entry);
        memcpy(entry->name, name, nameLength);
        ++count_;
        return true;
    }

    // An empty folder has no block yet, and there is nothing to sort.
    void Sort()
    {
        if (count_ > 1) {
            SortByName(Entries(), count_);
        }
    }

    // Hands the block to a new record; null when memory is short.
    kivoapi_cmemoryinfo* Release()
    {
        if (data_ == nullptr && !Grow()) {
            return nullptr;
        }
        kivoapi_cmemoryinfo* info = new (std::nothrow) kivoapi_cmemoryinfo{};
        if (info == nullptr) {
            return nullptr;
        }
        int32_t count = static_cast<int32_t>(count_);
        memcpy(data_, &count, sizeof count);
        info->size = static_cast<uint32_t>(countSize + count_ * sizeof(DirectoryEntry));
        info->data = data_;
        data_ = nullptr;
        return info;
    }

private:
    DirectoryEntry* Entries() { return reinterpret_cast<DirectoryEntry*>(data_ + countSize); }

    bool Grow()
    {
        size_t capacity = capacity_ == 0 ? firstCapacity : capacity_ * 2;
        size_t bytes = countSize + capacity * sizeof(DirectoryEntry);
        if (capacity > INT32_MAX || bytes > UINT32_MAX) {
            return false;
        }
        void* grown = realloc(data_, bytes);
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<unsigned char*>(grown);
        capacity_ = capacity;
        return true;
    }

    unsigned char* data_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

} // namespace
} // namespace kivo

// The mode is not used: every listing is the whole folder, sorted by name.
kivoapi_cmemoryinfo* kivoapi_call_file_read_directory(const char* path, int32_t /*mode*/)
{
    kivo::HostPath hostPath;
    kivo::ListingBuilder builder;
    kivo::FolderAliases aliases;
    if (!kivo::MapKivoPath(path, hostPath) ||
        !kivo::ReadFolderNames(hostPath.text, hostPath.rootLength, aliases, &builder)) {
        kivo::SayWhenTheRootIsUnusable();
        return nullptr;
    }
    for (const kivo::FolderAliases::Pair& pair : aliases.Aliased()) {
        if (!builder.Add(pair.alias.data(), pair.alias.size())) {
            return nullptr;
        }
    }
    builder.Sort();
    return builder.Release();
}

void kivoapi_cmemoryinfo_dispose(kivoapi_cmemoryinfo* info)
{
    if (info != nullptr) {
        free(info->data);
        info->data = nullptr;
    }
}

void kivoapi_cmemoryinfo_delete(kivoapi_cmemoryinfo* info)
{
    delete info;
}
