// A private headless mutter with a pointer driven through its remote desktop D-Bus interface.
#include "tests/wayland/MutterPointer.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include "tests/support/Clock.h"
#include "tests/wayland/SwayCompositor.h"

namespace kivo::test {
namespace {

// Starts mutter on a session bus of its own and moves and presses a pointer by calling its remote
// desktop service. Start has to succeed first: it launches both programs, connects to the bus, and
// keeps in session_ the object path that Move and Button then address. All method calls go through
// Call, which takes a function that appends the arguments and leaves the reason for a failed call
// in error_.
constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
// BTN_LEFT of the Linux input codes.
constexpr int kLeftButton = 0x110;

// A session bus of the compositor's own that the test, run as root, may talk to as well.
std::string BusConfig(const std::string& address)
{
    // Access is opened to every user because a session bus otherwise admits only the user it runs
    // as. The own rule lets mutter claim its service names.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>" + address + "</listen><auth>EXTERNAL</auth>\n"
           "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

struct Motion {
    double dx;
    double dy;
};

// The order and types appended here form the call's signature, two doubles with dx first.
void AppendMotion(void* iterator, const void* arguments)
{
    auto* motion = static_cast<const Motion*>(arguments);
    dbus_message_iter_append_basic(static_cast<DBusMessageIter*>(iterator), DBUS_TYPE_DOUBLE, &motion->dx);
    dbus_message_iter_append_basic(static_cast<DBusMessageIter*>(iterator), DBUS_TYPE_DOUBLE, &motion->dy);
}

void AppendButton(void* iterator, const void* arguments)
{
    // libdbus reads 32 bits through the pointer for both types, so the one-byte bool is widened
    // into a dbus_bool_t first.
    dbus_int32_t button = kLeftButton;
    dbus_bool_t pressed = *static_cast<const bool*>(arguments) ? TRUE : FALSE;
    dbus_message_iter_append_basic(static_cast<DBusMessageIter*>(iterator), DBUS_TYPE_INT32, &button);
    dbus_message_iter_append_basic(static_cast<DBusMessageIter*>(iterator), DBUS_TYPE_BOOLEAN, &pressed);
}

void AppendNothing(void*, const void*) {}

} // namespace

std::string MutterPointer::Missing()
{
    return UserCompositor::Missing({"mutter", "dbus-run-session"});
}

MutterPointer::~MutterPointer()
{
    // A private connection has to be closed by its owner before the last reference is dropped.
    // This runs before the members are destroyed, so mutter_ is still there.
    if (bus_ != nullptr) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

bool MutterPointer::Start()
{
    if (!mutter_.Prepare()) {
        error_ = mutter_.Error();
        return false;
    }
    std::string address = "unix:path=" + mutter_.RuntimeDir() + "/bus";
    std::string config = mutter_.WriteFile("bus.conf", BusConfig(address));
    // The steps run in this order and stop at the first that fails. The display name given to
    // mutter is the socket name waited for.
    if (config.empty() ||
        !mutter_.Launch({FindProgram("dbus-run-session"), "--config-file=" + config, "--", FindProgram("mutter"), "--headless",
                         "--wayland", "--no-x11", "--wayland-display=kivo", "--virtual-monitor", "1280x1024"},
                        {}) ||
        !mutter_.WaitForSocket("kivo", 20000)) {
        error_ = mutter_.Error();
        return false;
    }
    DBusError failure;
    dbus_error_init(&failure);
    bus_ = dbus_connection_open_private(address.c_str(), &failure);
    // A connection opened by address has not introduced itself to the bus, and the bus takes no
    // other calls until it is registered. If registering fails, bus_ stays set and the destructor
    // closes it.
    if (bus_ == nullptr || !dbus_bus_register(bus_, &failure)) {
        error_ = std::string("no session bus: ") + (failure.message != nullptr ? failure.message : "");
        dbus_error_free(&failure);
        return false;
    }
    // The remote desktop service may come up a little after the Wayland socket.
    long long deadline = NowMs() + 10000;
    // The deadline is looked at only after a failed try, and one try can itself block for 5
    // seconds, so the wait can pass 10 seconds. On giving up, error_ holds what Call last left
    // there.
    while (!Call("/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession", AppendNothing, nullptr, &session_)) {
        if (NowMs() > deadline) {
            return false;
        }
        usleep(50000);
    }
    // Tries that failed while the service was coming up left their message behind.
    error_.clear();
    return Call(session_, kSessionInterface, "Start", AppendNothing, nullptr);
}

bool MutterPointer::Move(double dx, double dy)
{
    Motion motion{dx, dy};
    return Call(session_, kSessionInterface, "NotifyPointerMotionRelative", AppendMotion, &motion);
}

// One call is one change of state, so a click takes a call with true and then one with false.
bool MutterPointer::Button(bool pressed)
{
    return Call(session_, kSessionInterface, "NotifyPointerButton", AppendButton, &pressed);
}

bool MutterPointer::Call(const std::string& path, const char* interface, const char* method, void (*append)(void*, const void*),
                         const void* arguments, std::string* returned)
{
    DBusMessage* message = dbus_message_new_method_call(kService, path.c_str(), interface, method);
    if (message == nullptr) {
        error_ = "out of memory";
        return false;
    }
    DBusMessageIter iterator;
    dbus_message_iter_init_append(message, &iterator);
    append(&iterator, arguments);
    DBusError failure;
    dbus_error_init(&failure);
    // Blocks for up to 5 seconds. An error reply comes back as null too, with its text in failure.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus_, message, 5000, &failure);
    dbus_message_unref(message);
    if (reply == nullptr) {
        error_ = std::string(method) + ": " + (failure.message != nullptr ? failure.message : "no reply");
        dbus_error_free(&failure);
        return false;
    }
    const char* objectPath = nullptr;
    // The path points into the reply's own memory, so it is copied before the reply is released.
    if (returned != nullptr && dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &objectPath, DBUS_TYPE_INVALID)) {
        *returned = objectPath;
    }
    dbus_message_unref(reply);
    // A caller that asked for a path gets false if none came, even though the call was answered.
    return returned == nullptr || !returned->empty();
}

} // namespace kivo::test
