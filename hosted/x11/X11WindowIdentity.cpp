// What lets a desktop match a window to its menu entry: its class, its icon and the startup it ends.
#include "hosted/x11/X11WindowIdentity.h"

#include <errno.h>

#include <cstring>
#include <new>
#include <string>

#include "hosted/x11/X11IconPixels.h"

namespace kivo {

namespace {

// The bytes of one client message of the startup notices.
constexpr size_t kMessageBytes = 20;

void SetIcon(const X11Connection& connection, ::Window window)
{
    // Xlib hands 32-bit items as longs.
    long* items = new (std::nothrow) long[kX11IconPixelCount];
    if (items == nullptr) {
        return;
    }
    for (size_t i = 0; i < kX11IconPixelCount; ++i) {
        items[i] = static_cast<long>(kX11IconPixels[i]);
    }
    XChangeProperty(connection.display, window, connection.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items), static_cast<int>(kX11IconPixelCount));
    delete[] items;
}

} // namespace

void SetWindowIdentity(const X11Connection& connection, ::Window window, const WindowSpec& request)
{
    char instance[] = "kivo";
    std::string kind = request.appId != nullptr && request.appId[0] != '\0' ? request.appId : "kivo";
    XClassHint classHint{};
    classHint.res_name = program_invocation_short_name != nullptr && *program_invocation_short_name != 0
                             ? program_invocation_short_name
                             : instance;
    classHint.res_class = kind.data();
    XSetClassHint(connection.display, window, &classHint);
    SetIcon(connection, window);
    if (request.startupId != nullptr && request.startupId[0] != '\0') {
        XChangeProperty(connection.display, window, connection.atoms.netStartupId, connection.atoms.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(request.startupId),
                        static_cast<int>(std::strlen(request.startupId)));
    }
}

std::string StartupRemoveMessage(const char* id)
{
    std::string message = "remove: ID=\"";
    for (const char* at = id; *at != '\0'; ++at) {
        if (*at == '"' || *at == '\\') {
            message += '\\';
        }
        message += *at;
    }
    message += '"';
    return message;
}

void EndStartup(const X11Connection& connection, ::Window window, const char* id)
{
    // The terminating zero is part of the message: it tells the reader where the message ends.
    std::string message = StartupRemoveMessage(id);
    size_t total = message.size() + 1;
    for (size_t at = 0; at < total; at += kMessageBytes) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = connection.display;
        event.xclient.window = window;
        event.xclient.message_type = at == 0 ? connection.atoms.netStartupInfoBegin : connection.atoms.netStartupInfo;
        event.xclient.format = 8;
        size_t part = total - at < kMessageBytes ? total - at : kMessageBytes;
        std::memcpy(event.xclient.data.b, message.c_str() + at, part);
        XSendEvent(connection.display, connection.root, False, PropertyChangeMask, &event);
    }
}

} // namespace kivo
