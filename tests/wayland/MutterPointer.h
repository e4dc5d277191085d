// A private headless mutter (Wayland only) for one test, with a pointer driven through its remote
// desktop D-Bus interface, as a screen-sharing client would.
#pragma once

#include <string>
#include <vector>

#include "tests/wayland/UserCompositor.h"

struct DBusConnection;

namespace kivo::test {

class MutterPointer {
public:
    MutterPointer() = default;
    ~MutterPointer();
    MutterPointer(const MutterPointer&) = delete;
    MutterPointer& operator=(const MutterPointer&) = delete;

    // Why it cannot run here, or "".
    static std::string Missing();
    // Starts mutter with one 1280x1024 monitor and its own session bus, and a remote desktop session
    // on it; false with the reason in Error().
    bool Start();

    // The pointer moved by (dx, dy) from where it is; the left button pressed or released.
    bool Move(double dx, double dy);
    bool Button(bool pressed);

    std::vector<std::string> Environment() const { return mutter_.Environment(); }
    const std::string& Error() const { return error_; }

private:
    // Calls a method of the remote desktop with the arguments `append` adds; the object path it
    // returns goes to `returned` when asked for.
    bool Call(const std::string& path, const char* interface, const char* method, void (*append)(void*, const void*),
              const void* arguments, std::string* returned = nullptr);

    UserCompositor mutter_;
    DBusConnection* bus_ = nullptr;
    std::string session_;
    std::string error_;
};

} // namespace kivo::test
