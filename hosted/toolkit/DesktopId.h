// The name a program goes by on the desktop: its desktop entry's name, the window's class and app_id.
#pragma once

#include <string>

namespace kivo {

// "kivo-" and the program file's name before its last dot, in lower case, with every byte other
// than a letter, digit, '-' or '_' as '-': LAUNCHER.EX2 is "kivo-launcher", as its desktop entry
// kivo-launcher.desktop.
std::string DesktopId(const char* programName);

} // namespace kivo
