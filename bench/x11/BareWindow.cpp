// The least Xlib program that shows a window: the floor the launcher's time to a mapped window is
// measured against.
#include <X11/Xlib.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 132, 224, 0, 0, 0);
    XMapWindow(display, window);
    XFlush(display);
    // Stays until it is killed, as the launcher does.
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
