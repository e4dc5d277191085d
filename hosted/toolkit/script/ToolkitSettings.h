// The toolkit's settings, read from the environment once at Application::Initialize.
#pragma once

#include <string>

namespace kivo {

struct ToolkitSettings {
    // KIVO_EVENTS: the event script, a file path or "-" for standard input; empty for none.
    std::string events;
    // KIVO_SCREENSHOT: a PNG file written when the loop ends; empty for none.
    std::string screenshot;
    // KIVO_DUMP: a file that gets the control tree when the loop ends; empty for none.
    std::string dump;
    // DESKTOP_STARTUP_ID (X11) and XDG_ACTIVATION_TOKEN (Wayland): the startup the desktop shows
    // until this program's first window is up; empty for none.
    std::string startupId;
    std::string activationToken;
};

// Reads the settings and removes them from the environment, so that programs started from here
// neither replay the script nor write over the screenshot or the dump, nor end (or claim) the
// startup the desktop shows for this one.
ToolkitSettings TakeToolkitSettings();

} // namespace kivo
