// Where the accessibility bridge says the window and its buttons stand: on the screen where the
// display knows the window's place, in the window's own coordinates (the frame at 0, 0) where the
// window system keeps it to itself.
#include <gtest/gtest.h>

#include <memory>

#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/WindowAccessibility.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

// A window that shows nothing and says whether it knows its place.
class PlacedWindow : public DisplayWindow {
public:
    PlacedWindow(Rect bounds, bool knowsPlace)
        : size_{0, 0, bounds.width, bounds.height}
        , knowsPlace_(knowsPlace)
    {
    }
    Rect Visible() const override { return size_; }
    void Present(const Canvas&, Rect) override {}
    bool KnowsPlace() const override { return knowsPlace_; }

private:
    Rect size_;
    bool knowsPlace_;
};

class PlacingDisplay : public Display {
public:
    explicit PlacingDisplay(bool knowsPlace)
        : knowsPlace_(knowsPlace)
    {
    }
    int32_t ScreenWidth() const override { return 2048; }
    int32_t ScreenHeight() const override { return 1536; }
    ScaleFactor Scale() const override { return ScaleFactor(); }
    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) override
    {
        return std::make_unique<PlacedWindow>(request.bounds, knowsPlace_);
    }
    bool WaitEvent(DisplayEvent&, int32_t) override { return false; }
    bool Screenshot(const char*) override { return false; }

private:
    bool knowsPlace_;
};

TEST(WindowAccessibilityTest, ExtentsAreOnTheScreenOnlyWhereTheDisplayKnowsThePlace)
{
    struct Case {
        const char* name;
        bool knowsPlace;
        int32_t scale;
        // The frame's corner in device pixels.
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {"a known place", true, 1, 300, 40},
        {"a known place at scale 2", true, 2, 600, 80},
        {"a place the window system keeps", false, 1, 0, 0},
        {"a place the window system keeps, at scale 2", false, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Pointer<Form> form(new Form());
        form->x = 300;
        form->y = 40;
        form->width = 150;
        form->height = 100;
        Pointer<Button> button = AddButton(*form.pointer, "HELLO.EX2", 5, 10, 128, 20);
        PlacingDisplay display(c.knowsPlace);
        FormWindow window(*form.pointer, display, ScaleFactor::Whole(c.scale));
        ASSERT_TRUE(window.Show()) << c.name;
        EventWait wait;
        WindowAccessibility tree(window, wait);
        AccessibleBox frame = tree.FrameBox();
        EXPECT_EQ(frame.x, c.x) << c.name;
        EXPECT_EQ(frame.y, c.y) << c.name;
        EXPECT_EQ(frame.width, 150 * c.scale) << c.name;
        EXPECT_EQ(frame.height, 100 * c.scale) << c.name;
        // The button keeps its place in the frame either way.
        Rect inWindow = ToDevice(ChildWindowRect(*form.pointer, *button.pointer), ScaleFactor::Whole(c.scale));
        AccessibleButton shown;
        ASSERT_TRUE(tree.Button(0, shown)) << c.name;
        EXPECT_EQ(shown.box.x, c.x + inWindow.x) << c.name;
        EXPECT_EQ(shown.box.y, c.y + inWindow.y) << c.name;
        EXPECT_EQ(shown.box.width, 128 * c.scale) << c.name;
        EXPECT_TRUE(shown.showing) << c.name;
    }
}

} // namespace
} // namespace kivo::test
