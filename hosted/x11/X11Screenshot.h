// What the X screen shows, as a PNG file.
#pragma once

#include "hosted/x11/X11Connection.h"

namespace kivo {

// Reads the root window's pixels and writes them as PNG; false when either step fails.
bool WriteScreenshot(const X11Connection& connection, const char* path);

} // namespace kivo
