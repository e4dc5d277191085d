// Sets up what the display's windows share: the atoms and a visual the canvas can be shown through.
#include "hosted/x11/X11Connection.h"

#include <X11/XKBlib.h>

#include <bit>

namespace kivo {

bool InternAtoms(::Display* display, X11Atoms& atoms)
{
    // The names are writable arrays because XInternAtoms takes plain char pointers, which string
    // literals do not convert to.
    char wmProtocols[] = "WM_PROTOCOLS";
    char wmDeleteWindow[] = "WM_DELETE_WINDOW";
    char motifWmHints[] = "_MOTIF_WM_HINTS";
    char netWmName[] = "_NET_WM_NAME";
    char netWmIconName[] = "_NET_WM_ICON_NAME";
    char netWmPid[] = "_NET_WM_PID";
    char netWmWindowOpacity[] = "_NET_WM_WINDOW_OPACITY";
    char utf8String[] = "UTF8_STRING";
    char netSupported[] = "_NET_SUPPORTED";
    char netWmMoveResize[] = "_NET_WM_MOVERESIZE";
    char netWmIcon[] = "_NET_WM_ICON";
    char netStartupId[] = "_NET_STARTUP_ID";
    char netStartupInfoBegin[] = "_NET_STARTUP_INFO_BEGIN";
    char netStartupInfo[] = "_NET_STARTUP_INFO";
    char* names[] = {wmProtocols, wmDeleteWindow, motifWmHints, netWmName, netWmIconName, netWmPid, netWmWindowOpacity, utf8String,
                     netSupported, netWmMoveResize, netWmIcon, netStartupId, netStartupInfoBegin, netStartupInfo};
    // Paired with the names by position: an atom added to one list must be added at the same place
    // in the other, since the loop below takes its count from the names alone.
    Atom* targets[] = {&atoms.wmProtocols, &atoms.wmDeleteWindow, &atoms.motifWmHints, &atoms.netWmName, &atoms.netWmIconName,
                       &atoms.netWmPid, &atoms.netWmWindowOpacity, &atoms.utf8String, &atoms.netSupported, &atoms.netWmMoveResize,
                       &atoms.netWmIcon, &atoms.netStartupId, &atoms.netStartupInfoBegin, &atoms.netStartupInfo};
    constexpr int count = sizeof names / sizeof names[0];
    Atom values[count] = {};
    // False for only-if-exists makes the server create names it does not know yet, so a zero
    // result means failure rather than a missing name. The values land in a local array first,
    // which leaves the caller's atoms untouched on failure.
    if (XInternAtoms(display, names, count, False, values) == 0) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        *targets[i] = values[i];
    }
    return true;
}

void WatchKeyboardMapping(X11Connection& connection)
{
    // Xlib has set the extension up while connecting; with it the core MappingNotify does not come,
    // and Xlib keeps the mapping it read first unless these notices are asked for.
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    // Both versions go in as the ones compiled against and are overwritten with what is supported.
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(connection.display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        unsigned long notices = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        // The first mask says which notices to change and the second which of them to turn on.
        // Passing the same bits twice enables these two and leaves other selections alone.
        XkbSelectEvents(connection.display, XkbUseCoreKbd, notices, notices);
        // Stored only on success; otherwise the field keeps its -1, which no event code matches.
        connection.keyboardEventBase = eventBase;
    }
}

bool ChooseVisual(X11Connection& connection)
{
    Visual* visual = DefaultVisual(connection.display, connection.screen);
    int depth = DefaultDepth(connection.display, connection.screen);
    if (visual->c_class != TrueColor) {
        XVisualInfo info{};
        if (XMatchVisualInfo(connection.display, connection.screen, 24, TrueColor, &info) == 0) {
            return false;
        }
        visual = info.visual;
        depth = info.depth;
        // A window whose visual differs from its parent's needs a colormap made for that visual,
        // or the server refuses it with BadMatch. AllocNone is required here because TrueColor
        // entries are read-only. X11Display frees the colormap when it closes.
        connection.colormap = XCreateColormap(connection.display, connection.root, visual, AllocNone);
    }
    // A client-side image tells the server's layout for this depth without asking the server.
    XImage* probe = XCreateImage(connection.display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (probe == nullptr) {
        return false;
    }
    int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    // Canvas pixels can be used unconverted only if size, byte order and all three masks agree.
    // Depth alone does not settle it: a depth of 24 may be stored in 24 or 32 bits a pixel, and a
    // server on another machine may use the opposite byte order.
    bool native = probe->bits_per_pixel == 32 && probe->byte_order == hostOrder && visual->red_mask == 0xFF0000 &&
                  visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    // The probe was given no pixel data, so this frees only the image structure. Its fields have
    // to be read before this point.
    XDestroyImage(probe);
    connection.visual = visual;
    connection.depth = depth;
    connection.format = PixelFormat(visual->red_mask, visual->green_mask, visual->blue_mask, native);
    return true;
}

} // namespace kivo
