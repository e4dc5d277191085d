// Whether anything takes connections where a display name points: its local socket, else its TCP port.
#include "hosted/x11/X11ServerProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosted/x11/XlibSafe.h"

namespace kivo {
namespace {

constexpr int kWaitMs = 1000;

// Connects without blocking longer than kWaitMs.
bool Accepts(int family, const sockaddr* address, socklen_t length, EventWait& wait)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    bool accepted = connect(fd, address, length) == 0;
    if (!accepted && errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof error;
        accepted = wait.WaitFor(fd, POLLOUT, DeadlineAfter(kWaitMs)).why == Wake::Ready &&
                   getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return accepted;
}

// The local socket at `path`, in the file system or in the abstract namespace.
bool LocalAccepts(const std::string& path, EventWait& wait)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() + 1 >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address, wait)) {
        return true;
    }
    std::memset(address.sun_path, 0, sizeof address.sun_path);
    std::memcpy(address.sun_path + 1, path.c_str(), path.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, wait);
}

bool TcpAccepts(const std::string& host, long display, EventWait& wait)
{
    std::string port = std::to_string(6000 + display);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    bool accepted = false;
    for (addrinfo* each = found; each != nullptr && !accepted; each = each->ai_next) {
        accepted = Accepts(each->ai_family, each->ai_addr, each->ai_addrlen, wait);
    }
    freeaddrinfo(found);
    return accepted;
}

} // namespace

bool XServerListens(const char* displayName, EventWait& wait)
{
    std::string name = XDisplayName(displayName);
    size_t colon = name.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string host = name.substr(0, colon);
    char* end = nullptr;
    long display = std::strtol(name.c_str() + colon + 1, &end, 10);
    if (end == name.c_str() + colon + 1 || display < 0 || display > 59535) {
        return false;
    }
    // A path names the socket itself.
    if (!host.empty() && host[0] == '/') {
        return LocalAccepts(host + name.substr(colon, static_cast<size_t>(end - name.c_str()) - colon), wait);
    }
    if (host.empty() || host == "unix") {
        return LocalAccepts("/tmp/.X11-unix/X" + std::to_string(display), wait);
    }
    return TcpAccepts(host, display, wait);
}

} // namespace kivo
