// The least Xlib program that shows a window: the floor the launcher's time to a mapped window is
// measured against. Given a folder, it first reads that folder's names with readdir, the least that
// any launcher of the folder must do besides.
#include <X11/Xlib.h>
#include <dirent.h>

int main(int argc, char** argv)
{
    if (argc > 1) {
        DIR* folder = opendir(argv[1]);
        if (folder == nullptr) {
            return 1;
        }
        while (readdir(folder) != nullptr) {
        }
        closedir(folder);
    }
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
