// The screenshot and the dump: those a script asks for, and those the settings ask for at the loop's end.
#pragma once

#include "hosted/display/Display.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/script/ToolkitSettings.h"

namespace kivo {

// Writes what the display's screen shows as PNG, whole or not at all (WholeFile.h).
bool SaveScreenshot(Display& display, const char* path);

// Draws the window once more, then writes the screenshot and the dump the settings ask for; what
// cannot be written is said on standard error, and false returned.
bool WriteEndOfRunFiles(FormWindow& window, Display& display, const ToolkitSettings& settings);

} // namespace kivo
