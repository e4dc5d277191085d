// A form drawn at fractional scales into a buffer: its parts keep their sizes in toolkit pixels,
// every edge falls on the nearest device pixel, and lines stay whole device pixels of one colour.
#include <gtest/gtest.h>

#include <cmath>

#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

constexpr Argb kBorder = 0xFF1C1F26;
constexpr Argb kTitleBar = 0xFF2B303B;
constexpr Argb kButtonEdge = 0xFF7C7C7C;
constexpr Argb kButtonLight = 0xFFFFFFFF;
constexpr Argb kButtonShadow = 0xFFB4B4B4;
constexpr Argb kButtonFace = 0xFFF7F7F7;
constexpr Argb kFocus = 0xFF2F6FD6;

TEST(FractionalScaleTest, TheLayoutKeepsItsToolkitSizesAndDrawsOnWholeDevicePixels)
{
    for (int32_t per120 : {150, 180, 210}) {
        SCOPED_TRACE(per120);
        ScaleFactor scale = ScaleFactor::In120ths(per120);
        auto device = [scale](int32_t toolkit) { return static_cast<int32_t>(scale.ToDevice(toolkit)); };
        Pointer<Form> form(new Form());
        form->width = 132;
        form->height = 84;
        Pointer<Button> first = AddButton(*form.pointer, "A.EX2", 0, 0, 128, 20);
        Pointer<Button> second = AddButton(*form.pointer, "B.ELF", 0, 20, 128, 20);
        FormOnScreen shown(*form.pointer, ScreenSize{1024, 768}, scale);
        const Canvas& canvas = shown.window().canvas();
        // The window is round(size x scale); the form keeps its size in toolkit pixels.
        ASSERT_EQ(canvas.Area().width, device(132));
        ASSERT_EQ(canvas.Area().height, device(84));
        EXPECT_EQ(shown.window().VisibleArea().width, 132);

        // The border meets the title bar without a gap or an overlap, at either side.
        int32_t row = device(kBorderWidth + 5);
        EXPECT_EQ(canvas.PixelAt(device(kBorderWidth) - 1, row), kBorder);
        EXPECT_EQ(canvas.PixelAt(device(kBorderWidth), row), kTitleBar);
        EXPECT_EQ(canvas.PixelAt(device(132 - kBorderWidth) - 1, row), kTitleBar);
        EXPECT_EQ(canvas.PixelAt(device(132 - kBorderWidth), row), kBorder);

        // The unfocused button: 128x20 toolkit pixels from its rounded edges, its edge and bevel as
        // thick on every side.
        Rect box = ToDevice(ChildWindowRect(*form.pointer, *second.pointer), scale);
        EXPECT_EQ(box.width, device(kBorderWidth + 128) - device(kBorderWidth));
        int32_t line = scale.Thickness(1);
        int32_t middle = box.y + box.height / 2;
        for (int32_t i = 0; i < line; ++i) {
            EXPECT_EQ(canvas.PixelAt(box.x + i, middle), kButtonEdge);
            EXPECT_EQ(canvas.PixelAt(box.x + box.width - 1 - i, middle), kButtonEdge);
            EXPECT_EQ(canvas.PixelAt(box.x + line + i, middle), kButtonLight);
            EXPECT_EQ(canvas.PixelAt(box.x + box.width - 1 - line - i, middle), kButtonShadow);
        }
        EXPECT_EQ(canvas.PixelAt(box.x + 2 * line, middle), kButtonFace);
        // The focused one's outline is two toolkit pixels, rounded once for every side.
        Rect focused = ToDevice(ChildWindowRect(*form.pointer, *first.pointer), scale);
        int32_t outline = scale.Thickness(2);
        EXPECT_EQ(canvas.PixelAt(focused.x + outline - 1, focused.y + focused.height / 2), kFocus);
        EXPECT_NE(canvas.PixelAt(focused.x + outline, focused.y + focused.height / 2), kFocus);
        EXPECT_EQ(canvas.PixelAt(focused.x + focused.width - outline, focused.y + focused.height / 2), kFocus);
        EXPECT_EQ(canvas.PixelAt(focused.x + focused.width / 2, focused.y + focused.height - outline), kFocus);
    }
}

} // namespace
} // namespace kivo::test
