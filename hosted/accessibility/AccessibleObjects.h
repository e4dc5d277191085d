// The program's objects on the accessibility bus (the application, its frame, one push button per
// entry) and the answers to method calls on them.
#pragma once

#include <cstdint>
#include <string>

#include "hosted/accessibility/AccessibleTree.h"
#include "hosted/accessibility/DBusLibrary.h"

namespace kivo {

inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kFramePath = "/org/a11y/atspi/accessible/frame";

// Who we are on the bus and who holds us.
struct BusIdentity {
    std::string uniqueName;
    std::string applicationName;
    // The application's parent, as the registry answered the embedding.
    std::string desktopName = "org.a11y.atspi.Registry";
    std::string desktopPath = kRootPath;
    // Given by the registry.
    int32_t applicationId = 0;
};

struct AccessibleObject {
    enum class Kind { Application, Frame, Button };
    Kind kind = Kind::Application;
    int32_t index = 0;
};

// The object `path` names among the tree's; false for any other path.
bool ParseObjectPath(const char* path, const AccessibleTree& tree, AccessibleObject& out);
std::string ButtonPath(int32_t index);

struct CallOutcome {
    // The reply to send; null when the call asks for none or memory is short.
    DBusMessage* reply = nullptr;
    // A button to click once the reply is out, -1 for none: the click may end the window.
    int32_t click = -1;
};

// Answers a method call from the bus: every call gets its reply or an error, and any other message
// is left alone.
CallOutcome AnswerCall(const DBusLibrary& dbus, AccessibleTree& tree, BusIdentity& identity, DBusMessage* call);

} // namespace kivo
