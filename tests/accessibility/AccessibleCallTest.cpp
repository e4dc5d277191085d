// What the program's objects answer on the accessibility bus, checked on messages built here without
// a bus: every call gets its reply or an error, and only a good DoAction asks for a click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/MessageReader.h"
#include "hosted/accessibility/MessageWriter.h"
#include "tests/accessibility/FakeTree.h"

namespace kivo {
namespace {

// Builds D-Bus method calls in memory, hands them to AnswerCall with a fake tree and an identity,
// and reads the replies back through MessageReader. Ask makes the whole trip for a test, while
// Number, Box, Text and ReferencePaths each decode one shape of reply. Calls and replies stay
// referenced in messages_ until TearDown, so a test may read an outcome at any point. The test
// framework makes a new fixture for each test, so a change to tree_ or identity_ does not reach
// the next one.
class AccessibleCallTest : public testing::Test {
protected:
    void SetUp() override
    {
        dbus_ = LoadDBusLibrary();
        if (dbus_ == nullptr) {
            // A skip here leaves out the test body, but TearDown still runs; messages_ is empty
            // then, so its loop does not touch the null dbus_.
            GTEST_SKIP() << "libdbus-1.so.3 is not installed";
        }
        // ReferencePaths expects this same name in each reference it reads, so the two must change
        // together.
        identity_.uniqueName = ":1.7";
        identity_.applicationName = "LAUNCHER.EX2";
    }

    void TearDown() override
    {
        for (DBusMessage* message : messages_) {
            dbus_->dbus_message_unref(message);
        }
    }

    // Takes over the caller's reference, which TearDown drops. Null passes through unrecorded,
    // because a call that wants no reply has none to keep.
    DBusMessage* Keep(DBusMessage* message)
    {
        if (message != nullptr) {
            messages_.push_back(message);
        }
        return message;
    }

    // A call as the bus hands it over: numbered.
    DBusMessage* NewCall(const char* path, const char* interface, const char* method)
    {
        // The destination stays null, since the message goes straight to AnswerCall and is not
        // routed by a bus.
        DBusMessage* call = Keep(dbus_->dbus_message_new_method_call(nullptr, path, interface, method));
        // Zero is not a valid D-Bus serial, so the counter is raised before use and the first call
        // gets 1. A reply refers to the serial of the call it answers.
        dbus_message_set_serial(call, ++serial_);
        return call;
    }

    // A call whose arguments `write` appends; `interface` may be null.
    template <typename Write>
    CallOutcome Ask(const char* path, const char* interface, const char* method, Write write)
    {
        DBusMessage* call = NewCall(path, interface, method);
        MessageWriter out(*dbus_, call);
        write(out);
        EXPECT_TRUE(out.Ok());
        CallOutcome outcome = AnswerCall(*dbus_, tree_, identity_, call);
        // The outcome holds a bare pointer; keeping the message here is what lets copies of the
        // outcome, and readers made from it, be used later in the test.
        Keep(outcome.reply);
        return outcome;
    }
    CallOutcome Ask(const char* path, const char* interface, const char* method)
    {
        return Ask(path, interface, method, [](MessageWriter&) {});
    }

    // A missing reply is not counted as an error, so a test that expects silence has to look for
    // the null itself.
    bool IsError(const CallOutcome& outcome) const
    {
        return outcome.reply != nullptr && dbus_->dbus_message_get_type(outcome.reply) == DBUS_MESSAGE_TYPE_ERROR;
    }

    uint32_t Number(const CallOutcome& outcome)
    {
        MessageReader in(*dbus_, outcome.reply);
        uint32_t value = 0;
        EXPECT_TRUE(in.UInt32(value));
        return value;
    }

    // Reads one struct of 32-bit numbers of whatever length: the loop ends when no further Int32
    // can be read. GetExtents thus gives four values and GetPosition two.
    std::vector<int32_t> Box(const CallOutcome& outcome)
    {
        MessageReader in(*dbus_, outcome.reply);
        MessageReader fields(*dbus_);
        std::vector<int32_t> values;
        int32_t value = 0;
        EXPECT_TRUE(in.Enter(DBUS_TYPE_STRUCT, fields));
        while (fields.Int32(value)) {
            values.push_back(value);
        }
        return values;
    }

    std::string Text(const CallOutcome& outcome)
    {
        MessageReader in(*dbus_, outcome.reply);
        MessageReader variant(*dbus_);
        std::string text;
        // A property's value comes wrapped in a variant, which has to be entered first; the &&
        // keeps String from running on a reader that was never placed.
        EXPECT_TRUE(in.Enter(DBUS_TYPE_VARIANT, variant) && variant.String(text));
        return text;
    }

    std::vector<std::string> ReferencePaths(const CallOutcome& outcome)
    {
        MessageReader in(*dbus_, outcome.reply);
        MessageReader list(*dbus_);
        MessageReader pair(*dbus_);
        std::vector<std::string> paths;
        EXPECT_TRUE(in.Enter(DBUS_TYPE_ARRAY, list));
        // Each reference is a struct of bus name and object path. The order of the list is kept,
        // so callers can check the order of the children too.
        while (list.Enter(DBUS_TYPE_STRUCT, pair)) {
            std::string name;
            std::string path;
            EXPECT_TRUE(pair.String(name) && pair.String(path));
            EXPECT_EQ(name, ":1.7");
            paths.push_back(path);
        }
        return paths;
    }

    const DBusLibrary* dbus_ = nullptr;
    test::FakeTree tree_;
    BusIdentity identity_;
    std::vector<DBusMessage*> messages_;
    dbus_uint32_t serial_ = 0;
};

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kButton1 = "/org/a11y/atspi/accessible/button1";

TEST_F(AccessibleCallTest, TheTreeIsApplicationFrameAndButtonsInOrder)
{
    struct Case {
        const char* path;
        uint32_t role;
    };
    // The role numbers belong to the AT-SPI protocol, where clients know them by value; they are
    // not the launcher's to renumber.
    for (Case c : {Case{kRootPath, 75}, Case{kFramePath, 23}, Case{kButton1, 43}}) {
        EXPECT_EQ(Number(Ask(c.path, kAccessible, "GetRole")), c.role) << c.path;
    }
    EXPECT_EQ(ReferencePaths(Ask(kRootPath, kAccessible, "GetChildren")), std::vector<std::string>{kFramePath});
    EXPECT_EQ(ReferencePaths(Ask(kFramePath, kAccessible, "GetChildren")),
        (std::vector<std::string>{"/org/a11y/atspi/accessible/button0", kButton1, "/org/a11y/atspi/accessible/button2"}));
    // Name is a property and not a method, so it is asked for through the Properties interface,
    // with the owning interface first and the property second.
    auto name = [this](const char* path) {
        return Text(Ask(path, DBUS_INTERFACE_PROPERTIES, "Get", [](MessageWriter& out) {
            out.String(kAccessible);
            out.String("Name");
        }));
    };
    EXPECT_EQ(name(kRootPath), "LAUNCHER.EX2");
    EXPECT_EQ(name(kFramePath), "Kivo Launcher");
    EXPECT_EQ(name(kButton1), "HELLO.EX2");
}

TEST_F(AccessibleCallTest, PathsNameOnlyButtonsThatExist)
{
    // The fake tree has buttons 0 to 2, so button3 is one past the end. The path with 01 would be
    // a second spelling of button1. 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and
    // name a button that exists.
    for (const char* path : {"/org/a11y/atspi/accessible/button3", "/org/a11y/atspi/accessible/button01",
             "/org/a11y/atspi/accessible/button", "/org/a11y/atspi/accessible/button99999999999",
             "/org/a11y/atspi/accessible/button4294967297", "/org/a11y/atspi/accessible", "/"}) {
        CallOutcome outcome = Ask(path, kAccessible, "GetRole");
        // Stops the test here on a failure, because the next line reads the error name from the
        // reply, which must then exist.
        ASSERT_TRUE(IsError(outcome)) << path;
        EXPECT_STREQ(dbus_message_get_error_name(outcome.reply), DBUS_ERROR_UNKNOWN_OBJECT) << path;
    }
}

TEST_F(AccessibleCallTest, ExtentsOnTheScreenAndInTheWindow)
{
    auto extents = [this](const char* path, uint32_t coordinates) {
        return Box(Ask(path, "org.a11y.atspi.Component", "GetExtents", [coordinates](MessageWriter& out) {
            out.UInt32(coordinates);
        }));
    };
    // Kind 0 counts from the screen, kind 1 from the window. The frame stands at x 892 and the
    // button 2 to the right of its edge, so the button is at 892 + 2 = 894 on the screen and at 2
    // in the window.
    EXPECT_EQ(extents(kFramePath, 0), (std::vector<int32_t>{892, 0, 132, 84}));
    EXPECT_EQ(extents(kButton1, 0), (std::vector<int32_t>{894, 42, 128, 20}));
    EXPECT_EQ(extents(kButton1, 1), (std::vector<int32_t>{2, 42, 128, 20}));
    EXPECT_EQ(extents(kFramePath, 1), (std::vector<int32_t>{0, 0, 132, 84}));
    // The application has no place.
    EXPECT_TRUE(IsError(Ask(kRootPath, "org.a11y.atspi.Component", "GetExtents", [](MessageWriter& out) {
        out.UInt32(0);
    })));
}

// Screen, window and parent coordinates (a button's parent is the window, the frame's stands on the
// screen); a kind of coordinates that does not exist is refused, not taken for the window's.
TEST_F(AccessibleCallTest, CoordinatesOfEveryKindAndNoOther)
{
    struct Case {
        const char* path;
        uint32_t coordinates;
        std::vector<int32_t> position;
    };
    // An empty position marks a kind of coordinates that must be refused with an error.
    const Case cases[] = {
        {kFramePath, 2, {892, 0}},
        {kButton1, 2, {2, 42}},
        {kButton1, 3, {}},
        {kFramePath, 7, {}},
    };
    for (const Case& c : cases) {
        CallOutcome outcome = Ask(c.path, "org.a11y.atspi.Component", "GetPosition", [&c](MessageWriter& out) {
            out.UInt32(c.coordinates);
        });
        if (c.position.empty()) {
            EXPECT_TRUE(IsError(outcome)) << c.path << " " << c.coordinates;
        } else {
            EXPECT_EQ(Box(outcome), c.position) << c.path << " " << c.coordinates;
        }
    }
    auto containsIn = [this](uint32_t coordinates) {
        CallOutcome outcome = Ask(kButton1, "org.a11y.atspi.Component", "Contains", [coordinates](MessageWriter& out) {
            out.Int32(3);
            out.Int32(43);
            out.UInt32(coordinates);
        });
        MessageReader in(*dbus_, outcome.reply);
        bool inside = false;
        // A reply without a readable boolean counts as "outside", so only a true answer gives
        // "inside".
        return IsError(outcome) ? std::string("error") : in.Bool(inside) && inside ? "inside" : "outside";
    };
    // The button covers x 2 to 129 and y 42 to 61 in the window, so (3, 43) lies just inside it.
    // Taken as a screen point, x 3 is far left of 894 and the same numbers fall outside.
    EXPECT_EQ(containsIn(1), "inside");
    EXPECT_EQ(containsIn(0), "outside");
    EXPECT_EQ(containsIn(9), "error");
}

// What GTK's objects say beside the tree: the action's description, the locale, who made them, what
// kind of window the frame is, and a description of every object for the browsers.
TEST_F(AccessibleCallTest, DescriptionsLocaleAttributesAndIntrospection)
{
    // The outcome is a temporary, but the fixture holds its reply, so the reader may go on using
    // the message after this statement.
    MessageReader actions(*dbus_, Ask(kButton1, "org.a11y.atspi.Action", "GetDescription", [](MessageWriter& out) {
        out.Int32(0);
    }).reply);
    std::string description;
    EXPECT_TRUE(actions.String(description));
    EXPECT_EQ(description, "Starts the program");

    // The test sets the locale itself so that the expected text does not depend on the machine.
    // LC_ALL ranks above LC_MESSAGES in the usual order, so both variables have to be settled.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    auto locale = [this](uint32_t category) {
        CallOutcome outcome = Ask(kRootPath, "org.a11y.atspi.Application", "GetLocale", [category](MessageWriter& out) {
            out.UInt32(category);
        });
        MessageReader in(*dbus_, outcome.reply);
        std::string text;
        return IsError(outcome) ? std::string("error") : in.String(text) ? text : "?";
    };
    EXPECT_EQ(locale(0), "fr_FR.UTF-8");
    EXPECT_EQ(locale(99), "error");
    // The environment belongs to the whole process, so the setting would otherwise reach tests
    // that run later.
    unsetenv("LC_MESSAGES");

    auto attributes = [this](const char* path) {
        MessageReader in(*dbus_, Ask(path, kAccessible, "GetAttributes").reply);
        MessageReader list(*dbus_);
        MessageReader entry(*dbus_);
        std::vector<std::string> pairs;
        EXPECT_TRUE(in.Enter(DBUS_TYPE_ARRAY, list));
        // Attributes travel as a dictionary of strings. They are joined as name:value in the order
        // sent, so the checks below also fix that order.
        while (list.Enter(DBUS_TYPE_DICT_ENTRY, entry)) {
            std::string name;
            std::string value;
            EXPECT_TRUE(entry.String(name) && entry.String(value));
            pairs.push_back(name + ":" + value);
        }
        return pairs;
    };
    EXPECT_EQ(attributes(kFramePath), (std::vector<std::string>{"toolkit:Kivo", "window-type:normal"}));
    EXPECT_EQ(attributes(kButton1), std::vector<std::string>{"toolkit:Kivo"});

    for (const char* path : {kRootPath, kFramePath, kButton1}) {
        MessageReader in(*dbus_, Ask(path, "org.freedesktop.DBus.Introspectable", "Introspect").reply);
        std::string xml;
        ASSERT_TRUE(in.String(xml)) << path;
        EXPECT_NE(xml.find("<interface name=\"org.a11y.atspi.Accessible\">"), std::string::npos) << path;
        // This compares addresses and not text, which works because the loop runs over the very
        // constants it is compared with.
        bool button = path == kButton1;
        EXPECT_EQ(xml.find("<interface name=\"org.a11y.atspi.Action\">") != std::string::npos, button) << path;
        EXPECT_EQ(xml.find("<interface name=\"org.a11y.atspi.Application\">") != std::string::npos, path == kRootPath)
            << path;
    }
}

TEST_F(AccessibleCallTest, StatesFollowTheFocusAndTheScreen)
{
    auto states = [this](const char* path) {
        MessageReader in(*dbus_, Ask(path, kAccessible, "GetState").reply);
        MessageReader words(*dbus_);
        uint32_t low = 0;
        uint32_t high = 0;
        EXPECT_TRUE(in.Enter(DBUS_TYPE_ARRAY, words) && words.UInt32(low) && words.UInt32(high));
        // The state set arrives as two 32-bit words, the low one first. The cast must come before
        // the shift, as shifting a 32-bit value by 32 is undefined.
        return static_cast<uint64_t>(high) << 32 | low;
    };
    // A state is the bit with its AT-SPI number: focusable is number 11, so it sits in the low
    // word as 1 << 11.
    constexpr uint64_t focusable = 1ull << 11, focused = 1ull << 12, showing = 1ull << 25, visible = 1ull << 30;
    tree_.buttons[1].focused = true;
    tree_.buttons[2].showing = false;
    // Button 0 is left as the tree made it and serves as the baseline. The mask drops the other
    // states, so the test does not depend on them.
    EXPECT_EQ(states("/org/a11y/atspi/accessible/button0") & (focusable | focused | showing | visible),
        focusable | showing | visible);
    EXPECT_EQ(states(kButton1) & (focused | showing), focused | showing);
    EXPECT_EQ(states("/org/a11y/atspi/accessible/button2") & (focused | showing), 0u);
    // Without the keyboard the window is not active, and its focus no one's.
    constexpr uint64_t active = 1ull << 1;
    EXPECT_EQ(states(kFramePath) & active, active);
    // buttons[1].focused stays true, so the focused bit can vanish below only because the window
    // is no longer active.
    tree_.active = false;
    EXPECT_EQ(states(kFramePath) & active, 0u);
    EXPECT_EQ(states(kButton1) & focused, 0u);
}

TEST_F(AccessibleCallTest, OnlyAGoodClickAsksForAClick)
{
    struct Case {
        const char* name;
        const char* interface;
        bool asIndex;
        int32_t index;
        bool noReply;
        // The index of the button to be clicked, or -1 for no click; the calls go to button1, so a
        // good one gives 1.
        int32_t click;
        bool error;
    };
    // D-Bus lets a call leave out its interface, so that case must work. An index other than 0 is
    // a well-formed call and gets an ordinary reply without a click, whereas a wrong argument type
    // or an interface without DoAction gets an error.
    const Case cases[] = {
        {"action 0", "org.a11y.atspi.Action", true, 0, false, 1, false},
        {"no interface named", nullptr, true, 0, false, 1, false},
        {"no reply wanted", "org.a11y.atspi.Action", true, 0, true, 1, false},
        {"action 1", "org.a11y.atspi.Action", true, 1, false, -1, false},
        {"action -1", "org.a11y.atspi.Action", true, -1, false, -1, false},
        {"a string instead", "org.a11y.atspi.Action", false, 0, false, -1, true},
        {"the frame's", "org.a11y.atspi.Component", true, 0, false, -1, true},
    };
    for (const Case& c : cases) {
        // The call is built by hand because Ask answers at once and leaves no place to set the
        // no-reply flag.
        DBusMessage* call = NewCall(kButton1, c.interface, "DoAction");
        MessageWriter out(*dbus_, call);
        if (c.asIndex) {
            out.Int32(c.index);
        } else {
            out.String("0");
        }
        dbus_message_set_no_reply(call, c.noReply ? TRUE : FALSE);
        CallOutcome outcome = AnswerCall(*dbus_, tree_, identity_, call);
        Keep(outcome.reply);
        EXPECT_EQ(outcome.click, c.click) << c.name;
        // The reply must be absent exactly when none was wanted; the click is still reported in
        // that case.
        EXPECT_EQ(outcome.reply == nullptr, c.noReply) << c.name;
        EXPECT_EQ(IsError(outcome), c.error) << c.name;
    }
    EXPECT_TRUE(tree_.clicks.empty()) << "the bridge clicks after the reply, not the answer";
}

TEST_F(AccessibleCallTest, TheRegistryNumbersTheApplication)
{
    Ask(kRootPath, DBUS_INTERFACE_PROPERTIES, "Set", [](MessageWriter& out) {
        out.String("org.a11y.atspi.Application");
        out.String("Id");
        // The value goes into a variant through a nested writer, which must be closed into the
        // outer one before the message is used.
        MessageWriter value = out.Open(DBUS_TYPE_VARIANT, "i");
        value.Int32(42);
        out.Close(value);
    });
    // AnswerCall stores the number in the fixture's own identity, so the effect is read there and
    // not from the reply.
    EXPECT_EQ(identity_.applicationId, 42);
    // Nothing else is writable.
    EXPECT_TRUE(IsError(Ask(kButton1, DBUS_INTERFACE_PROPERTIES, "Set", [](MessageWriter& out) {
        out.String(kAccessible);
        out.String("Name");
        MessageWriter value = out.Open(DBUS_TYPE_VARIANT, "s");
        value.String("x");
        out.Close(value);
    })));
}

TEST_F(AccessibleCallTest, NamesGoOutAsValidText)
{
    struct Case {
        std::string name;
        std::string sent;
    };
    // Each byte that is not part of valid UTF-8 becomes one U+FFFD, the bytes EF BF BD. A
    // three-byte sequence cut after two bytes gives two of them, and an encoded surrogate gives
    // three. NUL is replaced as well, since a D-Bus string cannot contain it; that name is built
    // with its length, 6, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"NOTES.APP", "NOTES.APP"},
        {"CAF\xC3\x89.EX2", "CAF\xC3\x89.EX2"},
        {"BAD\xFF.EX2", "BAD\xEF\xBF\xBD.EX2"},
        {"CUT\xE2\x82", "CUT\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"OVERLONG\xC0\xAF", "OVERLONG\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"SURROGATE\xED\xA0\x80", "SURROGATE\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("NUL\0IN", 6), "NUL\xEF\xBF\xBDIN"},
    };
    for (const Case& c : cases) {
        tree_.buttons[0].name = c.name;
        std::string sent = Text(Ask("/org/a11y/atspi/accessible/button0", DBUS_INTERFACE_PROPERTIES, "Get",
            [](MessageWriter& out) {
                out.String(kAccessible);
                out.String("Name");
            }));
        EXPECT_EQ(sent, c.sent);
    }
}

} // namespace
} // namespace kivo
