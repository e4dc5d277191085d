// The fake OS calls: listings built from FakeOs, start requests recorded.
#include "tests/launcher/FakeKivoAPI.h"

#include <cstdint>
#include <cstring>

#include "platform/KivoAPI.h"

namespace kivo::test {

// The local static is built on first use, so `Fake() = FakeOs()` in a test resets the same object
// the calls below use.
FakeOs& Fake()
{
    static FakeOs fake;
    return fake;
}

} // namespace kivo::test

using kivo::test::Fake;

kivoapi_cmemoryinfo* kivoapi_call_file_read_directory(const char* path, int32_t mode)
{
    Fake().listedPaths.emplace_back(path);
    Fake().listedModes.push_back(mode);
    if (Fake().unreadable) {
        return nullptr;
    }
    const std::vector<std::string>& names = Fake().names;
    // An override changes only the header: three names with a count of 5 give a 5 followed by
    // three entries, since the names alone size the buffer.
    int32_t count = Fake().hasCount ? Fake().count : static_cast<int32_t>(names.size());
    size_t size = sizeof(int32_t) + names.size() * sizeof(DirectoryEntry);
    char* data = new char[size]();
    std::memcpy(data, &count, sizeof count);
    for (size_t i = 0; i < names.size(); ++i) {
        // The last byte of each entry stays 0 from the zeroed buffer, so a longer name is cut but
        // still terminated.
        std::strncpy(data + sizeof count + i * sizeof(DirectoryEntry), names[i].c_str(), sizeof(DirectoryEntry) - 1);
    }
    auto* info = new kivoapi_cmemoryinfo{static_cast<uint32_t>(size), 0, 0, data};
    return info;
}

// Frees the data only; the struct goes in kivoapi_cmemoryinfo_delete, which must come second
// because this reads and writes the struct.
void kivoapi_cmemoryinfo_dispose(kivoapi_cmemoryinfo* info)
{
    ++Fake().disposed;
    delete[] static_cast<char*>(info->data);
    info->data = nullptr;
}

void kivoapi_cmemoryinfo_delete(kivoapi_cmemoryinfo* info)
{
    ++Fake().deleted;
    delete info;
}

int32_t kivoapi_call_process_execute_file(const char* path, int32_t mode)
{
    // Keep the terminating 0 too, so a test sees exactly the bytes that were sent.
    Fake().startedPaths.emplace_back(path, std::strlen(path) + 1);
    Fake().startedModes.push_back(mode);
    return 1;
}

void syscall_set_ps_dump()
{
    Fake().calls.emplace_back("snapshot");
    // Each snapshot rewinds, so reading starts again at the first process.
    Fake().nextRecord = 0;
}

int32_t syscall_read_ps_dump(ProcessRecord* record)
{
    Fake().calls.emplace_back("read");
    // At the end the record is left untouched and 1 returned; 0 means it was filled.
    if (Fake().nextRecord >= Fake().processes.size()) {
        return 1;
    }
    const auto& [name, threadId] = Fake().processes[Fake().nextRecord++];
    std::memset(record, 0, sizeof *record);
    std::strncpy(record->imageName, name.c_str(), sizeof record->imageName - 1);
    record->threadId = threadId;
    return 0;
}

uint32_t syscall_get_tid()
{
    Fake().calls.emplace_back("tid");
    return Fake().ownThreadId;
}
