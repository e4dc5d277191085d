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
};

// Reads the settings and removes them from the environment, so that programs started from here
// neither replay the script nor write over the screenshot or the dump.
ToolkitSettings TakeToolkitSettings();

} // namespace kivo
