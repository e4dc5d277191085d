// The test side of the X protocol: window lookup by name, properties, and input made with XTest.
#include "tests/x11/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/Clock.h"

namespace kivo::test {
namespace {

// The test's own lookups may race a window that is going away; such errors mean "not there".
int IgnoreError(Display*, XErrorEvent*)
{
    // Xlib's default handler would print the error and end the process. Returning lets the failed
    // call report its zero status or null, which the lookups check; Xlib ignores the value
    // returned.
    return 0;
}

} // namespace

// When the connection fails display_ stays null, and the methods below use it unchecked, so a
// client has to be connected before they are called.
XClient::XClient(const std::string& displayName)
{
    display_ = XOpenDisplay(displayName.c_str());
    if (display_ != nullptr) {
        // The handler counts for the whole process, not for this connection alone.
        XSetErrorHandler(IgnoreError);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        // The event, error and version numbers are there because the call wants somewhere to put
        // them; whether the extension exists is what is kept.
        hasTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) != 0;
    }
}

// Closing the connection also makes the server destroy the windows made on it, such as the
// settings owner.
XClient::~XClient()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

// Answers from the screen data Xlib got on connecting, without asking the server.
int XClient::ScreenWidth() const
{
    return DisplayWidth(display_, DefaultScreen(display_));
}

int XClient::ScreenHeight() const
{
    return DisplayHeight(display_, DefaultScreen(display_));
}

// Walks down the window tree and adds the viewable windows whose WM_NAME has exactly these bytes.
// It does not look inside a match, and `depth` says how many levels below the parent's children
// are still searched.
void XClient::FindMapped(unsigned long parent, const std::string& name, int depth, std::vector<unsigned long>& found)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The parent may have gone since it was listed; it then adds nothing.
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A child can vanish after the listing, which gives zero here. One that is not viewable is
        // skipped with its whole subtree, because a window is viewable only when its ancestors are
        // mapped.
        if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        // Text gives "" for a missing property too, so an empty name would match windows that have
        // no WM_NAME.
        if (Text(children[i], "WM_NAME") == name) {
            found.push_back(children[i]);
        } else if (depth > 0) {
            FindMapped(children[i], name, depth - 1, found);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
}

// A depth of 4 covers five levels: the root's children are searched with 4 left, and the last
// level with 0.
std::vector<unsigned long> XClient::MappedWindowsNamed(const std::string& name)
{
    std::vector<unsigned long> found;
    // Window managers put a client in a frame, or a frame in a frame.
    FindMapped(DefaultRootWindow(display_), name, 4, found);
    return found;
}

// Looks at least once, even with no time given. Of several matches it returns the first in the
// server's bottom-to-top order; 0 is no window's id.
unsigned long XClient::WaitForWindow(const std::string& name, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    do {
        std::vector<unsigned long> found = MappedWindowsNamed(name);
        if (!found.empty()) {
            return found.front();
        }
        usleep(5000);
    } while (NowMs() < deadline);
    return 0;
}

// The counterpart of WaitForWindow: a window that is unmapped but still exists counts as gone,
// since the lookup sees viewable ones alone.
bool XClient::WaitForNoWindow(const std::string& name, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    do {
        if (MappedWindowsNamed(name).empty()) {
            return true;
        }
        usleep(5000);
    } while (NowMs() < deadline);
    return false;
}

// Gives the size without the border and the place on the screen. For a window that is gone the box
// stays as WindowBox makes it.
WindowBox XClient::Box(unsigned long window)
{
    WindowBox box;
    XWindowAttributes attributes{};
    Window child = 0;
    if (XGetWindowAttributes(display_, window, &attributes) != 0) {
        box.width = attributes.width;
        box.height = attributes.height;
        // The attributes' own x and y are relative to the parent, which may be a manager's frame,
        // so the window's origin is translated to the root instead.
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &box.x, &box.y, &child);
    }
    return box;
}

// Waits in two steps under one deadline: first until some client has claimed the redirection of
// requests on the root, which the server grants to one client at a time, then until a window asked
// for is really shown.
bool XClient::WaitForWindowManager(int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    while (XGetWindowAttributes(display_, root, &attributes) != 0 &&
           (attributes.all_event_masks & SubstructureRedirectMask) == 0) {
        if (NowMs() >= deadline) {
            return false;
        }
        usleep(5000);
    }
    // A probe window that the manager maps once it handles requests; one lost while it started is
    // asked for again.
    Window probe = XCreateSimpleWindow(display_, root, 0, 0, 10, 10, 0, 0, 0);
    // A place of its own, or twm would wait, holding the server, for the user to place it.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    XSetWMNormalHints(display_, probe, &hints);
    bool mapped = false;
    // Zero makes the first pass ask at once; after that the request is repeated every 200 ms until
    // the probe is viewable.
    long long again = 0;
    while (!mapped && NowMs() < deadline) {
        if (NowMs() >= again) {
            XMapWindow(display_, probe);
            XSync(display_, False);
            again = NowMs() + 200;
        }
        usleep(5000);
        // Viewable and not merely mapped: if the manager has put the probe in a frame, the frame
        // has to be mapped as well.
        mapped = XGetWindowAttributes(display_, probe, &attributes) != 0 && attributes.map_state == IsViewable;
    }
    // Done after a timeout too, so that the probe does not stay on the screen.
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return mapped;
}

// Climbs from the window to its ancestor directly below the root and measures that one with its
// border. A client in one frame takes two rounds: the first finds the frame, the second finds the
// root as the frame's parent.
WindowBox XClient::OuterBox(unsigned long window)
{
    Window top = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, top, &root, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        // The root has no parent, so asking for the root's own box ends here as well.
        if (parent == root || parent == 0) {
            break;
        }
        top = parent;
    }
    WindowBox box;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, top, &attributes) != 0) {
        // X gives a position that includes the border but a size that does not, so a width of 100
        // with a border of 2 becomes 104.
        box = WindowBox{attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
            attributes.height + 2 * attributes.border_width};
    }
    return box;
}

// Returns the raw bytes of a property if its items have `format` bits, and "" if it is missing,
// has another format or its window is gone. `type` receives the type's name even when the format
// differs, and "" when there is none.
std::string XClient::Property(unsigned long window, const char* property, int format, std::string* type)
{
    std::string bytes;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Atom atom = XInternAtom(display_, property, False);
    // The limit of 4096 counts 32-bit units, and what lies beyond it is not read. An icon of 16,
    // 24 and 48 pixels takes 256 + 576 + 2304 + 6 = 3142 of them.
    if (XGetWindowProperty(display_, window, atom, 0, 4096, False, AnyPropertyType, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items out as longs.
        size_t itemSize = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
        if (actualFormat == format) {
            // Assigned with a length, so zeros inside the value are kept, as between the two
            // strings of WM_CLASS.
            bytes.assign(reinterpret_cast<const char*>(data), count * itemSize);
        }
        XFree(data);
    }
    if (type != nullptr) {
        char* typeName = actualType != 0 ? XGetAtomName(display_, actualType) : nullptr;
        *type = typeName != nullptr ? typeName : "";
        if (typeName != nullptr) {
            XFree(typeName);
        }
    }
    return bytes;
}

std::vector<long> XClient::Longs(unsigned long window, const char* property, std::string* type)
{
    std::string bytes = Property(window, property, 32, type);
    std::vector<long> values(bytes.size() / sizeof(long));
    if (!values.empty()) {
        // Copied, because the string's bytes need not be aligned for reading as longs.
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(long));
    }
    return values;
}

std::string XClient::Text(unsigned long window, const char* property, std::string* type)
{
    return Property(window, property, 8, type);
}

void XClient::MovePointer(int x, int y)
{
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event happens at once. XSync then returns when the server has handled it.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XClient::Click(int x, int y, unsigned button)
{
    // A faked button event carries no position: it happens wherever the pointer is, so the move
    // comes first.
    MovePointer(x, y);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

// The button stays down on the server until Release is called for the same one; pointer moves in
// between make a drag.
void XClient::Press(int x, int y, unsigned button)
{
    MovePointer(x, y);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XClient::Release(unsigned button)
{
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

// Acts as a window manager that announces these features on the root. Each call replaces the list
// of the one before.
void XClient::ClaimSupport(const std::vector<const char*>& features)
{
    std::vector<Atom> atoms;
    for (const char* feature : features) {
        atoms.push_back(XInternAtom(display_, feature, False));
    }
    Window root = DefaultRootWindow(display_);
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    // Lets messages sent to the root with this mask reach this client, which is where
    // NextRootMessage gets them from.
    XSelectInput(display_, root, SubstructureNotifyMask);
    XSync(display_, False);
}

// Acts as the XSETTINGS manager with a single setting, the DPI in 1024ths: 96 DPI is passed as
// 98304. The first call makes the owner window and announces it; later ones replace its property,
// which listeners see as a change on that window.
void XClient::ServeDpiSetting(int dpi1024)
{
    Atom settings = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
    // Little-endian: the order byte, padding, the serial, one setting of type integer with its
    // name padded to four bytes, its own serial and its value.
    std::string bytes;
    auto card32 = [&bytes](uint32_t value) {
        // Lowest byte first: 98304 is 0x00018000 and goes out as 00 80 01 00.
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    const std::string name = "Xft/DPI";
    bytes += std::string("\0\0\0\0", 4);
    card32(static_cast<uint32_t>(++settingsSerial_));
    card32(1);
    bytes += std::string("\0\0", 2);
    bytes += static_cast<char>(name.size());
    bytes += '\0';
    bytes += name;
    // Fills up to a multiple of four: the name has 7 bytes, and -7 & 3 is 1, so 8 are written.
    bytes += std::string(-name.size() & 3, '\0');
    card32(0);
    card32(static_cast<uint32_t>(dpi1024));
    Window root = DefaultRootWindow(display_);
    bool starting = settingsOwner_ == 0;
    if (starting) {
        settingsOwner_ = XCreateSimpleWindow(display_, root, -1, -1, 1, 1, 0, 0, 0);
    }
    // The property is written before the selection is taken, so a client that hears the
    // announcement finds the setting already there.
    XChangeProperty(display_, settingsOwner_, settings, settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (starting) {
        Atom selection = XInternAtom(display_, ("_XSETTINGS_S" + std::to_string(DefaultScreen(display_))).c_str(), False);
        XSetSelectionOwner(display_, selection, settingsOwner_, CurrentTime);
        // The announcement the selection convention asks for: a time, the selection and its new
        // owner, sent to the clients that watch the root's structure.
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = root;
        message.xclient.message_type = XInternAtom(display_, "MANAGER", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = CurrentTime;
        message.xclient.data.l[1] = static_cast<long>(selection);
        message.xclient.data.l[2] = static_cast<long>(settingsOwner_);
        XSendEvent(display_, root, False, StructureNotifyMask, &message);
    }
    XSync(display_, False);
}

// Destroying the owner makes the server drop the selection as well. With the id back at 0 the next
// ServeDpiSetting announces itself anew, while the serial goes on rising.
void XClient::StopServingSettings()
{
    if (settingsOwner_ != 0) {
        XDestroyWindow(display_, settingsOwner_);
        settingsOwner_ = 0;
        XSync(display_, False);
    }
}

// Returns the five items of the next message of that type. Other events read on the way are
// dropped, so messages have to be asked for in the order they come.
std::optional<std::vector<long>> XClient::NextRootMessage(const char* type, int timeoutMs)
{
    Atom wanted = XInternAtom(display_, type, False);
    long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        // XNextEvent would block on an empty queue, past the deadline, so it is called only while
        // something is pending.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == wanted) {
                return std::vector<long>(event.xclient.data.l, event.xclient.data.l + 5);
            }
        }
        usleep(5000);
    }
    return std::nullopt;
}

// The name picks a key, not a symbol: "A" presses the same key as "a", and Shift is held only when
// `shift` asks for it.
void XClient::PressKey(const char* keysymName, bool shift)
{
    KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
    KeyCode shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
    if (shift) {
        XTestFakeKeyEvent(display_, shiftKey, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    // Released after the key, so that both the key's press and its release carry Shift.
    if (shift) {
        XTestFakeKeyEvent(display_, shiftKey, False, CurrentTime);
    }
    XSync(display_, False);
}

// Binds the symbol to the highest keycode that has no symbols and returns that code, or 0 when
// there is none. The mapping belongs to the server, so it holds for other clients until UnbindKey.
int XClient::BindSpareKey(const char* keysymName)
{
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(display_, &lowest, &highest);
    int perCode = 0;
    KeySym* mapping = XGetKeyboardMapping(display_, static_cast<KeyCode>(lowest), highest - lowest + 1, &perCode);
    if (mapping == nullptr) {
        return 0;
    }
    int spare = 0;
    for (int code = highest; code >= lowest && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) {
            // The table has perCode symbols for each code from the lowest on: with lowest 8 and 7
            // per code, code 10 has entries 14 to 20.
            empty = empty && mapping[(code - lowest) * perCode + i] == NoSymbol;
        }
        spare = empty ? code : 0;
    }
    XFree(mapping);
    if (spare != 0) {
        KeySym symbol = XStringToKeysym(keysymName);
        XChangeKeyboardMapping(display_, spare, 1, &symbol, 1);
        XSync(display_, False);
    }
    return spare;
}

void XClient::UnbindKey(int keycode)
{
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display_, keycode, 1, &none, 1);
    XSync(display_, False);
}

// Needs no lookup by name, so it reaches a key just bound even if Xlib's copy of the mapping is
// still the one from before.
void XClient::PressKeycode(int keycode)
{
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), True, CurrentTime);
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), False, CurrentTime);
    XSync(display_, False);
}

int XClient::KeycodeOf(const char* keysymName)
{
    return XKeysymToKeycode(display_, XStringToKeysym(keysymName));
}

void XClient::SendDeleteWindow(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Without an event mask the event goes to the client that made the window, whatever events it
    // has selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

// Reads the root with the windows shown on it and returns the pixel in the screen's own format,
// without bits outside the colour masks. A failed read gives 0, the same as black.
uint32_t XClient::ScreenPixel(int x, int y)
{
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & (image->red_mask | image->green_mask | image->blue_mask));
    XDestroyImage(image);
    return pixel;
}

// As a long, so that it compares directly with the atoms Longs returns.
long XClient::AtomOf(const char* name)
{
    return static_cast<long>(XInternAtom(display_, name, False));
}

// Lays a window over the area and takes it away again, so that what lies beneath is exposed.
// Covering 30 by 10 at (90, 120) exposes columns 0 to 19 and rows 20 to 29 of a window at (100,
// 100).
void XClient::Cover(int x, int y, int width, int height)
{
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing or moving the cover, which has to lie exactly where it
    // was asked for.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    Window cover = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    XDestroyWindow(display_, cover);
    XSync(display_, False);
}

} // namespace kivo::test
