// The process snapshot: one record per living process of the same user in /proc, named by its command
// name, and the thread id, both in the process-id namespace of the /proc that is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosted/os/FolderEntries.h"
#include "platform/KivoAPI.h"

namespace kivo {
namespace {

constexpr size_t firstCapacity = 256;

// The records of the last scan and the next one to hand out. The snapshot is the library's one piece
// of state: the set and read calls are separate by design.
class Snapshot {
public:
    ~Snapshot() { free(records_); }

    void Clear()
    {
        count_ = 0;
        next_ = 0;
    }

    // A zeroed record at the end, or null when memory is short.
    ProcessRecord* Append()
    {
        if (count_ == capacity_ && !Grow()) {
            return nullptr;
        }
        ProcessRecord* record = records_ + count_++;
        memset(record, 0, sizeof *record);
        return record;
    }

    // Drops the record Append gave last (its process vanished).
    void DropLast() { --count_; }

    bool Next(ProcessRecord& record)
    {
        if (next_ >= count_) {
            return false;
        }
        record = records_[next_++];
        return true;
    }

private:
    bool Grow()
    {
        size_t capacity = capacity_ == 0 ? firstCapacity : capacity_ * 2;
        void* grown = realloc(records_, capacity * sizeof(ProcessRecord));
        if (grown == nullptr) {
            return false;
        }
        records_ = static_cast<ProcessRecord*>(grown);
        capacity_ = capacity;
        return true;
    }

    ProcessRecord* records_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
    size_t next_ = 0;
};

Snapshot snapshot;

// The process id that a /proc entry's name spells, or 0 for any other entry (self, sys, ...).
uint32_t ProcessIdOf(const char* name)
{
    uint32_t id = 0;
    for (const char* digit = name; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || id > UINT32_MAX / 10) {
            return 0;
        }
        id = id * 10 + static_cast<uint32_t>(*digit - '0');
    }
    return id;
}

// The effective user id from PID/status ("Uid:\treal\teffective\t..."), or -1 when it cannot be read.
int64_t EffectiveUserOf(int proc, const char* name, size_t nameLength)
{
    char path[32];
    static constexpr char statusFile[] = "/status";
    if (nameLength + sizeof statusFile > sizeof path) {
        return -1;
    }
    memcpy(path, name, nameLength);
    memcpy(path + nameLength, statusFile, sizeof statusFile);
    int file = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    // The Uid line comes within the first kilobyte, after the name (at most 64 bytes, escaped) and a
    // few short lines.
    char text[1024];
    ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) {
        return -1;
    }
    text[got] = '\0';
    const char* line = strstr(text, "\nUid:\t");
    if (line == nullptr) {
        return -1;
    }
    char* end = nullptr;
    strtoul(line + 6, &end, 10);
    unsigned long effective = strtoul(end, &end, 10);
    return *end == '\t' ? static_cast<int64_t>(effective) : -1;
}

// Whether the kernel's flags in the fields after the state ("S PPID PGRP SID TTY TPGID FLAGS") mark a
// kernel thread, which is root's.
bool KernelThread(const char* fields, const char* end)
{
    constexpr unsigned long kernelThreadFlag = 0x00200000;
    const char* at = fields;
    for (int skip = 0; skip < 6 && at < end; ++at) {
        skip += *at == ' ' ? 1 : 0;
    }
    unsigned long flags = 0;
    auto [last, error] = std::from_chars(at, end, flags);
    return error == std::errc() && last < end && *last == ' ' && (flags & kernelThreadFlag) != 0;
}

// Whether the process belongs to the user the snapshot is taken for: its effective user id is ours,
// as the owner of its /proc files shows at no cost. A process that may not be dumped (a set-id
// program, or one started from a file it could not read) shows root there, so for such an owner
// the status file tells, unless the process is a kernel thread.
bool SameUser(int proc, const char* name, size_t nameLength, uid_t owner, bool kernelThread)
{
    uid_t self = geteuid();
    if (owner != 0 || kernelThread) {
        return owner == self;
    }
    return EffectiveUserOf(proc, name, nameLength) == static_cast<int64_t>(self);
}

// Fills `record` from PID/stat, "PID (NAME) STATE ..."; false when the process has gone meanwhile, has
// ended and waits only to be reaped (Z, X): that is no running copy of anything, or is another
// user's: any user could name a process as ours, and would stop our programs from starting.
bool ReadProcess(int proc, const char* name, size_t nameLength, uint32_t id, ProcessRecord& record)
{
    char path[32];
    static constexpr char statFile[] = "/stat";
    if (nameLength + sizeof statFile > sizeof path) {
        return false;
    }
    memcpy(path, name, nameLength);
    memcpy(path + nameLength, statFile, sizeof statFile);
    int file = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    // The name is at most 64 bytes, so its end, the state and the flags are within the first line's
    // start; the fields after the state are numbers, so the last ')' read ends the name, whatever it
    // holds.
    char line[160];
    struct stat owner;
    ssize_t got = fstat(file, &owner) == 0 ? read(file, line, sizeof line) : -1;
    close(file);
    if (got <= 0) {
        return false;
    }
    const char* nameStart = static_cast<const char*>(memchr(line, '(', static_cast<size_t>(got)));
    const char* nameEnd = static_cast<const char*>(memrchr(line, ')', static_cast<size_t>(got)));
    if (nameStart == nullptr || nameEnd == nullptr || nameEnd < nameStart || line + got - nameEnd < 3) {
        return false;
    }
    if (!SameUser(proc, name, nameLength, owner.st_uid, KernelThread(nameEnd + 2, line + got))) {
        return false;
    }
    char state = nameEnd[2];
    if (state == 'Z' || state == 'X' || state == 'x') {
        return false;
    }
    size_t length = std::min(static_cast<size_t>(nameEnd - nameStart - 1), sizeof record.imageName - 1);
    memcpy(record.imageName, nameStart + 1, length);
    record.threadId = id;
    return true;
}

// Adds the process that a /proc entry stands for; false when memory is short.
bool AddProcess(int proc, const char* name)
{
    uint32_t id = ProcessIdOf(name);
    if (id == 0) {
        return true;
    }
    ProcessRecord* record = snapshot.Append();
    if (record == nullptr) {
        return false;
    }
    if (!ReadProcess(proc, name, strlen(name), id, *record)) {
        snapshot.DropLast();
    }
    return true;
}

} // namespace
} // namespace kivo

// /proc lists one entry per process (threads live under PID/task), so each record is a process and
// its thread id that of the main thread, the PID. When memory runs short the snapshot keeps what
// was read so far.
void syscall_set_ps_dump()
{
    kivo::snapshot.Clear();
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return;
    }
    alignas(dirent64) char buffer[32 * 1024];
    kivo::ForEachFolderEntry(proc, buffer, sizeof buffer,
                             [proc](const char* name) { return kivo::AddProcess(proc, name); });
    close(proc);
}

int32_t syscall_read_ps_dump(ProcessRecord* record)
{
    return record != nullptr && kivo::snapshot.Next(*record) ? 0 : 1;
}

// The id as the /proc that the snapshot reads counts it: in a process-id namespace whose /proc is
// not its own (unshare -p without a fresh mount), gettid's number would be another process's there.
uint32_t syscall_get_tid()
{
    char link[64];
    ssize_t got = readlink("/proc/thread-self", link, sizeof link - 1);
    if (got > 0) {
        link[got] = '\0';
        const char* tid = strrchr(link, '/');
        uint32_t id = kivo::ProcessIdOf(tid != nullptr ? tid + 1 : link);
        if (id != 0) {
            return id;
        }
    }
    return static_cast<uint32_t>(gettid());
}
