// The toolkit's settings, read from the environment once at Application::Initialize.
#include "hosted/toolkit/script/ToolkitSettings.h"

#include <cstdlib>

namespace kivo {

namespace {

std::string Take(const char* name)
{
    const char* value = std::getenv(name);
    // Copied before unsetenv, after which the pointer from getenv may no longer be valid. An unset
    // variable and an empty one both give "".
    std::string taken = value != nullptr ? value : "";
    unsetenv(name);
    return taken;
}

} // namespace

ToolkitSettings TakeToolkitSettings()
{
    // Each Take removes its variable, so a second call would find them all empty.
    ToolkitSettings settings;
    settings.events = Take("KIVO_EVENTS");
    settings.screenshot = Take("KIVO_SCREENSHOT");
    settings.dump = Take("KIVO_DUMP");
    settings.startupId = Take("DESKTOP_STARTUP_ID");
    settings.activationToken = Take("XDG_ACTIVATION_TOKEN");
    return settings;
}

} // namespace kivo
