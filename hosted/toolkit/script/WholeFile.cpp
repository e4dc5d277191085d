// Files written whole or not at all: a temporary file beside the target, renamed over it when complete;
// what cannot be replaced is written in place.
#include "hosted/toolkit/script/WholeFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosted/toolkit/script/InPlaceTarget.h"

namespace kivo {

namespace {

// Links followed to a file that does not exist yet; the kernel's own limit for a path.
constexpr int maxLinks = 40;
// Bytes of the name that the temporary name keeps, so that it fits wherever the name does.
constexpr size_t temporaryNameBytes = 32;

std::string Folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a chain of links ends that points at nothing yet, as a plain create through it would write.
bool DanglingTarget(const char* path, std::string& target)
{
    target = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            return false;
        }
        char link[PATH_MAX];
        ssize_t size = readlink(target.c_str(), link, sizeof link);
        if (size < 0 || static_cast<size_t>(size) == sizeof link) {
            return false;
        }
        std::string next(link, static_cast<size_t>(size));
        target = next[0] == '/' ? next : Folder(target) + next;
    }
    return false;
}

// The file that `path` names in the end: the target of a link, or where a create would put it when
// nothing is there yet.
bool ReplacedFile(const char* path, std::string& target)
{
    char* real = realpath(path, nullptr);
    if (real == nullptr) {
        return errno == ENOENT && DanglingTarget(path, target);
    }
    target = real;
    free(real);
    return true;
}

// The bytes are made in memory first, so that a failed writer leaves nothing half-written in a log.
bool WriteInPlace(const Target& target, const std::function<bool(const char* temporaryPath)>& write)
{
    int memory = memfd_create("kivo-end-file", MFD_CLOEXEC);
    bool written = false;
    if (memory >= 0) {
        char memoryPath[32];
        snprintf(memoryPath, sizeof memoryPath, "/proc/self/fd/%d", memory);
        written = write(memoryPath);
        // What the program printed before comes first.
        if (target.fd == STDOUT_FILENO) {
            fflush(stdout);
        }
        // A reader that went away (a pipe into `head`) makes a failed write, not the end of the program.
        sigset_t pipeSignal;
        sigset_t previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        char bytes[1 << 16];
        ssize_t size = 0;
        for (off_t at = 0; written && (size = pread(memory, bytes, sizeof bytes, at)) > 0; at += size) {
            written = WriteAll(target.fd, bytes, static_cast<size_t>(size));
        }
        written = written && size == 0;
        // The signal the write raised is taken here, so that it does not come once the mask is back.
        timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        close(memory);
    }
    if (target.owned) {
        close(target.fd);
    }
    return written;
}

} // namespace

bool WriteWholeFile(const char* path, const std::function<bool(const char* temporaryPath)>& write)
{
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    Target named = InPlaceTarget(path);
    if (named.kind == TargetKind::InPlace) {
        return WriteInPlace(named, write);
    }
    std::string target;
    if (named.kind == TargetKind::Refused || !ReplacedFile(path, target)) {
        return false;
    }
    std::string folder = Folder(target);
    std::string temporary = folder + "." + target.substr(folder.size(), temporaryNameBytes) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    // The file gets the mode a plain create would give it, not the temporary file's 0600.
    mode_t mask = umask(0);
    umask(mask);
    bool written = write(temporary.c_str()) && chmod(temporary.c_str(), 0666 & ~mask) == 0 &&
                   rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        unlink(temporary.c_str());
    }
    return written;
}

} // namespace kivo
