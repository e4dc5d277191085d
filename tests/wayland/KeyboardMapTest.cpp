// Keys through xkbcommon as the toolkit gets them: the keys it knows by their first level, Shift
// from the modifiers, and a keymap handed over as the compositor hands it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/WaylandKeys.h"

namespace kivo {
namespace {

// Linux's key codes, as Wayland sends them.
constexpr uint32_t kKeyEscape = 1;
constexpr uint32_t kKeyTab = 15;
constexpr uint32_t kKeyA = 30;
constexpr uint32_t kKeyEnter = 28;
constexpr uint32_t kKeySpace = 57;
constexpr uint32_t kKeyPadEnter = 96;
constexpr uint32_t kKeyHome = 102;
constexpr uint32_t kKeyUp = 103;
constexpr uint32_t kKeyLeft = 105;
constexpr uint32_t kKeyRight = 106;
constexpr uint32_t kKeyEnd = 107;
constexpr uint32_t kKeyDown = 108;

class KeyboardMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!keys_.LoadNames("us")) {
            GTEST_SKIP() << "no XKB data (xkb-data) to compile a keymap from";
        }
    }

    KeyboardMap keys_;
};

TEST_F(KeyboardMapTest, KeysTheToolkitKnowsAreNamedAndOthersAreOther)
{
    const struct {
        uint32_t code;
        Key key;
    } cases[] = {{kKeyTab, Key::Tab},     {kKeyEnter, Key::Enter}, {kKeyPadEnter, Key::Enter}, {kKeySpace, Key::Space},
                 {kKeyEscape, Key::Escape}, {kKeyUp, Key::Up},     {kKeyDown, Key::Down},      {kKeyLeft, Key::Left},
                 {kKeyRight, Key::Right}, {kKeyHome, Key::Home},   {kKeyEnd, Key::End},        {kKeyA, Key::Other}};
    for (const auto& c : cases) {
        DisplayEvent down;
        ASSERT_TRUE(keys_.Translate(c.code, true, down));
        EXPECT_EQ(down.kind, DisplayEvent::Kind::KeyDown) << c.code;
        EXPECT_EQ(down.key, c.key) << c.code;
        EXPECT_FALSE(down.shift) << c.code;
        DisplayEvent up;
        ASSERT_TRUE(keys_.Translate(c.code, false, up));
        EXPECT_EQ(up.kind, DisplayEvent::Kind::KeyUp) << c.code;
    }
}

TEST_F(KeyboardMapTest, ShiftComesFromTheModifiersAndTabStaysTab)
{
    // The mask the compositor would send with Shift held; Shift is the first modifier in XKB.
    keys_.SetModifiers(1u << 0, 0, 0, 0);
    DisplayEvent event;
    ASSERT_TRUE(keys_.Translate(kKeyTab, true, event));
    EXPECT_EQ(event.key, Key::Tab);
    EXPECT_TRUE(event.shift);
    keys_.SetModifiers(0, 0, 0, 0);
    ASSERT_TRUE(keys_.Translate(kKeyTab, true, event));
    EXPECT_FALSE(event.shift);
}

TEST(KeyboardMapHandOverTest, TheCompositorsKeymapIsReadFromItsFileOnceItsTrialPassed)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = "us";
    xkb_keymap* keymap = context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap == nullptr) {
        xkb_context_unref(context);
        GTEST_SKIP() << "no XKB data (xkb-data) to compile a keymap from";
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    ASSERT_NE(text, nullptr);
    // As a compositor sends it: a file holding the text and its NUL.
    size_t size = std::strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, size), static_cast<ssize_t>(size));
    free(text);

    EventWait wait;
    KeyboardMap keys;
    DisplayEvent event;
    EXPECT_FALSE(keys.Translate(kKeyTab, true, event)) << "no keymap yet";
    keys.Take(fd, static_cast<uint32_t>(size));
    EXPECT_TRUE(keys.Deciding());
    EXPECT_FALSE(keys.Translate(kKeyTab, true, event)) << "no keymap before its trial";
    // Shift told before the keymap is compiled still counts.
    keys.SetModifiers(1u << 0, 0, 0, 0);
    ASSERT_TRUE(keys.Settle(wait));
    EXPECT_FALSE(keys.Deciding());
    ASSERT_TRUE(keys.Translate(kKeyEscape, true, event));
    EXPECT_EQ(event.key, Key::Escape);
    EXPECT_TRUE(event.shift);
    EXPECT_TRUE(keys.Repeats(kKeyDown));
}

// Reading past the end of a mapped file would fault; a size the file does not have is no keymap.
TEST(KeyboardMapHandOverTest, ASizePastTheFilesEndIsNoKeymap)
{
    // Blanks to the end of the file's one page, so that the keymap's reader goes on past it.
    const std::string text(4096, ' ');
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EventWait wait;
    KeyboardMap keys;
    keys.Take(fd, 3 * 4096);
    EXPECT_FALSE(keys.Deciding());
    keys.Settle(wait);
    DisplayEvent event;
    EXPECT_FALSE(keys.Translate(kKeyEscape, true, event));
}

} // namespace
} // namespace kivo
