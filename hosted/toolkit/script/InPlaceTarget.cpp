// End files that cannot be replaced: descriptors the program was given, devices, FIFOs and sockets.
#include "hosted/toolkit/script/InPlaceTarget.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "hosted/toolkit/script/DescriptorName.h"

namespace kivo {

namespace {

// Links followed before the name is taken as it is; the kernel's own limit for a path.
constexpr int maxLinks = 40;

// The descriptor that `path` or a link on the way from it names, or -1.
int NamedDescriptor(const char* path)
{
    std::string name = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        int fd = DescriptorOfName(name);
        if (fd >= 0) {
            return fd;
        }
        char link[PATH_MAX];
        ssize_t size = readlink(name.c_str(), link, sizeof link);
        if (size <= 0 || static_cast<size_t>(size) == sizeof link) {
            return -1;
        }
        std::string next(link, static_cast<size_t>(size));
        size_t slash = name.rfind('/');
        name = next[0] == '/' || slash == std::string::npos ? next : name.substr(0, slash + 1) + next;
    }
    return -1;
}

// A FIFO without a reader is refused rather than waited for; a reader once there gets every byte.
int OpenDeviceOrFifo(const char* path)
{
    int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectSocket(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    if (length >= sizeof address.sun_path) {
        return -1;
    }
    memcpy(address.sun_path, path, length);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Target InPlaceTarget(const char* path)
{
    int given = NamedDescriptor(path);
    if (given >= 0) {
        // Only a descriptor the program was started with: its own ones (a display's connection) are
        // all close-on-exec, and bytes written into them would break them.
        int flags = fcntl(given, F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC) != 0) {
            return {};
        }
        return {TargetKind::InPlace, given, false};
    }
    struct stat status;
    if (stat(path, &status) != 0) {
        return {errno == ENOENT ? TargetKind::Replace : TargetKind::Refused, -1, false};
    }
    int fd = -1;
    if (S_ISREG(status.st_mode)) {
        return {TargetKind::Replace, -1, false};
    } else if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        fd = OpenDeviceOrFifo(path);
    } else if (S_ISSOCK(status.st_mode)) {
        fd = ConnectSocket(path);
    }
    if (fd < 0) {
        return {};
    }
    return {TargetKind::InPlace, fd, true};
}

} // namespace kivo
