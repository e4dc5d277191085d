// The Kivo OS library as the system calls it: start-up, console, heap, processes and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // printf: the console
#include <cstdlib> // exit

// A function list: a word with all bits set, the functions' addresses, a zero word. The words are
// pointer-sized so that they can hold the addresses.
using FunctionListWord = uintptr_t;
using StaticFunction = void (*)();

void kivoapi_initialize_memory();
void setConstructorList(const FunctionListWord* list);
void invokeFuncList(const FunctionListWord* list);

// The argument list that user_start_impl hands to the main callback.
template <typename T>
class List {
public:
    List(T* items, int32_t count) : items_(items), count_(count) {}

    int32_t get_Count() const { return count_; }

    T operator[](int32_t index) const { return items_[index]; }

private:
    T* items_;
    int32_t count_;
};

using UserMain = int (*)(List<char*>* arguments);

// Builds the argument list, calls the callback once and returns its result.
int user_start_impl(UserMain callback);

namespace KivoAPI {

// A copy of 8-bit text; length -1 means up to the terminating NUL.
class CString {
public:
    CString(const char* text, int32_t length);
    ~CString();
    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;

    bool operator==(const char* text) const;

    // The text, for "%s".
    const char* c_str() const;

private:
    char* text_;
};

} // namespace KivoAPI

// One process of the snapshot.
struct ProcessRecord {
    char imageName[32];
    uint32_t threadId;
    uint8_t unread[12];
};
static_assert(sizeof(ProcessRecord) == 48);
static_assert(offsetof(ProcessRecord, threadId) == 32);

void syscall_set_ps_dump();
// 0 while a record was filled; non-zero once none is left.
int32_t syscall_read_ps_dump(ProcessRecord* record);
uint32_t syscall_get_tid();

// A block of memory the library hands out; on this 64-bit host the address field is pointer-sized.
struct kivoapi_cmemoryinfo {
    uint32_t size;
    uint32_t kind;
    uint32_t reserved;
    void* data;
};
static_assert(offsetof(kivoapi_cmemoryinfo, size) == 0);
static_assert(offsetof(kivoapi_cmemoryinfo, kind) == 4);
static_assert(offsetof(kivoapi_cmemoryinfo, reserved) == 8);
static_assert(offsetof(kivoapi_cmemoryinfo, data) == 16);

// One entry of a directory listing; the listing is a signed 32-bit count, then the entries.
struct DirectoryEntry {
    char name[24];
};
static_assert(sizeof(DirectoryEntry) == 24);

// The listing of a folder, or null when it cannot be read.
kivoapi_cmemoryinfo* kivoapi_call_file_read_directory(const char* path, int32_t mode);
void kivoapi_cmemoryinfo_dispose(kivoapi_cmemoryinfo* info);
void kivoapi_cmemoryinfo_delete(kivoapi_cmemoryinfo* info);

// Starts the program file; the result says whether the start succeeded (non-zero) or not (0).
int32_t kivoapi_call_process_execute_file(const char* path, int32_t mode);
