// The headless screen as pixels: the frame, the window's opacity over the desktop, the pressed look,
// and pixel memory bounded by the screen whatever the form's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/ToolkitSession.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/support/Picture.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/RunChild.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

using System::Drawing::Point;
using System::Drawing::Size;

// Smaller than the default screen of 1024x768, yet with room around the form of Scene, so that a
// test can find plain desktop at (5, 5).
constexpr ScreenSize kScreen{320, 240};
constexpr int32_t kLeft = 40;
constexpr int32_t kTop = 30;

// A form at (40, 30) with one button on top of a client area 128 by 60.
struct Scene {
    // The form exists before this body runs, as its member initializer makes it. The button is as
    // wide as the client area and covers its rows 0 to 19, so rows 20 to 59 stay bare unless a
    // test adds more children.
    explicit Scene(double opacity)
    {
        form->set_Text(System::String("Kivo Launcher", -1));
        form->set_Opacity(opacity);
        form->set_ClientSize(Size(128, 60));
        form->set_Location(Point(kLeft, kTop));
        button = AddButton(*form.pointer, "SHELL.EX2", 0, 0, 128, 20);
    }

    Pointer<Form> form{new Form()};
    Pointer<Button> button;
};

// Screen coordinates of a point of the window.
Argb At(const Canvas& screen, int32_t windowX, int32_t windowY)
{
    // Negative values, or values past the window's size, reach the desktop around it: (-1, -1) is
    // screen pixel (39, 29).
    return screen.PixelAt(kLeft + windowX, kTop + windowY);
}

// The plain average of red, green and blue, 0 to 255, with alpha left out. A title bar of
// 0xFF2B303B gives (43 + 48 + 59) / 3 = 50, which is under the 0x60 that counts as dark.
int Brightness(Argb pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
}

// The brightest pixel of a window rect.
int Brightest(const Canvas& screen, Rect rect)
{
    // An empty rect gives 0, so a check for light text fails on it instead of passing by accident.
    int brightest = 0;
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
            brightest = std::max(brightest, Brightness(At(screen, x, y)));
        }
    }
    return brightest;
}

// Copies a window rect row by row from the top. The copy stays as it was when the screen changes
// later, and two copies of the same rect are equal only if every pixel is.
std::vector<Argb> Pixels(const Canvas& screen, Rect rect)
{
    std::vector<Argb> pixels;
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
            pixels.push_back(At(screen, x, y));
        }
    }
    return pixels;
}

// No session counts as no font. The session is tested first because PaintFont is called through
// it.
bool HasFont()
{
    return Session() != nullptr && Session()->PaintFont(ScaleFactor()) != nullptr;
}

TEST(HeadlessScreenTest, TheFormDrawsItsFrameTitleAndCloseBox)
{
    // The scene comes before the screen that shows it in each test, so it is destroyed after it
    // and the form outlives its window.
    Scene scene(1.0);
    FormOnScreen shown(*scene.form.pointer, kScreen);
    const Canvas& screen = shown.Screen();
    Argb desktop = screen.PixelAt(5, 5);
    Rect client = ClientRect(*scene.form.pointer);
    Rect bar = TitleBarRect(*scene.form.pointer);
    Rect box = CloseBoxRect(*scene.form.pointer);
    Argb border = At(screen, 0, 0);
    Argb title = At(screen, bar.x + 1, bar.y + 1);
    // Row 50 is below the button, which ends at row 19, so this is the bare client area.
    Argb empty = At(screen, client.x + 60, client.y + 50);

    EXPECT_NE(border, desktop);
    EXPECT_LT(Brightness(title), 0x60) << "a dark title bar";
    EXPECT_GT(Brightness(empty), 0xC0) << "a light client area";
    EXPECT_NE(At(screen, box.x + 1, box.y + 1), title) << "the close box stands out of the bar";
    EXPECT_GT(Brightest(screen, box), 0xC0) << "its x is light on it";
    EXPECT_EQ(At(screen, -1, -1), desktop) << "the desktop around the window";
    // The width and height are one past the last column and row, so this pixel touches the
    // window's lower right corner from outside.
    EXPECT_EQ(At(screen, scene.form->width, scene.form->height), desktop);
    // Skipping leaves the test here, so whatever needs no font is checked first and still counts
    // on a machine without one.
    if (!HasFont()) {
        GTEST_SKIP() << "no font on this machine: no title text to look for";
    }
    // The bar up to the close box only: the light x of the box would otherwise pass for title
    // text.
    Rect text{bar.x, bar.y, box.x - bar.x, bar.height};
    EXPECT_GT(Brightest(screen, text), 0xC0) << "the title's light text";
}

TEST(HeadlessScreenTest, ATranslucentWindowMixesWithTheDesktop)
{
    // Both colours are taken from an opaque window in a scope of its own, which closes that window
    // before the translucent one opens. The client rect is kept for the second window, which has
    // the same size and place.
    Argb opaque = 0;
    Argb desktop = 0;
    Rect client;
    {
        Scene scene(1.0);
        FormOnScreen shown(*scene.form.pointer, kScreen);
        client = ClientRect(*scene.form.pointer);
        opaque = At(shown.Screen(), client.x + 60, client.y + 50);
        desktop = shown.Screen().PixelAt(5, 5);
    }
    Scene scene(0.8);
    FormOnScreen shown(*scene.form.pointer, kScreen);
    Argb seen = At(shown.Screen(), client.x + 60, client.y + 50);
    Argb expected = Mix(opaque, desktop, 0.8);
    // A difference of 2 is let through, so that rounding in the blend does not fail the test.
    EXPECT_TRUE(Near(seen, expected, 2)) << std::hex << seen << " for " << expected;
}

TEST(HeadlessScreenTest, APressedButtonLooksDifferentUntilReleased)
{
    Scene scene(1.0);
    FormOnScreen shown(*scene.form.pointer, kScreen);
    Rect rect = ChildWindowRect(*scene.form.pointer, *scene.button.pointer);
    std::vector<Argb> released = Pixels(shown.Screen(), rect);
    shown.Press(shown.CenterX(*scene.button.pointer), shown.CenterY(*scene.button.pointer));
    std::vector<Argb> pressed = Pixels(shown.Screen(), rect);
    shown.Release(shown.CenterX(*scene.button.pointer), shown.CenterY(*scene.button.pointer));
    std::vector<Argb> after = Pixels(shown.Screen(), rect);
    EXPECT_NE(pressed, released);
    // The look has to change at the press and again at the release. The first picture and the last
    // are not compared with each other.
    EXPECT_NE(pressed, after);
}

// Children in no order of place, partly outside the client area, hidden, or moved through their
// fields after the window was shown: each paints exactly where it lies now.
TEST(HeadlessScreenTest, ChildrenPaintWhereverTheyLie)
{
    Scene scene(1.0);
    Form& form = *scene.form.pointer;
    struct Child {
        int32_t y;
        bool hidden;
    };
    // The scene's button lies at 0; these follow it in the list.
    const Child children[] = {{40, false}, {-14, false}, {20, true}, {5000, false}};
    // The handles are kept in the order of the children table, so buttons[0] is the one at 40 and
    // buttons[3] the one at 5000.
    std::vector<Pointer<Button>> buttons;
    for (const Child& child : children) {
        buttons.push_back(AddButton(form, "ENTRY.EX2", 0, child.y, 128, 20));
        if (child.hidden) {
            buttons.back()->Hide();
        }
    }
    FormOnScreen shown(form, kScreen);
    Rect client = ClientRect(form);
    // Row 30 lies in the band from 20 to 39, where the only child is the hidden one.
    Argb background = At(shown.Screen(), client.x + 60, client.y + 30);
    // A row inside each button's face, away from its edge and its text.
    auto faceAt = [&](int32_t y) { return At(shown.Screen(), client.x + 3, client.y + y); };
    EXPECT_NE(faceAt(45), background) << "listed before a child above it";
    EXPECT_NE(faceAt(3), background) << "half above the client area";
    EXPECT_EQ(faceAt(30), background) << "hidden";

    // Assigning the field calls no setter, so the test itself has to ask for the repaint. The
    // button now covers rows 20 to 39, the same place as the hidden one.
    buttons[3]->y = 20;
    shown.window().InvalidateAll();
    EXPECT_NE(faceAt(30), background) << "moved into view through its field";
    // The child far below now stands in the list before those at -14 and 20. Painting that stopped
    // at the first child below the client area would lose both.
    buttons[0]->y = 5000;
    shown.window().InvalidateAll();
    EXPECT_EQ(faceAt(45), background) << "moved out of view through its field";
    EXPECT_NE(faceAt(30), background) << "listed after a child far below";
    EXPECT_NE(faceAt(3), background) << "listed after a child far below";
}

// 100000 buttons of 20 rows fill the 2000000 rows exactly, the last one starting at 20 * 99999 =
// 1999980. A canvas of the form's own size would hold over 250 million pixels, where the screen
// has 320 * 240 = 76800.
TEST(HeadlessScreenTest, AFormTallerThanTheScreenHasPixelsForTheScreenOnly)
{
    Pointer<Form> form(new Form());
    form->set_ClientSize(Size(128, 2000000));
    form->set_Location(Point(0, 0));
    for (int32_t i = 0; i < 100000; ++i) {
        AddButton(*form.pointer, "ENTRY.EX2", 0, 20 * i, 128, 20);
    }
    Pointer<ClickLog> log(new ClickLog());
    // A plain pointer is enough, since the form's list holds the button for as long as the form
    // lives.
    Control* last = form->Controls->items[99999].pointer;
    Subscribe(*last, log.pointer);

    FormOnScreen shown(*form.pointer, kScreen);
    Rect area = shown.window().canvas().Area();
    // Widened before multiplying, so that an area far too large shows up as a large number and not
    // as an overflow.
    EXPECT_LE(int64_t{area.width} * area.height, int64_t{kScreen.width} * kScreen.height);
    EXPECT_EQ(area.height, kScreen.height);
    // The last button is far below the screen and still takes its clicks.
    shown.Press(shown.CenterX(*last), shown.CenterY(*last));
    shown.Release(shown.CenterX(*last), shown.CenterY(*last));
    // One press and release on the same button make one click.
    EXPECT_EQ(log->senders.size(), 1u);
}

TEST(HeadlessScreenTest, AWindowOffTheScreenHasNoPixels)
{
    Scene scene(1.0);
    scene.form->set_Location(Point(5000, -5000));
    FormOnScreen shown(*scene.form.pointer, kScreen);
    EXPECT_TRUE(shown.window().canvas().Area().Empty());
    // Opposite corners of the screen have the same colour, the desktop's, as the window reaches
    // neither.
    EXPECT_EQ(shown.Screen().PixelAt(0, 0), shown.Screen().PixelAt(319, 239));
}

// A value is taken whole or not at all: "0x600" gives 1024x768, not 1024x600. The x must be lower
// case, and nothing may stand before or after the two numbers.
TEST(HeadlessScreenTest, ScreenSizeComesFromAWellFormedValueOnly)
{
    struct Case {
        const char* value;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {nullptr, 1024, 768},
        {"800x600", 800, 600},
        {"1x1", 1, 1},
        {"16384x16384", 16384, 16384},
        {"0x600", 1024, 768},
        {"800x", 1024, 768},
        {"x600", 1024, 768},
        {"800X600", 1024, 768},
        {"abc", 1024, 768},
        {"", 1024, 768},
        {"-8x6", 1024, 768},
        {"800x600x2", 1024, 768},
        {"99999x10", 1024, 768},
        {" 800x600", 1024, 768},
    };
    for (const Case& c : cases) {
        ScreenSize size = ParseScreenSize(c.value);
        // The null case needs a text of its own here, because streaming a null char pointer is
        // undefined.
        EXPECT_EQ(size.width, c.width) << (c.value != nullptr ? c.value : "(null)");
        EXPECT_EQ(size.height, c.height) << (c.value != nullptr ? c.value : "(null)");
    }
}

TEST(HeadlessScreenTest, ScreenshotsShowTheScreenWithThePressedLook)
{
    // The form of RunForm stands at (100, 50): its first button's middle is at (166, 82).
    TempDir folder;
    std::string up = folder.path() + "/up.png";
    std::string down = folder.path() + "/down.png";
    RunSetup setup;
    setup.environment = {"KIVO_SCREEN=400x300"};
    // The second screenshot is taken between press and release, while the button is held down. The
    // click is reported once, after the release.
    setup.script = "screenshot " + up + "\npress 166 82\nscreenshot " + down + "\nrelease 166 82\n";
    ChildOutcome outcome = RunForm(setup);
    ASSERT_EQ(outcome.output, "click A.EX2\nreturned\n") << outcome.errors;

    Picture released = ReadPicture(up);
    Picture pressed = ReadPicture(down);
    ASSERT_FALSE(released.pixels.empty());
    ASSERT_FALSE(pressed.pixels.empty());
    EXPECT_EQ(released.width, 400);
    EXPECT_EQ(released.height, 300);
    EXPECT_NE(released.At(150, 60), released.At(5, 5)) << "the title bar over the desktop";
    // Counts over the first button's box, 128 by 20 from (102, 72), which is 2560 pixels. More
    // than 100 must differ, so a few stray pixels are not taken for a pressed look.
    int differing = 0;
    for (int32_t y = 72; y < 92; ++y) {
        for (int32_t x = 102; x < 230; ++x) {
            differing += released.At(x, y) != pressed.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 100);
    EXPECT_EQ(released.At(150, 130), pressed.At(150, 130)) << "the other buttons are as they were";
}

// The bounds of the pixels that differ from the desktop's colour, which the corner (0, 0) shows.
Rect Drawn(const Picture& picture)
{
    Argb desktop = picture.At(0, 0);
    // The bounds start inside out, so a picture of desktop alone leaves right at 0 and gives an
    // empty rect. Right and bottom are one past the last pixel: columns 100 to 231 give 232 - 100
    // = 132. The corner must not be covered by a window, and the picture must not be empty.
    int32_t left = picture.width;
    int32_t top = picture.height;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) != desktop) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return right > left ? Rect{left, top, right - left, bottom - top} : Rect{};
}

// The form of RunForm stands at (100, 50) with its second button's middle at (166, 102), at every scale.
TEST(HeadlessScreenTest, AtScaleTwoTheWindowIsTwiceAsLargeAndTheToolkitsCoordinatesStay)
{
    TempDir folder;
    struct Run {
        const char* scale;
        const char* screen;
        Picture shot;
        std::string dump;
    };
    // At scale 2 the screen is doubled too, so both runs have 400 by 300 toolkit pixels and the
    // same script hits the same button.
    Run runs[] = {{"1", "400x300", {}, ""}, {"2", "800x600", {}, ""}};
    for (Run& run : runs) {
        // The scale is part of each file name, so the second run does not write over the first
        // one's results.
        std::string shot = folder.path() + "/shot" + run.scale + ".png";
        std::string dump = folder.path() + "/dump" + run.scale + ".txt";
        RunSetup setup;
        setup.environment = {std::string("KIVO_SCALE=") + run.scale, std::string("KIVO_SCREEN=") + run.screen,
            "KIVO_SCREENSHOT=" + shot, "KIVO_DUMP=" + dump};
        setup.script = "clickat 166 102\n";
        ChildOutcome outcome = RunForm(setup);
        ASSERT_EQ(outcome.output, "click B.EX2\nreturned\n") << run.scale << outcome.errors;
        run.shot = ReadPicture(shot);
        ASSERT_FALSE(run.shot.pixels.empty());
        run.dump = ReadFile(dump);
    }
    const Picture& single = runs[0].shot;
    const Picture& twice = runs[1].shot;
    // The dump must not depend on the scale, down to the last character.
    EXPECT_EQ(runs[1].dump, runs[0].dump);
    Rect window = Drawn(single);
    Rect scaled = Drawn(twice);
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.width, 132);
    EXPECT_EQ(scaled.x, 2 * window.x);
    EXPECT_EQ(scaled.y, 2 * window.y);
    EXPECT_EQ(scaled.width, 2 * window.width);
    EXPECT_EQ(scaled.height, 2 * window.height);
    // Shapes are the same at twice the size; text is drawn at its size, so some of its 2 by 2 blocks
    // are not one colour, as a doubled picture's would be.
    EXPECT_EQ(twice.At(2 * 101, 2 * 60), single.At(101, 60)) << "the frame";
    // The odd offsets take the lower right pixel of the 2 by 2 block; the frame check above takes
    // the upper left one.
    EXPECT_EQ(twice.At(2 * 110 + 1, 2 * 75 + 1), single.At(110, 75)) << "a button's face";
    if (!HasFont()) {
        GTEST_SKIP() << "no font on this machine: no text to look at";
    }
    int mixedBlocks = 0;
    // Both loops start at even coordinates and step by 2, so each block is exactly one toolkit
    // pixel of the first button, 2560 blocks in all. A picture that was only doubled would have no
    // mixed block.
    for (int32_t y = 2 * 72; y < 2 * 92; y += 2) {
        for (int32_t x = 2 * 102; x < 2 * 230; x += 2) {
            Argb first = twice.At(x, y);
            bool plain = twice.At(x + 1, y) == first && twice.At(x, y + 1) == first && twice.At(x + 1, y + 1) == first;
            mixedBlocks += plain ? 0 : 1;
        }
    }
    EXPECT_GT(mixedBlocks, 20);
}

} // namespace
} // namespace kivo::test
