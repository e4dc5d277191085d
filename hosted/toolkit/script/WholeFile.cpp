// Files written whole or not at all: a temporary file beside the target, renamed over it when complete.
#include "hosted/toolkit/script/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kivo {

namespace {

// The file that `path` names in the end: the target of a link, or `path` when nothing is there yet.
// False when something that is no regular file is there.
bool Target(const char* path, std::string& target)
{
    struct stat status;
    if (stat(path, &status) != 0) {
        target = path;
        return errno == ENOENT;
    }
    if (!S_ISREG(status.st_mode)) {
        return false;
    }
    char* real = realpath(path, nullptr);
    if (real == nullptr) {
        return false;
    }
    target = real;
    free(real);
    return true;
}

} // namespace

bool WriteWholeFile(const char* path, const std::function<bool(const char* temporaryPath)>& write)
{
    std::string target;
    if (path == nullptr || path[0] == '\0' || !Target(path, target)) {
        return false;
    }
    size_t slash = target.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                            target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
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
