// The X11 display's rules for where and how large: which monitor is the screen, where a window the
// user moved is kept, and the scale Xft.dpi and a settings manager's Xft/DPI ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosted/x11/X11Monitors.h"
#include "hosted/x11/X11Scale.h"
#include "hosted/x11/X11XSettings.h"

namespace kivo::test {
namespace {

// Checks the placement and scaling functions as plain computations, with no X server involved.
// Tests with many inputs list them in a table of cases and loop over it, naming the failing case
// in the message. For the settings manager's property, SettingsBytes builds the byte block that
// ReadXSettingsInteger then has to walk, in either byte order and also cut short or malformed. The
// tests share no state, so they can run in any order.
TEST(PlacementRulesTest, ThePrimaryMonitorElseTheOneAtTheOriginElseTheFirst)
{
    Monitor left{Rect{0, 0, 1280, 1024}, false};
    Monitor right{Rect{1280, 400, 768, 600}, false};
    Monitor rightPrimary{Rect{1280, 0, 768, 600}, true};
    // Starts 200 pixels down, so the point (0, 0) lies outside it although its left edge is at 0.
    Monitor offOrigin{Rect{0, 200, 1280, 1024}, false};
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        int picked;
    };
    // The expected value is an index into the list, -1 for an empty one. Where a primary or the
    // origin decides, that monitor is listed second, so merely taking the first would fail.
    const Case cases[] = {
        {"primary on the right", {left, rightPrimary}, 1},
        {"no primary: the one holding the origin", {right, left}, 1},
        {"none holds the origin: the first", {right, offOrigin}, 0},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickMonitor(c.monitors), c.picked) << c.what;
    }
}

// The frame keeps its size and is only shifted. At x 1000 a 132 wide frame has 24 pixels on the
// left monitor and 108 on the right, so it moves to 1024; at 950 it has 74 and 58, so its right
// edge is pulled back to 1024, giving x 892.
TEST(PlacementRulesTest, AMovedWindowIsKeptWhollyOnTheMonitorItOverlapsMost)
{
    Rect left{0, 0, 1024, 768};
    Rect right{1024, 0, 800, 600};
    std::vector<Rect> both = {left, right};
    struct Case {
        const char* what;
        Rect frame;
        std::vector<Rect> monitors;
        Rect kept;
    };
    // A frame too large for its monitor keeps its top and right edges on it: 900 wide on a monitor
    // ending at 1824 gives x 924, with the left 100 pixels hanging over.
    const Case cases[] = {
        {"wholly on one: stays", {600, 200, 132, 70}, both, {600, 200, 132, 70}},
        {"across the border, more on the right", {1000, 200, 132, 70}, both, {1024, 200, 132, 70}},
        {"across the border, more on the left", {950, 200, 132, 70}, both, {892, 200, 132, 70}},
        {"below the smaller one's bottom", {1500, 560, 132, 70}, both, {1500, 530, 132, 70}},
        {"off every monitor: onto the primary", {3000, -50, 132, 70}, both, {1692, 0, 132, 70}},
        {"taller than its monitor: against its top", {1100, 100, 132, 700}, {right}, {1100, 0, 132, 700}},
        {"wider than its monitor: against its right edge", {1100, 0, 900, 70}, {right}, {924, 0, 900, 70}},
    };
    for (const Case& c : cases) {
        // The last argument is the fallback for a frame that overlaps no monitor: 3000, -50 lands
        // in its top-right corner, at 1824 - 132 = 1692, 0.
        Rect kept = KeepOnAMonitor(c.frame, c.monitors, right);
        EXPECT_EQ(kept.x, c.kept.x) << c.what;
        EXPECT_EQ(kept.y, c.kept.y) << c.what;
        EXPECT_EQ(kept.width, c.kept.width) << c.what;
        EXPECT_EQ(kept.height, c.kept.height) << c.what;
    }
}

// Halves round up: 120 / 96 is 1.25 and gives 1, while 144 / 96 is 1.5 and gives 2.
TEST(PlacementRulesTest, XftDpiGivesTheRoundedMultipleOf96)
{
    struct Case {
        const char* dpi;
        int32_t scale;
    };
    const Case cases[] = {
        {nullptr, 1}, {"96", 1}, {"120", 1}, {"144", 2}, {"192", 2}, {"288", 3}, {"384", 4}, {"96.0", 1},
        // Too low still draws at one device pixel a toolkit pixel; nonsense counts as unset.
        {"40", 1}, {"0", 1}, {"-192", 1}, {"", 1}, {"lots", 1}, {"nan", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << (c.dpi != nullptr ? c.dpi : "(null)");
    }
}

// The settings a manager writes: the order byte, the serial and count, then each setting.
class SettingsBytes {
public:
    // The count is taken from the caller, not derived from the settings added, so that a case can
    // announce more settings than it writes.
    explicit SettingsBytes(bool bigEndian, uint32_t count) : bigEndian_(bigEndian)
    {
        bytes_ += static_cast<char>(bigEndian ? 1 : 0);
        bytes_ += std::string(3, '\0');
        Card32(7);
        Card32(count);
    }
    // Writes only the part common to all types, ending with the setting's own serial; the value
    // must be appended next.
    SettingsBytes& Setting(uint8_t type, const std::string& name)
    {
        bytes_ += static_cast<char>(type);
        bytes_ += '\0';
        Card16(static_cast<uint16_t>(name.size()));
        // The negated size modulo 4 is the padding to the next multiple of four: 7 characters get
        // 1 zero byte, 8 get none. The length written before it excludes the padding.
        bytes_ += name + std::string(-name.size() & 3, '\0');
        Card32(1);
        return *this;
    }
    SettingsBytes& Integer(const std::string& name, int32_t value)
    {
        Setting(0, name);
        return Card32(static_cast<uint32_t>(value));
    }
    SettingsBytes& Text(const std::string& name, const std::string& value)
    {
        Setting(1, name);
        Card32(static_cast<uint32_t>(value.size()));
        bytes_ += value + std::string(-value.size() & 3, '\0');
        return *this;
    }
    // Eight equal bytes read the same in both orders, so the value needs no Card16 calls.
    SettingsBytes& Colour(const std::string& name)
    {
        Setting(2, name);
        bytes_ += std::string(8, '\x7F');
        return *this;
    }
    SettingsBytes& Card32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            // The value 7 becomes 07 00 00 00 in little-endian order and 00 00 00 07 in big-endian
            // order.
            bytes_ += static_cast<char>((value >> (8 * (bigEndian_ ? 3 - i : i))) & 0xFF);
        }
        return *this;
    }
    SettingsBytes& Card16(uint16_t value)
    {
        bytes_ += static_cast<char>(bigEndian_ ? value >> 8 : value & 0xFF);
        bytes_ += static_cast<char>(bigEndian_ ? value & 0xFF : value >> 8);
        return *this;
    }
    // Refers into the builder, so a chain on a temporary must copy the result within the same
    // statement, as the cases do.
    const std::string& bytes() const { return bytes_; }

private:
    bool bigEndian_;
    std::string bytes_;
};

TEST(PlacementRulesTest, TheSettingsManagersXftDpiIsFoundAmongItsSettings)
{
    const int32_t dpi = 192 * 1024;
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
    };
    // Xft/DPI comes last, so the reader has to step over a padded text and a colour correctly to
    // reach it. Dropping the final two bytes, as a later case does, leaves half of its value.
    std::string whole = SettingsBytes(false, 3).Text("Net/ThemeName", "Adwaita").Colour("Gtk/Colour").Integer("Xft/DPI", dpi).bytes();
    // A setting of unknown type hides whatever follows, because its length can't be known. The
    // oversized text length has to be checked against the bytes left before it is used to advance.
    const Case cases[] = {
        {"after a text and a colour", whole, true},
        {"in the other byte order", SettingsBytes(true, 2).Integer("Xft/Antialias", 1).Integer("Xft/DPI", dpi).bytes(), true},
        {"not there", SettingsBytes(false, 1).Integer("Xft/Hinting", 1).bytes(), false},
        {"a text of that name", SettingsBytes(false, 1).Text("Xft/DPI", "192").bytes(), false},
        {"a name it only begins", SettingsBytes(false, 1).Integer("Xft/DPIX", dpi).bytes(), false},
        {"counted but missing", SettingsBytes(false, 4).Integer("Xft/Hinting", 1).bytes(), false},
        {"cut inside the value", whole.substr(0, whole.size() - 2), false},
        {"a text longer than the rest", SettingsBytes(false, 2).Setting(1, "Net/X").Card32(0xFFFFFFF0u).bytes(), false},
        {"a type of unknown size before it", SettingsBytes(false, 2).Setting(3, "Odd").Integer("Xft/DPI", dpi).bytes(), false},
        {"no order byte", std::string(1, '\x05') + whole.substr(1), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        bool found = ReadXSettingsInteger(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), "Xft/DPI", value);
        EXPECT_EQ(found, c.found) << c.what;
        // The value is compared only on success; what a failed read leaves in it is not tested.
        if (c.found) {
            EXPECT_EQ(value, dpi) << c.what;
        }
    }
}

TEST(PlacementRulesTest, TheSettingsManagersDpiCountsIn1024ths)
{
    EXPECT_EQ(ScaleForSettingsDpi(96 * 1024), 1);
    EXPECT_EQ(ScaleForSettingsDpi(144 * 1024), 2);
    EXPECT_EQ(ScaleForSettingsDpi(192 * 1024), 2);
    EXPECT_EQ(ScaleForSettingsDpi(40 * 1024), 1);
    // GTK's -1 and nonsense leave the choice to the resources.
    EXPECT_EQ(ScaleForSettingsDpi(-1), 0);
    EXPECT_EQ(ScaleForSettingsDpi(0), 0);
    // INT32_MAX / 1024 / 96 is about 21845, so this result shows the upper limit of 64.
    EXPECT_EQ(ScaleForSettingsDpi(INT32_MAX), 64);
}

} // namespace
} // namespace kivo::test
