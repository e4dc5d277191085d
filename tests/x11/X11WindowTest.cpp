// The X11 display's windows on a private Xvfb: properties, size and place, pixels, screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/x11/X11DisplayFixture.h"

namespace kivo::test {
namespace {

using Kind = DisplayEvent::Kind;

// The rest of the file counts on this 1024 by 768: the heights cut to 768, the visible widths and
// the size in the screenshot's header.
TEST_F(X11DisplayTest, ScreenIsTheServersScreen)
{
    EXPECT_EQ(display_->ScreenWidth(), 1024);
    EXPECT_EQ(display_->ScreenHeight(), 768);
}

TEST_F(X11DisplayTest, WindowStandsWhereTheBoundsSayWithoutDecorations)
{
    // 884 + 140 = 1024, so the window ends exactly at the screen's right edge and its visible part
    // is the whole of it.
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{884, 0, 140, 90}, "Kivo Launcher", 0.8);
    unsigned long id = client_->WaitForWindow("Kivo Launcher", 2000);
    ASSERT_NE(id, 0u);
    WindowBox box = client_->Box(id);
    EXPECT_EQ(box.x, 884);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 140);
    EXPECT_EQ(box.height, 90);
    EXPECT_EQ(window->Visible().x, 0);
    EXPECT_EQ(window->Visible().width, 140);
    EXPECT_EQ(window->Visible().height, 90);

    std::string type;
    std::vector<long> opacity = client_->Longs(id, "_NET_WM_WINDOW_OPACITY", &type);
    ASSERT_EQ(opacity.size(), 1u);
    // Longs gives each item as a long, which may be wider than 32 bits; the cast keeps the low 32,
    // so a carried sign does not matter. 0.8 of 0xFFFFFFFF is 0xCCCCCCCC.
    EXPECT_EQ(static_cast<uint32_t>(opacity[0]), 0xCCCCCCCCu);
    EXPECT_EQ(type, "CARDINAL");

    // The items are flags, functions, decorations, input mode and status: flag 2 says that the
    // decorations item counts, and its 0 asks for none.
    EXPECT_EQ(client_->Longs(id, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0, 0, 0}));

    // WM_NORMAL_HINTS begins with flags, x, y, width, height.
    std::vector<long> hints = client_->Longs(id, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 5u);
    const long usPosition = 1;
    const long pPosition = 4;
    // Masked, so that other flags may be set too; the position has to be marked both as the user's
    // and as the program's, 1 | 4 = 5.
    EXPECT_EQ(hints[0] & (usPosition | pPosition), usPosition | pPosition);
    EXPECT_EQ(hints[1], 884);
    EXPECT_EQ(hints[2], 0);
    EXPECT_EQ(hints[3], 140);
    EXPECT_EQ(hints[4], 90);

    std::vector<long> protocols = client_->Longs(id, "WM_PROTOCOLS");
    // The list may name other protocols in whatever order; the close request just has to be among
    // them.
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), client_->AtomOf("WM_DELETE_WINDOW")), protocols.end());
    EXPECT_EQ(client_->Longs(id, "_NET_WM_PID"), (std::vector<long>{static_cast<long>(getpid())}));
}

TEST_F(X11DisplayTest, TitleGoesToBothNameProperties)
{
    struct Case {
        const char* title;
        // The bytes WM_NAME must hold. The window is also looked up by them, since XClient
        // compares raw WM_NAME bytes and not the UTF-8 title.
        std::string legacyBytes;
        const char* legacyType;
    };
    const Case cases[] = {
        {"Kivo Launcher", "Kivo Launcher", "STRING"},
        // Latin-1 text is what WM_NAME's STRING holds.
        {"Caf\xC3\xA9", "Caf\xE9", "STRING"},
        // Beyond Latin-1 only UTF-8 can say it.
        {"Kivo \xE2\x9C\x93", "Kivo \xE2\x9C\x93", "UTF8_STRING"},
    };
    for (const Case& c : cases) {
        WindowSpec request;
        request.bounds = Rect{0, 0, 50, 50};
        request.title = c.title;
        std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
        ASSERT_NE(window, nullptr);
        // MappedWindowsNamed looks once without waiting, so the window has to be on the screen by
        // then; its exposure tells that it is.
        ASSERT_TRUE(WaitFor(*display_, Kind::Expose).has_value());
        std::vector<unsigned long> all = client_->MappedWindowsNamed(c.legacyBytes);
        // The titles differ from case to case, so a window left from the round before would not be
        // counted here.
        ASSERT_EQ(all.size(), 1u) << c.title;
        std::string type;
        EXPECT_EQ(client_->Text(all[0], "WM_NAME", &type), c.legacyBytes);
        EXPECT_EQ(type, c.legacyType) << c.title;
        EXPECT_EQ(client_->Text(all[0], "_NET_WM_NAME", &type), c.title);
        EXPECT_EQ(type, "UTF8_STRING");
    }
}

TEST_F(X11DisplayTest, OpacityBecomesTheCardinalWindowManagersRead)
{
    struct Case {
        double opacity;
        // No value means that the property must be missing, as for 1.0 and for 2.0 above it; -1.0
        // is taken as 0.
        std::optional<uint32_t> property;
    };
    // Half of 0xFFFFFFFF is 2147483647.5, and 0x80000000 is that rounded up; cutting the fraction
    // off would give 0x7FFFFFFF.
    const Case cases[] = {
        {0.8, 0xCCCCCCCCu}, {0.5, 0x80000000u}, {0.0, 0u}, {-1.0, 0u}, {1.0, std::nullopt}, {2.0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DisplayWindow> window = OpenShown(Rect{0, 0, 20, 20}, "Opacity", c.opacity);
        std::vector<unsigned long> all = client_->MappedWindowsNamed("Opacity");
        ASSERT_EQ(all.size(), 1u);
        std::vector<long> values = client_->Longs(all[0], "_NET_WM_WINDOW_OPACITY");
        if (c.property.has_value()) {
            ASSERT_EQ(values.size(), 1u) << c.opacity;
            EXPECT_EQ(static_cast<uint32_t>(values[0]), *c.property) << c.opacity;
        } else {
            EXPECT_TRUE(values.empty()) << c.opacity;
        }
        // The cases share one title, so this window must be gone before the next one opens, or two
        // would be found where one is asserted.
        window.reset();
        ASSERT_TRUE(client_->WaitForNoWindow("Opacity", 2000));
    }
}

TEST_F(X11DisplayTest, WindowLargerThanTheScreenIsMadeNoLarger)
{
    struct Case {
        Rect bounds;
        WindowBox box;
        // In window coordinates, not the screen's: a window at -50 whose width is cut to 1024 ends
        // at screen column 974, so its visible part starts at 50 and is 974 wide.
        Rect visible;
    };
    // The size is cut to the screen's size whatever the position: 100 rows from row 700 stay 100
    // in the box, though just 768 - 700 = 68 of them are visible.
    const Case cases[] = {
        // 2,000 entries of 20 pixels: only the screen's height is made.
        {Rect{894, 0, 130, 40000}, WindowBox{894, 0, 130, 768}, Rect{0, 0, 130, 768}},
        // Past X11's largest size too.
        {Rect{0, 0, 100, 2000000}, WindowBox{0, 0, 100, 768}, Rect{0, 0, 100, 768}},
        // Reaching off the left: the visible part starts inside the window.
        {Rect{-50, 10, 5000, 20}, WindowBox{-50, 10, 1024, 20}, Rect{50, 0, 974, 20}},
        {Rect{500, 700, 100, 100}, WindowBox{500, 700, 100, 100}, Rect{0, 0, 100, 68}},
    };
    for (const Case& c : cases) {
        WindowSpec request;
        request.bounds = c.bounds;
        request.title = "Large";
        std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
        ASSERT_NE(window, nullptr);
        // The requests go out with the first wait.
        Collect(*display_, 50);
        unsigned long id = client_->WaitForWindow("Large", 2000);
        ASSERT_NE(id, 0u);
        WindowBox box = client_->Box(id);
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
        Rect visible = window->Visible();
        EXPECT_EQ(visible.x, c.visible.x);
        EXPECT_EQ(visible.y, c.visible.y);
        EXPECT_EQ(visible.width, c.visible.width);
        EXPECT_EQ(visible.height, c.visible.height);
        // WaitForWindow takes the first window of that title, so the old one has to go before the
        // next case or its box might be measured instead.
        window.reset();
        ASSERT_TRUE(client_->WaitForNoWindow("Large", 2000));
    }
}

// Opening such a window is no failure: the caller gets a window as usual, and the empty visible
// area is what tells it that there is nothing to draw.
TEST_F(X11DisplayTest, WindowEntirelyOffScreenShowsNothing)
{
    WindowSpec request;
    request.bounds = Rect{3000, 0, 100, 100};
    std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible().Empty());
}

TEST_F(X11DisplayTest, PresentShowsTheCanvasAreaAsked)
{
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{10, 20, 64, 32});
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset(window->Visible()));
    canvas.Fill(canvas.Area(), 0xFF112233);
    window->Present(canvas, canvas.Area());
    // The whole canvas changes colour but a corner of it is presented, so the old colour must
    // survive on the screen outside that corner.
    canvas.Fill(canvas.Area(), 0xFF445566);
    window->Present(canvas, Rect{0, 0, 8, 8});
    // ScreenPixel keeps the colour channels alone, so the canvas's 0xFF445566 is read back without
    // its top byte.
    EXPECT_EQ(PixelOnceItIs(*client_, 10 + 1, 20 + 1, 0x445566u), 0x445566u);
    EXPECT_EQ(PixelOnceItIs(*client_, 10 + 7, 20 + 7, 0x445566u), 0x445566u);
    // An 8 by 8 area covers columns and rows 0 to 7, so (8, 8) is the first pixel beyond it; (63,
    // 31) is the window's last one.
    EXPECT_EQ(PixelOnceItIs(*client_, 10 + 8, 20 + 8, 0x112233u), 0x112233u);
    EXPECT_EQ(PixelOnceItIs(*client_, 10 + 63, 20 + 31, 0x112233u), 0x112233u);
}

TEST_F(X11DisplayTest, PresentPlacesACanvasThatStandsForPartOfTheWindow)
{
    // Its top 100 rows lie above the screen, so the canvas starts at window row 100.
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{200, -100, 40, 300});
    Rect visible = window->Visible();
    ASSERT_EQ(visible.y, 100);
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset(visible));
    canvas.Fill(canvas.Area(), 0xFF000000);
    // Fill and Present take window coordinates here: row 100 is the canvas's first and lands on
    // screen row -100 + 100 = 0, and row 150 on screen row 50.
    canvas.Fill(Rect{0, 100, 40, 1}, 0xFFFF0000);
    canvas.Fill(Rect{0, 150, 40, 1}, 0xFF00FF00);
    window->Present(canvas, visible);
    EXPECT_EQ(PixelOnceItIs(*client_, 220, 0, 0xFF0000u), 0xFF0000u);
    EXPECT_EQ(PixelOnceItIs(*client_, 220, 50, 0x00FF00u), 0x00FF00u);
    // The row below the green line is still black, so the line was neither stretched nor shifted.
    EXPECT_EQ(PixelOnceItIs(*client_, 220, 51, 0x000000u), 0x000000u);
}

TEST_F(X11DisplayTest, ScreenshotWritesTheScreenAsPng)
{
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{0, 0, 16, 16});
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset(window->Visible()));
    canvas.Fill(canvas.Area(), 0xFFABCDEF);
    window->Present(canvas, canvas.Area());
    TempDir folder;
    std::string path = folder.path() + "/screen.png";
    ASSERT_TRUE(display_->Screenshot(path.c_str()));
    std::string png = ReadFile(path);
    // A PNG has 8 bytes of signature, then the first chunk's length and type, 4 bytes each, then
    // width and height: both are there once 24 bytes are.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The bytes go through unsigned char because a plain char may be negative and would spill its
    // sign into the higher bytes. 1024 is stored as 00 00 04 00.
    auto bigEndian = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(bigEndian(16), 1024);
    EXPECT_EQ(bigEndian(20), 768);
    // The folder "missing" was not made, so the file cannot be created, and that has to come back
    // as false.
    EXPECT_FALSE(display_->Screenshot((folder.path() + "/missing/screen.png").c_str()));
}

TEST(X11DisplayOtherDepth, SixteenBitScreenGetsConvertedPixels)
{
    if (XServer::FindOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb not found: X11 tests skipped";
    }
    // Declared before the display and the client and so destroyed after them: they close their
    // connections while the server still runs.
    XServer server;
    ASSERT_TRUE(server.Start("640x480x16")) << server.Error();
    EventWait wait;
    std::unique_ptr<Display> display = OpenX11(server.Name(), wait);
    ASSERT_NE(display, nullptr);
    XClient client(server.Name());
    WindowSpec request;
    request.bounds = Rect{0, 0, 30, 10};
    std::unique_ptr<DisplayWindow> window = display->OpenWindow(request);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor(*display, Kind::Expose).has_value());
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset(window->Visible()));
    canvas.Fill(Rect{0, 0, 10, 10}, 0xFFFF0000);
    canvas.Fill(Rect{10, 0, 10, 10}, 0xFF00FF00);
    canvas.Fill(Rect{20, 0, 10, 10}, 0xFF0000FF);
    window->Present(canvas, canvas.Area());
    // The value is the raw 5-6-5 pixel: five full bits of red moved up by 11 give 0xF800, six of
    // green moved up by 5 give 0x07E0, and five of blue give 0x001F.
    EXPECT_EQ(PixelOnceItIs(client, 5, 5, 0xF800u), 0xF800u);
    EXPECT_EQ(PixelOnceItIs(client, 15, 5, 0x07E0u), 0x07E0u);
    EXPECT_EQ(PixelOnceItIs(client, 25, 5, 0x001Fu), 0x001Fu);
    TempDir folder;
    EXPECT_TRUE(display->Screenshot((folder.path() + "/screen.png").c_str()));
}

TEST(X11DisplayOpen, UnreachableServerGivesNoDisplay)
{
    std::string reason;
    EventWait wait;
    // Called directly and not through OpenX11, which would count a missing display as a failed
    // expectation; here null and its reason are the expected result.
    EXPECT_EQ(OpenX11Display(":65000", reason, wait), nullptr);
    EXPECT_EQ(reason, "no X server answers there");
}

// An authority file of one MIT-MAGIC-COOKIE-1 for every host and display.
std::string CookieFile()
{
    std::string file;
    // Appends one counted field: its length in two bytes, high byte first, then the bytes.
    // "MIT-MAGIC-COOKIE-1" has 18, so it is preceded by 0x00 0x12.
    auto field = [&](const std::string& bytes) {
        file += static_cast<char>(bytes.size() >> 8);
        file += static_cast<char>(bytes.size() & 0xFF);
        file += bytes;
    };
    file += std::string("\xFF\xFF", 2);
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field("0123456789abcdef");
    return file;
}

TEST(X11DisplayOpen, AServerThatRefusesTheClientIsNotTakenForNone)
{
    if (XServer::FindOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb not found: the refusal not tried";
    }
    TempDir folder;
    std::string cookie = folder.WriteFile("server.auth", CookieFile());
    XServer server;
    // With an authority file the server asks clients for a cookie from it, so it is running and
    // reachable and yet turns this one away.
    ASSERT_TRUE(server.Start("640x480x24", 10000, {"-auth", cookie})) << server.Error();
    // The client has no cookie at all.
    std::string none = folder.WriteFile("client.auth", "");
    // In a child, so that the changed XAUTHORITY does not reach the other tests and what is
    // written to the error stream can be checked by itself.
    ChildOutcome outcome = RunInChild([&] {
        setenv("XAUTHORITY", none.c_str(), 1);
        std::string reason;
        EventWait wait;
        std::unique_ptr<Display> display = OpenX11Display(server.Name().c_str(), reason, wait);
        std::printf("%s %s\n", display == nullptr ? "none" : "opened", reason.c_str());
    });
    EXPECT_EQ(outcome.output, "none an X server answers there but refuses the connection (see XAUTHORITY)\n");
    // The caller says it in its one line: Xlib's own words and blank line would come before it.
    EXPECT_EQ(outcome.errors, "");
}

} // namespace
} // namespace kivo::test
