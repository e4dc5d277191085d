// What the screen-reader tests need on the machine: the session bus, at-spi2-core and pyatspi.
#pragma once

#include <unistd.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace kivo::test {

inline constexpr const char* kPython = "/usr/bin/python3";

// Why the bus tools are missing, empty when they are all here.
inline std::string MissingScreenReaderTools()
{
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/libexec/at-spi-bus-launcher", kPython}) {
        if (access(tool, X_OK) != 0) {
            return std::string(tool) + " is not installed";
        }
    }
    if (RunProgram({kPython, "-c", "import pyatspi"}, {}).exitStatus != 0) {
        return "python3-pyatspi is not installed";
    }
    return std::string();
}

} // namespace kivo::test
