// Calls from the accessibility bus as a hostile client may send them: any object, interface, method
// and arguments, or any bytes the library takes as a message. Every call must get exactly its one
// reply (none when it asks for none), and only a well-formed DoAction on a button may ask for a click.
// The same message, taken as the registry's reply or signal, is read without harm, and only a method
// return is taken as an answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/BusSession.h"
#include "hosted/accessibility/RegistryCalls.h"
#include "hosted/accessibility/MessageWriter.h"
#include "tests/accessibility/FakeTree.h"

namespace {

using namespace kivo;

// Turns the fuzzer's bytes into one D-Bus message, hands it to AnswerCall with a fake tree and a
// fixed identity, and traps when the outcome breaks a rule. The choices are read in order through
// one cursor, so the same bytes make the same message. Afterwards the message goes to the registry
// readers too, whatever its type.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    bool Empty() const { return at_ >= size_; }
    // Past the end it gives 0 and stays put, so a short input still makes a whole message, with
    // the first entry of each table for the choices it lacks.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word()
    {
        // The first byte is the highest: 01 02 03 04 gives 0x01020304, and an input that ends
        // after 01 02 gives 0x01020000.
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = word << 8 | Byte();
        }
        return word;
    }
    std::string Text()
    {
        // At most 31 bytes, fewer if the input ends. They are taken raw, so they may hold a NUL or
        // break UTF-8.
        size_t length = Byte() % 32;
        std::string text;
        while (length-- > 0 && !Empty()) {
            text += static_cast<char>(Byte());
        }
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Every path here has to be well formed, since libdbus treats a malformed one as the caller's
// mistake and not as input to refuse.
const char* const kPaths[] = {kRootPath, kFramePath, "/org/a11y/atspi/accessible/button0",
    "/org/a11y/atspi/accessible/button2", "/org/a11y/atspi/accessible/button3", "/org/a11y/atspi/accessible/button00",
    "/org/a11y/atspi/cache", "/org/a11y/atspi/null", "/"};
// The null entry makes a call with no interface, which D-Bus allows.
const char* const kInterfaces[] = {nullptr, "org.a11y.atspi.Accessible", "org.a11y.atspi.Application",
    "org.a11y.atspi.Component", "org.a11y.atspi.Action", "org.freedesktop.DBus.Properties", "org.a11y.atspi.Cache",
    "org.freedesktop.DBus.Introspectable", "org.example.Other"};
const char* const kMembers[] = {"Get", "GetAll", "Set", "GetChildAtIndex", "GetChildren", "GetIndexInParent",
    "GetRelationSet", "GetRole", "GetRoleName", "GetLocalizedRoleName", "GetState", "GetAttributes", "GetApplication",
    "GetInterfaces", "GetLocale", "Contains", "GetAccessibleAtPoint", "GetExtents", "GetPosition", "GetSize",
    "GetLayer", "GetMDIZOrder", "GrabFocus", "GetAlpha", "GetActions", "DoAction", "GetName", "GetLocalizedName",
    "GetDescription", "GetKeyBinding", "GetItems", "Introspect", "Nope"};

template <typename T, size_t N>
const T& Pick(const T (&table)[N], Input& in)
{
    // One byte chooses, so entries past the 256th would never be reached. With nine paths, a byte
    // of 10 gives entry 1. A new entry changes what saved inputs choose.
    return table[in.Byte() % N];
}

// Appends values of types the input chooses, until it ends or says to stop. A signature stays far
// below the bus's 255 characters, as any message the bus delivers has it.
void AppendArguments(MessageWriter& out, Input& in)
{
    // Without the test for the end, a spent input would go on adding Int32 zeros, as Byte then
    // gives kind 0.
    for (int count = 0; count < 16 && !in.Empty(); ++count) {
        uint8_t kind = in.Byte() % 12;
        if (kind == 0) {
            out.Int32(static_cast<int32_t>(in.Word()));
        } else if (kind == 1) {
            out.UInt32(in.Word());
        } else if (kind == 2) {
            out.String(in.Text());
        } else if (kind == 3) {
            out.Bool((in.Byte() & 1) != 0);
        } else if (kind == 4) {
            out.Int16(static_cast<int16_t>(in.Word()));
        } else if (kind == 5) {
            // Going through int32_t keeps the value a finite whole number, never a NaN or an
            // infinity.
            out.Double(static_cast<double>(static_cast<int32_t>(in.Word())));
        } else if (kind == 6) {
            out.Path(Pick(kPaths, in));
        } else if (kind == 7 || kind == 8) {
            // The signature given here must match the value written into the variant below: "i"
            // for Int32, "s" for String.
            MessageWriter variant = out.Open(DBUS_TYPE_VARIANT, kind == 7 ? "i" : "s");
            if (kind == 7) {
                variant.Int32(static_cast<int32_t>(in.Word()));
            } else {
                variant.String(in.Text());
            }
            out.Close(variant);
        } else if (kind == 9) {
            out.Reference(":1.1", Pick(kPaths, in));
        } else if (kind == 10) {
            MessageWriter array = out.Open(DBUS_TYPE_ARRAY, "i");
            // The count is drawn once, from 0 to 3; at 0 the array is empty but still has its
            // element type.
            for (int n = in.Byte() % 4; n > 0; --n) {
                array.Int32(static_cast<int32_t>(in.Word()));
            }
            out.Close(array);
        } else {
            // Kind 11 stops while bytes may remain, so a long input can also make a call with few
            // arguments or none.
            return;
        }
    }
}

// The message the input makes: built from its choices, or, after a 'W', its bytes as on the wire.
DBusMessage* MakeCall(const DBusLibrary& dbus, Input& in, const uint8_t* data, size_t size)
{
    // The 'W' is looked at and not taken from the cursor. A lone 'W' is too short for this branch
    // and is built from instead: 87 % 9 is 6, the cache path.
    if (size > 1 && data[0] == 'W') {
        DBusError error;
        dbus.dbus_error_init(&error);
        DBusMessage* message = dbus.dbus_message_demarshal(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), &error);
        dbus.dbus_error_free(&error);
        return message;
    }
    const char* path = Pick(kPaths, in);
    const char* interface = Pick(kInterfaces, in);
    const char* member = Pick(kMembers, in);
    bool noReply = (in.Byte() & 1) != 0;
    DBusMessage* call = dbus.dbus_message_new_method_call(nullptr, path, interface, member);
    if (call == nullptr) {
        return nullptr;
    }
    // Sending would give the call its serial, but it is never sent, and a reply needs a serial
    // other than 0 to name.
    dbus_message_set_serial(call, 7);
    dbus_message_set_no_reply(call, noReply ? TRUE : FALSE);
    MessageWriter out(dbus, call);
    AppendArguments(out, in);
    return call;
}

void Check(bool holds)
{
    // A trap, unlike assert, stays in a build with NDEBUG, and the fuzzer keeps the input that
    // caused it.
    if (!holds) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DBusLibrary* dbus = LoadDBusLibrary();
    if (dbus == nullptr) {
        return 0;
    }
    Input in(data, size);
    DBusMessage* call = MakeCall(*dbus, in, data, size);
    if (call == nullptr) {
        return 0;
    }
    test::FakeTree tree;
    BusIdentity identity;
    identity.uniqueName = ":1.7";
    identity.applicationName = "LAUNCHER.EX2";
    CallOutcome outcome = AnswerCall(*dbus, tree, identity, call);
    bool isCall = dbus->dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL;
    bool wantsReply = isCall && !dbus->dbus_message_get_no_reply(call);
    // Bytes taken from the wire may be a signal or a reply, and those must get no answer.
    Check((outcome.reply != nullptr) == wantsReply);
    if (outcome.reply != nullptr) {
        int type = dbus->dbus_message_get_type(outcome.reply);
        Check(type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR);
        Check(dbus->dbus_message_get_reply_serial(outcome.reply) == dbus_message_get_serial(call));
        // A client told of an error must not have its click carried out as well.
        if (outcome.click >= 0) {
            Check(type == DBUS_MESSAGE_TYPE_METHOD_RETURN);
        }
    }
    // Tested apart from the reply, since a call that wants none may still ask for a click.
    if (outcome.click >= 0) {
        const char* member = dbus->dbus_message_get_member(call);
        Check(member != nullptr && std::strcmp(member, "DoAction") == 0);
        Check(outcome.click < tree.ButtonCount());
    }
    // AnswerCall only reports the button's index; it must not press the button itself.
    Check(tree.clicks.empty());
    if (outcome.reply != nullptr) {
        dbus->dbus_message_unref(outcome.reply);
    }
    bool answer = dbus->dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    bool value = false;
    // Each of these lines says that taking the message implies a method return. A method return
    // that is not taken is fine.
    Check(!TakeKeyVerdict(*dbus, call, value) || answer);
    Check(!TakeKeyListeners(*dbus, call, value) || answer);
    Check(!TakeEmbedding(*dbus, call, identity) || answer);
    RegistryNews news = ReadRegistrySignal(*dbus, call);
    Check(news == RegistryNews::Nothing || dbus->dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_SIGNAL);
    // Released last, because the checks above still read the call's type, serial and member.
    dbus->dbus_message_unref(call);
    return 0;
}
