// A listing as it is built: the count, then fixed name records, in one block that is handed out as is.
#pragma once

#include <cstddef>
#include <string_view>

#include "hosted/os/NameScan.h"
#include "platform/KivoAPI.h"

namespace kivo {

class ListingRecords {
public:
    ListingRecords() = default;
    ListingRecords(const ListingRecords&) = delete;
    ListingRecords& operator=(const ListingRecords&) = delete;
    ~ListingRecords();

    // Adds a name shorter than a record that lies in a buffer with kNameReadSize bytes from its
    // start. False when memory is short or the listing would not fit the 32-bit sizes.
    bool AddScanned(const char* name, size_t length)
    {
        if (next_ == end_ && !Grow()) {
            return false;
        }
        StoreName(*next_, name, length);
        ++next_;
        return true;
    }
    // Adds any name shorter than a record.
    bool Add(std::string_view name);
    // Sorts the records by name.
    void Sort();
    // Hands the block to a new record; null when memory is short.
    kivoapi_cmemoryinfo* Release();

private:
    DirectoryEntry* Entries() const;
    size_t Count() const;
    bool Grow();

    unsigned char* data_ = nullptr;
    DirectoryEntry* next_ = nullptr;
    DirectoryEntry* end_ = nullptr;
};

} // namespace kivo
