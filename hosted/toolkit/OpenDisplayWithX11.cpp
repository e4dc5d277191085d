// Picks the display when the X11 one is built: Wayland when it is asked for or named, X11 when DISPLAY
// names a server, headless otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/Display.h"
#include "hosted/wayland/WaylandDisplay.h"
#include "hosted/x11/X11Display.h"

namespace kivo {

std::unique_ptr<Display> OpenDisplay()
{
    const char* wanted = std::getenv("KIVO_DISPLAY");
    bool headless = wanted != nullptr && std::strcmp(wanted, "headless") == 0;
    bool x11Only = wanted != nullptr && std::strcmp(wanted, "x11") == 0;
    bool waylandOnly = wanted != nullptr && std::strcmp(wanted, "wayland") == 0;
    const char* compositor = std::getenv("WAYLAND_DISPLAY");
    const char* server = std::getenv("DISPLAY");
    bool named = server != nullptr && server[0] != '\0';
    if (headless) {
        return OpenHeadlessDisplay();
    }
    if (waylandOnly || (!x11Only && compositor != nullptr && compositor[0] != '\0')) {
        // Without layers the compositor cannot place the window; XWayland's X server can.
        WaylandOutcome outcome = WaylandOutcome::Unreachable;
        std::unique_ptr<Display> display = OpenWaylandDisplay(!named, outcome);
        if (display != nullptr) {
            return display;
        }
        if (outcome == WaylandOutcome::NotBuilt && waylandOnly) {
            fprintf(stderr, "kivo: KIVO_DISPLAY=wayland but this build has no Wayland display\n");
            return nullptr;
        }
        if (outcome == WaylandOutcome::Unreachable) {
            if (waylandOnly) {
                fprintf(stderr, "kivo: cannot reach the Wayland compositor\n");
                return nullptr;
            }
            fprintf(stderr, "kivo: cannot reach the Wayland compositor \"%s\"\n", compositor);
        }
    }
    if (x11Only && !named) {
        fprintf(stderr, "kivo: KIVO_DISPLAY=x11 but DISPLAY names no X server\n");
        return nullptr;
    }
    if (named) {
        std::unique_ptr<Display> display = OpenX11Display(server);
        if (display != nullptr) {
            return display;
        }
        if (x11Only) {
            fprintf(stderr, "kivo: cannot reach the X server \"%s\"\n", server);
            return nullptr;
        }
        fprintf(stderr, "kivo: cannot reach the X server \"%s\"; showing nothing (headless)\n", server);
    }
    return OpenHeadlessDisplay();
}

} // namespace kivo
