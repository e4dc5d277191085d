// The block of a listing: grown by doubling, sorted into a second block where memory allows, handed
// out without a copy.
#include "hosted/os/ListingRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hosted/os/Heap.h"
#include "hosted/os/NameOrder.h"

namespace kivo {
namespace {

constexpr size_t countSize = sizeof(int32_t);
constexpr size_t firstCapacity = 256;

} // namespace

ListingRecords::~ListingRecords()
{
    HeapRelease(data_);
}

DirectoryEntry* ListingRecords::Entries() const
{
    return reinterpret_cast<DirectoryEntry*>(data_ + countSize);
}

size_t ListingRecords::Count() const
{
    return data_ == nullptr ? 0 : static_cast<size_t>(next_ - Entries());
}

bool ListingRecords::Add(std::string_view name)
{
    if (next_ == end_ && !Grow()) {
        return false;
    }
    memset(next_->name, 0, sizeof next_->name);
    memcpy(next_->name, name.data(), name.size());
    ++next_;
    return true;
}

// A second block takes the sorted records and replaces the first, so that each record moves once;
// without memory for it they are sorted in place.
void ListingRecords::Sort()
{
    size_t count = Count();
    if (count < 2) {
        return;
    }
    auto* second = static_cast<unsigned char*>(HeapAllocate(countSize + count * sizeof(DirectoryEntry)));
    DirectoryEntry* spare = second == nullptr ? nullptr : reinterpret_cast<DirectoryEntry*>(second + countSize);
    if (SortByName(Entries(), count, spare) == Entries()) {
        HeapRelease(second);
        return;
    }
    HeapRelease(data_);
    data_ = second;
    next_ = Entries() + count;
    end_ = next_;
}

kivoapi_cmemoryinfo* ListingRecords::Release()
{
    if (data_ == nullptr && !Grow()) {
        return nullptr;
    }
    kivoapi_cmemoryinfo* info = new (std::nothrow) kivoapi_cmemoryinfo{};
    if (info == nullptr) {
        return nullptr;
    }
    size_t count = Count();
    int32_t count32 = static_cast<int32_t>(count);
    memcpy(data_, &count32, sizeof count32);
    info->size = static_cast<uint32_t>(countSize + count * sizeof(DirectoryEntry));
    info->data = data_;
    data_ = nullptr;
    next_ = nullptr;
    end_ = nullptr;
    return info;
}

bool ListingRecords::Grow()
{
    size_t count = Count();
    size_t capacity = data_ == nullptr ? firstCapacity : 2 * static_cast<size_t>(end_ - Entries());
    size_t bytes = countSize + capacity * sizeof(DirectoryEntry);
    if (capacity > INT32_MAX || bytes > UINT32_MAX) {
        return false;
    }
    void* grown = HeapResize(data_, bytes);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<unsigned char*>(grown);
    next_ = Entries() + count;
    end_ = Entries() + capacity;
    return true;
}

} // namespace kivo
