// A form shown while the display's scale changes: its window takes the form's size at the new scale
// and everything is drawn again at it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosted/toolkit/FormWindow.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

// A window that keeps the pixels it is shown and the sizes it is given.
class SizedWindow : public DisplayWindow {
public:
    SizedWindow(Rect bounds, std::vector<Rect>& resizes) : size_{0, 0, bounds.width, bounds.height}, resizes_(resizes) {}
    Rect Visible() const override { return size_; }
    void Present(const Canvas& canvas, Rect area) override
    {
        if (area.Contains(0, 0) && canvas.Pixels() != nullptr) {
            corner_ = canvas.Pixels()[0];
        }
        shown_ = area;
    }
    void Resize(int32_t width, int32_t height) override
    {
        size_ = Rect{0, 0, width, height};
        resizes_.push_back(size_);
    }
    Rect shown_;
    uint32_t corner_ = 0;

private:
    Rect size_;
    std::vector<Rect>& resizes_;
};

class SizingDisplay : public Display {
public:
    int32_t ScreenWidth() const override { return 2048; }
    int32_t ScreenHeight() const override { return 1536; }
    ScaleFactor Scale() const override { return ScaleFactor(); }
    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) override
    {
        auto window = std::make_unique<SizedWindow>(request.bounds, resizes);
        opened = window.get();
        return window;
    }
    bool WaitEvent(DisplayEvent&, int32_t) override { return false; }
    bool Screenshot(const char*) override { return false; }

    std::vector<Rect> resizes;
    SizedWindow* opened = nullptr;
};

TEST(RescaleTest, TheWindowTakesTheFormsSizeAtTheNewScaleAndIsDrawnWhole)
{
    Pointer<Form> form(new Form());
    form->x = 892;
    form->width = 132;
    form->height = 64;
    Pointer<Button> button = AddButton(*form.pointer, "A.EX2", 0, 0, 128, 20);
    SizingDisplay display;
    FormWindow window(*form.pointer, display, ScaleFactor());
    ASSERT_TRUE(window.Show());
    window.Repaint();
    ASSERT_NE(display.opened, nullptr);
    uint32_t frameColour = display.opened->corner_;

    struct Step {
        int32_t scale;
        // The sizes asked for so far.
        size_t resizes;
        // The same scale again asks for nothing and draws nothing.
        bool drawn;
    };
    for (Step step : {Step{2, 1, true}, Step{2, 1, false}, Step{3, 2, true}, Step{1, 3, true}}) {
        SCOPED_TRACE(step.scale);
        window.Rescale(ScaleFactor::Whole(step.scale));
        EXPECT_EQ(display.resizes.size(), step.resizes);
        EXPECT_EQ(display.resizes.back().width, 132 * step.scale);
        EXPECT_EQ(display.resizes.back().height, 64 * step.scale);
        // The form keeps its own size; the canvas has the window's.
        EXPECT_EQ(window.VisibleArea().width, 132);
        EXPECT_EQ(window.VisibleArea().height, 64);
        EXPECT_EQ(window.canvas().Area().width, 132 * step.scale);
        display.opened->shown_ = Rect{};
        window.Repaint();
        Rect shown = display.opened->shown_;
        EXPECT_EQ(shown.width, step.drawn ? 132 * step.scale : 0);
        EXPECT_EQ(shown.height, step.drawn ? 64 * step.scale : 0);
        EXPECT_EQ(display.opened->corner_, frameColour);
    }
}

} // namespace
} // namespace kivo::test
