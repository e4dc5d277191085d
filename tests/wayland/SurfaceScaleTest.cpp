// Where a layer surface stands at a fractional scale, and which scale a surface has before the
// compositor says anything of it.
#include <gtest/gtest.h>

#include <memory>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/SurfaceScale.h"
#include "hosted/wayland/WaylandConnection.h"

namespace kivo::test {
namespace {

// Checks the scale arithmetic with no compositor running: a connection filled in by hand gives the
// logical size, the scale and the list of outputs. One test takes bounds in surface units to
// device pixels, back through ToUnits and on into PlaceScaled, and compares the placement with
// worked numbers. The other changes a single connection step by step, so each answer of
// FallbackScale rests on the lines before it.
struct Connection {
    Connection(int32_t width, int32_t height, ScaleFactor scale) : value(wait)
    {
        value.logicalWidth = width;
        value.logicalHeight = height;
        SetConnectionScale(value, scale);
    }
    ~Connection() { value.outputs.clear(); }

    void AddOutput(uint32_t name, int32_t scale)
    {
        auto output = std::make_unique<WaylandOutput>();
        output->name = name;
        output->scale = scale;
        value.outputs.push_back(std::move(output));
    }

    // Must stay declared before value, which is constructed from it; members are built in this
    // order and destroyed in reverse, so wait also outlives value.
    EventWait wait;
    WaylandConnection value;
};

TEST(SurfaceScaleTest, AtAFractionTheSurfaceKeepsItsUnitsAndItsBufferIsTheRoundedDevicePixels)
{
    struct Case {
        const char* name;
        int32_t per120;
        // The toolkit's bounds, in surface units.
        Rect units;
        uint32_t anchor;
        int32_t marginLeft;
        Rect device;
    };
    // In the corner cases 892 + 132 = 1024, the full logical width, so the surface anchors right
    // with no margin. At 1.75 the products are fractions: 101 gives 176.75, so 177, and 50 gives
    // 87.5, so 88.
    const Case cases[] = {
        {"against the top-right corner at 1.25", 150, {892, 0, 132, 84}, kAnchorTop | kAnchorRight, 0, {1115, 0, 165, 105}},
        {"against the top-right corner at 1.5", 180, {892, 0, 132, 84}, kAnchorTop | kAnchorRight, 0, {1338, 0, 198, 126}},
        {"away from the edges at 1.75", 210, {101, 33, 50, 20}, kAnchorTop | kAnchorLeft, 101, {177, 58, 88, 35}},
        {"at 2, as before", 240, {892, 0, 132, 84}, kAnchorTop | kAnchorRight, 0, {1784, 0, 264, 168}},
    };
    for (const Case& c : cases) {
        ScaleFactor scale = ScaleFactor::In120ths(c.per120);
        Connection connection(1024, 768, scale);
        // The device pixels the toolkit asks for come back as the units it meant.
        Rect asked{static_cast<int32_t>(scale.ToDevice(c.units.x)), static_cast<int32_t>(scale.ToDevice(c.units.y)),
                   static_cast<int32_t>(scale.ToDevice(c.units.width)), static_cast<int32_t>(scale.ToDevice(c.units.height))};
        // Rounding must not lose the unit: 177 / 1.75 is 101.14 and 88 / 1.75 is 50.29, which come
        // back as 101 and 50.
        Rect units = ToUnits(asked, scale);
        EXPECT_EQ(units.x, c.units.x) << c.name;
        EXPECT_EQ(units.width, c.units.width) << c.name;
        LayerPlacement place = PlaceScaled(units, connection.value, scale);
        EXPECT_EQ(place.anchor, c.anchor) << c.name;
        EXPECT_EQ(place.marginLeft, c.marginLeft) << c.name;
        EXPECT_EQ(place.width, c.units.width) << c.name;
        EXPECT_EQ(place.height, c.units.height) << c.name;
        EXPECT_EQ(place.device.x, c.device.x) << c.name;
        EXPECT_EQ(place.device.y, c.device.y) << c.name;
        EXPECT_EQ(place.device.width, c.device.width) << c.name;
        EXPECT_EQ(place.device.height, c.device.height) << c.name;
    }
}

TEST(SurfaceScaleTest, UnheardTheScaleIsTheMeasuredOutputsWhileItIsThereElseTheSharpest)
{
    Connection connection(1024, 768, ScaleFactor());
    EXPECT_EQ(FallbackScale(connection.value), ScaleFactor());
    connection.AddOutput(7, 1);
    connection.AddOutput(8, 2);
    connection.value.measuredOutput = 7;
    // Output 7 has scale 1, which equals a default ScaleFactor; the sharper output 8 does not
    // count while the measured one is listed.
    EXPECT_EQ(FallbackScale(connection.value), ScaleFactor());
    // The measured output went: the sharpest of those left.
    connection.value.measuredOutput = 9;
    EXPECT_EQ(FallbackScale(connection.value), ScaleFactor::Whole(2));
    connection.AddOutput(10, 9);
    // An output that reports 9 is taken as 4, the upper limit of the fallback.
    EXPECT_EQ(FallbackScale(connection.value), ScaleFactor::Whole(4));
    // KIVO_SCALE wins.
    connection.value.scaleSetting = 3;
    EXPECT_EQ(FallbackScale(connection.value), ScaleFactor::Whole(3));
    // Without an answer from the compositor a surface has the same.
    SurfaceScale surface;
    EXPECT_EQ(surface.Wanted(), ScaleFactor());
}

} // namespace
} // namespace kivo::test
