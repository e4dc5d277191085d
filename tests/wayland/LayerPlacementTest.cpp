// Where a form's layer surface is anchored, with which margins and size, at each scale.
#include <gtest/gtest.h>

#include "hosted/wayland/LayerPlacement.h"
#include "hosted/wayland/WaylandConnection.h"

namespace kivo {
namespace {

// Checks how a form's bounds become a layer surface's anchors, margins and size, and which texts
// are taken as a scale. Each row of the table gives bounds in device pixels with a scale, then
// what PlaceLayer has to return: margins, width and height in surface units, and the device
// rectangle those units really cover. A second table does the same for ParseScale. Rows are
// independent, so a new case is one more row.
struct PlacementCase {
    const char* what;
    Rect bounds;
    int32_t scale;
    uint32_t anchor;
    int32_t marginTop;
    int32_t marginLeft;
    int32_t width;
    int32_t height;
    Rect device;
};

// Edges round outwards to whole surface units, and the device rectangle is the rounded one scaled
// back. At scale 2 a left edge of 891 is 445.5 units and goes down to 445, so the device rectangle
// starts at 890 and is 134 wide, 67 units; a height of 85 becomes 43 units, 86 pixels. A left edge
// of -3 goes to -2 units, so -4 pixels.
TEST(LayerPlacementTest, AnchorsMarginsAndSizesFollowTheBounds)
{
    // The screen is 1024x768 device pixels in every case.
    const PlacementCase cases[] = {
        {"the launcher at the top-right corner", {892, 0, 132, 84}, 1, kAnchorTop | kAnchorRight, 0, 0, 132, 84, {892, 0, 132, 84}},
        {"at scale 2 the sizes are halved", {892, 0, 132, 84}, 2, kAnchorTop | kAnchorRight, 0, 0, 66, 42, {892, 0, 132, 84}},
        {"an odd size rounds up to whole surface units", {891, 0, 133, 85}, 2, kAnchorTop | kAnchorRight, 0, 0, 67, 43,
         {890, 0, 134, 86}},
        {"inside the screen: top-left with margins", {100, 50, 200, 100}, 1, kAnchorTop | kAnchorLeft, 50, 100, 200, 100,
         {100, 50, 200, 100}},
        {"margins in surface units", {100, 50, 200, 100}, 2, kAnchorTop | kAnchorLeft, 25, 50, 100, 50, {100, 50, 200, 100}},
        {"against the bottom edge", {10, 668, 100, 100}, 1, kAnchorBottom | kAnchorLeft, 0, 10, 100, 100, {10, 668, 100, 100}},
        {"taller than the screen: no taller than it", {892, 0, 132, 40024}, 1, kAnchorTop | kAnchorRight, 0, 0, 132, 768,
         {892, 0, 132, 768}},
        {"left of the screen: a negative margin", {-30, 0, 100, 100}, 1, kAnchorTop | kAnchorLeft, 0, -30, 100, 100,
         {-30, 0, 100, 100}},
        {"a negative margin rounds away from the screen", {-3, 0, 100, 100}, 2, kAnchorTop | kAnchorLeft, 0, -2, 50, 50,
         {-4, 0, 100, 100}},
        {"the whole screen from its corner stays at the top-left", {0, 0, 1024, 768}, 1, kAnchorTop | kAnchorLeft, 0, 0, 1024, 768,
         {0, 0, 1024, 768}},
        {"an empty size is one unit", {0, 0, 0, -5}, 1, kAnchorTop | kAnchorLeft, 0, 0, 1, 1, {0, 0, 1, 1}},
    };
    for (const PlacementCase& c : cases) {
        LayerPlacement placed = PlaceLayer(c.bounds, 1024, 768, c.scale);
        EXPECT_EQ(placed.anchor, c.anchor) << c.what;
        EXPECT_EQ(placed.marginTop, c.marginTop) << c.what;
        EXPECT_EQ(placed.marginLeft, c.marginLeft) << c.what;
        // Right and bottom margins are zero in every row, because those anchors are expected only
        // where the bounds reach that edge or pass it.
        EXPECT_EQ(placed.marginRight, 0) << c.what;
        EXPECT_EQ(placed.marginBottom, 0) << c.what;
        EXPECT_EQ(placed.width, c.width) << c.what;
        EXPECT_EQ(placed.height, c.height) << c.what;
        EXPECT_EQ(placed.device.x, c.device.x) << c.what;
        EXPECT_EQ(placed.device.y, c.device.y) << c.what;
        EXPECT_EQ(placed.device.width, c.device.width) << c.what;
        EXPECT_EQ(placed.device.height, c.device.height) << c.what;
    }
}

// A result of 0 means the text is refused. The whole text has to be a number in range: "2x" fails
// for its tail and "12" for its value, while a leading zero is accepted and a sign is not.
TEST(LayerPlacementTest, ScaleSettingTakesOneToFourOnly)
{
    const struct {
        const char* value;
        int32_t scale;
    } cases[] = {{"1", 1}, {"2", 2}, {"4", 4}, {nullptr, 0}, {"", 0}, {"0", 0}, {"5", 0}, {"2x", 0}, {"-1", 0}, {"12", 0},
                 // As the toolkit reads the setting, so that both use one scale.
                 {"02", 2}, {"+2", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseScale(c.value), c.scale) << (c.value != nullptr ? c.value : "(unset)");
    }
}

} // namespace
} // namespace kivo
