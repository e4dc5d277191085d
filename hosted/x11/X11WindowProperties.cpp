// Sets the ICCCM and EWMH properties of a form's window before it is mapped.
#include "hosted/x11/X11WindowProperties.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "hosted/x11/X11WindowIdentity.h"

namespace kivo {
namespace {

// The Latin-1 form of UTF-8 text, as WM_NAME's STRING type wants it; false when a character has none.
bool Latin1FromUtf8(const char* text, std::string& latin1)
{
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
        if (*at < 0x80) {
            latin1 += static_cast<char>(*at);
        } else if ((*at == 0xC2 || *at == 0xC3) && (at[1] & 0xC0) == 0x80) {
            latin1 += static_cast<char>(((*at & 0x03) << 6) | (at[1] & 0x3F));
            ++at;
        } else {
            return false;
        }
    }
    return true;
}

void SetText(const X11Connection& connection, ::Window window, Atom property, Atom type, const std::string& text)
{
    XChangeProperty(connection.display, window, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

void SetCardinal(const X11Connection& connection, ::Window window, Atom property, unsigned long value)
{
    XChangeProperty(connection.display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

void SetTitle(const X11Connection& connection, ::Window window, const char* title)
{
    std::string utf8 = title != nullptr ? title : "";
    std::string latin1;
    // WM_NAME is Latin-1 text; a title with other characters goes there as UTF-8, which window
    // managers read as well.
    bool plain = Latin1FromUtf8(utf8.c_str(), latin1);
    Atom legacyType = plain ? XA_STRING : connection.atoms.utf8String;
    const std::string& legacy = plain ? latin1 : utf8;
    SetText(connection, window, XA_WM_NAME, legacyType, legacy);
    SetText(connection, window, XA_WM_ICON_NAME, legacyType, legacy);
    SetText(connection, window, connection.atoms.netWmName, connection.atoms.utf8String, utf8);
    SetText(connection, window, connection.atoms.netWmIconName, connection.atoms.utf8String, utf8);
}

void SetIdentity(const X11Connection& connection, ::Window window, const WindowSpec& request)
{
    SetWindowIdentity(connection, window, request);

    // _NET_WM_PID means something only beside the machine it was read on.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        SetText(connection, window, XA_WM_CLIENT_MACHINE, XA_STRING, host);
        SetCardinal(connection, window, connection.atoms.netWmPid, static_cast<unsigned long>(getpid()));
    }
}

} // namespace

void SetPlacementHints(const X11Connection& connection, ::Window window, Rect placement)
{
    XSizeHints sizeHints{};
    // USPosition as well as PPosition: the place is the program's own choice, not a default. The
    // window stands against the screen's right edge: a window manager that frames it keeps the
    // frame's top-right corner where the window's would be.
    sizeHints.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
    sizeHints.win_gravity = NorthEastGravity;
    sizeHints.x = placement.x;
    sizeHints.y = placement.y;
    sizeHints.width = placement.width;
    sizeHints.height = placement.height;
    sizeHints.min_width = sizeHints.max_width = placement.width;
    sizeHints.min_height = sizeHints.max_height = placement.height;
    XSetWMNormalHints(connection.display, window, &sizeHints);
}

namespace {

void SetInput(const X11Connection& connection, ::Window window)
{
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(connection.display, window, &wmHints);
}

void SetBehaviour(const X11Connection& connection, ::Window window, double opacity)
{
    Atom deleteWindow = connection.atoms.wmDeleteWindow;
    XChangeProperty(connection.display, window, connection.atoms.wmProtocols, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&deleteWindow), 1);

    // Motif hints: flags = decorations given, functions, decorations = none, input mode, status.
    long motifHints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(connection.display, window, connection.atoms.motifWmHints, connection.atoms.motifWmHints, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(motifHints), 5);

    // No property means fully opaque; NaN counts as that too.
    if (opacity < 1.0) {
        // Rounded by hand (clamped is not negative): llround is libm's, which the module would map for it.
        double clamped = opacity > 0.0 ? opacity : 0.0;
        SetCardinal(connection, window, connection.atoms.netWmWindowOpacity,
                    static_cast<unsigned long>(clamped * 4294967295.0 + 0.5));
    }
}

} // namespace

void SetWindowProperties(const X11Connection& connection, ::Window window, const WindowSpec& request, Rect placement)
{
    SetTitle(connection, window, request.title);
    SetIdentity(connection, window, request);
    SetPlacementHints(connection, window, placement);
    SetInput(connection, window);
    SetBehaviour(connection, window, request.opacity);
}

bool ManagerSupports(const X11Connection& connection, Atom feature)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection.display, connection.root, connection.atoms.netSupported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &left, &data) != Success || data == nullptr) {
        return false;
    }
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        // Xlib hands 32-bit items as longs.
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == feature;
        }
    }
    XFree(data);
    return found;
}

} // namespace kivo
