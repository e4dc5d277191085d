// A form's window: made no larger than the screen, told to the window manager, fed from the canvas.
#include "hosted/x11/X11Window.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "hosted/x11/X11Monitors.h"
#include "hosted/x11/X11WindowIdentity.h"
#include "hosted/x11/X11WindowProperties.h"

namespace kivo {
namespace {

// X11 sizes and positions are 16-bit on the wire.
constexpr int32_t kLargestExtent = 32767;
constexpr int32_t kSmallestPosition = -32768;

// A window larger than the screen would only cost memory for what cannot be seen.
int32_t ClampExtent(int32_t value, int32_t screenExtent)
{
    return std::clamp(value, 1, std::max(1, std::min(screenExtent, kLargestExtent)));
}

// Whether `outer` holds all of `inner`.
bool Covers(Rect outer, Rect inner)
{
    Rect common = outer.Intersect(inner);
    return common.width == inner.width && common.height == inner.height;
}

Rect ScreenOf(const X11Connection& connection)
{
    return Rect{0, 0, DisplayWidth(connection.display, connection.screen), DisplayHeight(connection.display, connection.screen)};
}

} // namespace

int32_t ClampPosition(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, kSmallestPosition, kLargestExtent));
}

std::unique_ptr<X11Window> X11Window::Create(X11Connection& connection, const WindowSpec& request)
{
    Rect screen = ScreenOf(connection);
    // The toolkit's screen coordinates start at the monitor's top-left corner.
    int64_t x = int64_t{request.bounds.x} + connection.monitor.x;
    int64_t y = int64_t{request.bounds.y} + connection.monitor.y;
    Rect placement{ClampPosition(x), ClampPosition(y), ClampExtent(request.bounds.width, screen.width),
                   ClampExtent(request.bounds.height, screen.height)};

    XSetWindowAttributes attributes{};
    // No background: the toolkit paints every exposed pixel, so the server need not clear first.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    unsigned long valueMask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
    if (connection.colormap != 0) {
        attributes.colormap = connection.colormap;
        valueMask |= CWColormap;
    }
    ::Window window = XCreateWindow(connection.display, connection.root, placement.x, placement.y,
                                    static_cast<unsigned>(placement.width), static_cast<unsigned>(placement.height), 0,
                                    connection.depth, InputOutput, connection.visual, valueMask, &attributes);
    if (window == 0) {
        return nullptr;
    }
    GC gc = XCreateGC(connection.display, window, 0, nullptr);
    if (gc == nullptr) {
        XDestroyWindow(connection.display, window);
        return nullptr;
    }
    std::unique_ptr<X11Window> made(new (std::nothrow) X11Window(connection, window, gc, placement));
    if (made == nullptr) {
        XFreeGC(connection.display, gc);
        XDestroyWindow(connection.display, window);
        return nullptr;
    }
    connection.windows.push_back(made.get());
    SetWindowProperties(connection, window, request, placement);
    XMapWindow(connection.display, window);
    if (request.startupId != nullptr && request.startupId[0] != '\0') {
        EndStartup(connection, window, request.startupId);
    }
    // The server maps the window while the first frame is drawn, not after.
    XFlush(connection.display);
    return made;
}

X11Window::X11Window(X11Connection& connection, ::Window window, GC gc, Rect placement)
    : connection_(connection), window_(window), gc_(gc), placement_(placement), wanted_(placement),
      rightGap_(ClampPosition(int64_t{connection.monitor.x} + connection.monitor.width - placement.x - placement.width)),
      top_(ClampPosition(int64_t{placement.y} - connection.monitor.y)), scale_(connection.scale)
{
}

X11Window::~X11Window()
{
    std::erase(connection_.windows, this);
    XFreeGC(connection_.display, gc_);
    XDestroyWindow(connection_.display, window_);
    XFlush(connection_.display);
}

Rect X11Window::Visible() const
{
    Rect shown = placement_.Intersect(ScreenOf(connection_));
    if (shown.Empty()) {
        return Rect{};
    }
    return Rect{shown.x - placement_.x, shown.y - placement_.y, shown.width, shown.height};
}

// Sent at once: the toolkit may go on to other work (starting a program) before it waits again.
void X11Window::Present(const Canvas& canvas, Rect area)
{
    Rect source = canvas.Area();
    Rect target = area.Intersect(source).Intersect(Rect{0, 0, placement_.width, placement_.height});
    if (target.Empty() || canvas.Pixels() == nullptr) {
        return;
    }
    unsigned long first = NextRequest(connection_.display);
    if (connection_.format.Native()) {
        PresentBorrowed(canvas, target);
    } else {
        PresentConverted(canvas, target);
    }
    // An exposure the server told of before these requests is answered by them when they cover all
    // that can be seen: the frame drawn right after the map makes the map's own exposure needless.
    if (NextRequest(connection_.display) > first && Covers(target, Visible())) {
        wholeShownSerial_ = first;
    }
    XFlush(connection_.display);
}

void X11Window::PresentBorrowed(const Canvas& canvas, Rect target)
{
    Rect source = canvas.Area();
    // The canvas already holds the server's layout: the image only borrows its rows.
    char* pixels = reinterpret_cast<char*>(const_cast<uint32_t*>(canvas.Pixels()));
    XImage* image = XCreateImage(connection_.display, connection_.visual, static_cast<unsigned>(connection_.depth), ZPixmap, 0,
                                 pixels, static_cast<unsigned>(source.width), static_cast<unsigned>(source.height), 32,
                                 canvas.Stride() * 4);
    if (image == nullptr) {
        return;
    }
    XPutImage(connection_.display, window_, gc_, image, target.x - source.x, target.y - source.y, target.x, target.y,
              static_cast<unsigned>(target.width), static_cast<unsigned>(target.height));
    image->data = nullptr;
    XDestroyImage(image);
}

void X11Window::PresentConverted(const Canvas& canvas, Rect area)
{
    XImage* image = XCreateImage(connection_.display, connection_.visual, static_cast<unsigned>(connection_.depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), 32, 0);
    if (image == nullptr) {
        return;
    }
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(area.height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return;
    }
    Rect source = canvas.Area();
    for (int32_t row = 0; row < area.height; ++row) {
        const uint32_t* pixels = canvas.Pixels() + static_cast<int64_t>(area.y - source.y + row) * canvas.Stride() + (area.x - source.x);
        for (int32_t column = 0; column < area.width; ++column) {
            XPutPixel(image, column, row, connection_.format.FromArgb(pixels[column]));
        }
    }
    XPutImage(connection_.display, window_, gc_, image, 0, 0, area.x, area.y, static_cast<unsigned>(area.width),
              static_cast<unsigned>(area.height));
    XDestroyImage(image);
}

void X11Window::Configure(const XConfigureEvent& event)
{
    // Under a reparenting window manager only its synthetic notices give screen coordinates.
    if (!reparented_ || event.send_event) {
        placement_.x = event.x;
        placement_.y = event.y;
    }
    placement_.width = event.width;
    placement_.height = event.height;
    // The synthetic notice tells that the manager has placed its frame; after a resize twm sends none,
    // and the window's own notice of its new size comes once the frame has its new place.
    bool resized = resizeAsked_ && !event.send_event && event.width == wanted_.width && event.height == wanted_.height;
    if (resized) {
        resizeAsked_ = false;
    }
    if (reparented_ && (event.send_event || resized) && !framePlaced_) {
        PlaceFrame();
    }
    if (ownMoving_ && ownAsked_ && (!reparented_ || event.send_event)) {
        LearnOwnShift(event);
    }
    // Each step of a move the manager makes for the user is where the user leaves the window so far.
    if (managerMoving_ && (!reparented_ || event.send_event)) {
        Rect frame{event.x - frameLeft_, event.y - frameTop_, frameWidth_, frameHeight_};
        if (frameKnown_ || LearnFrame(frame)) {
            KeepUserPlace(frame);
        }
    }
}

void X11Window::PlaceFrame()
{
    // Once only, on the manager's first word: a place the user gives the window later stays.
    framePlaced_ = true;
    Rect frame;
    if (!OuterBox(frame)) {
        return;
    }
    ::Display* display = connection_.display;
    int64_t dx = int64_t{frame.x} + frame.width - (int64_t{wanted_.x} + wanted_.width);
    int64_t dy = int64_t{frame.y} - wanted_.y;
    if (dx == 0 && dy == 0) {
        return;
    }
    // A manager may have put the window anywhere at first; a move asked for later it carries out by
    // its own rule (twm puts its frame, not the window, at the place), so that place is the one to mend.
    int clientX = wanted_.x;
    int clientY = wanted_.y;
    ::Window child = 0;
    if (!moveAsked_ && XTranslateCoordinates(display, window_, connection_.root, 0, 0, &clientX, &clientY, &child) == 0) {
        return;
    }
    XMoveWindow(display, window_, ClampPosition(clientX - dx), ClampPosition(clientY - dy));
    XFlush(display);
}

void X11Window::WantPlaceOnMonitor()
{
    const Rect& monitor = connection_.monitor;
    wanted_.x = ClampPosition(int64_t{monitor.x} + monitor.width - rightGap_ - wanted_.width);
    wanted_.y = ClampPosition(int64_t{monitor.y} + top_);
    if (userPlaced_) {
        int32_t width = frameKnown_ ? frameWidth_ : wanted_.width;
        int32_t height = frameKnown_ ? frameHeight_ : wanted_.height;
        Rect frame{ClampPosition(int64_t{wanted_.x} + wanted_.width - width), wanted_.y, width, height};
        Rect kept = KeepOnAMonitor(frame, connection_.monitors, monitor);
        wanted_.x = ClampPosition(int64_t{kept.x} + kept.width - wanted_.width);
        wanted_.y = kept.y;
    }
    // The manager's word on this move brings the frame's correction again, where it needs one.
    managerMoving_ = false;
    framePlaced_ = false;
    moveAsked_ = true;
}

void X11Window::FollowMonitor()
{
    WantPlaceOnMonitor();
    XMoveWindow(connection_.display, window_, wanted_.x, wanted_.y);
    XFlush(connection_.display);
}

void X11Window::Resize(int32_t width, int32_t height)
{
    Rect screen = ScreenOf(connection_);
    width = ClampExtent(width, screen.width);
    height = ClampExtent(height, screen.height);
    // The program's own distance from the corner was asked for at the old scale; the user's is where
    // the user put the window, which stays.
    if (!userPlaced_ && scale_ > 0 && scale_ != connection_.scale) {
        rightGap_ = ClampPosition(int64_t{rightGap_} * connection_.scale / scale_);
        top_ = ClampPosition(int64_t{top_} * connection_.scale / scale_);
    }
    scale_ = connection_.scale;
    // The frame tells where the window will stand in it, which the canvas is cut to.
    Rect frame;
    if (reparented_ && !frameKnown_) {
        LearnFrame(frame);
    }
    if (frameKnown_) {
        frameWidth_ += width - wanted_.width;
        frameHeight_ += height - wanted_.height;
    }
    wanted_.width = width;
    wanted_.height = height;
    resizeAsked_ = true;
    WantPlaceOnMonitor();
    // A manager holds the window to the one size its hints allow.
    SetPlacementHints(connection_, window_, wanted_);
    XMoveResizeWindow(connection_.display, window_, wanted_.x, wanted_.y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Where the window stands once the frame's top-right corner is where wanted_'s is.
    int32_t rightBorder = frameKnown_ ? frameWidth_ - frameLeft_ - width : 0;
    placement_ = Rect{ClampPosition(int64_t{wanted_.x} + wanted_.width - rightBorder - width),
                      ClampPosition(int64_t{wanted_.y} + (frameKnown_ ? frameTop_ : 0)), width, height};
    XFlush(connection_.display);
}

void FollowMonitors(X11Connection& connection)
{
    connection.monitorsChanged = false;
    ReadMonitorsAgain(connection);
    for (X11Window* window : connection.windows) {
        window->FollowMonitor();
    }
}

void X11Window::Reparent(const XReparentEvent& event)
{
    reparented_ = event.parent != connection_.root;
}

bool X11Window::AddExposure(const XExposeEvent& event, Rect& area)
{
    // The events of one series share their serial, so a series is dropped whole.
    if (event.serial < wholeShownSerial_) {
        return false;
    }
    Rect part{event.x, event.y, event.width, event.height};
    if (exposed_.Empty()) {
        exposed_ = part;
    } else {
        int32_t left = std::min(exposed_.x, part.x);
        int32_t top = std::min(exposed_.y, part.y);
        int32_t right = std::max(exposed_.x + exposed_.width, part.x + part.width);
        int32_t bottom = std::max(exposed_.y + exposed_.height, part.y + part.height);
        exposed_ = Rect{left, top, right - left, bottom - top};
    }
    if (event.count > 0) {
        return false;
    }
    // Not cut to Visible(): under a window manager the exposure of a move comes before the notice of
    // where the frame went, and the server knows best what can be seen. The toolkit keeps to its canvas.
    area = exposed_;
    exposed_ = Rect{};
    return !area.Empty();
}

} // namespace kivo
