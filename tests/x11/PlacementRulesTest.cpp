// The X11 display's rules for where and how large: which monitor is the screen, and the scale Xft.dpi asks for.
#include <gtest/gtest.h>

#include <vector>

#include "hosted/x11/X11Monitors.h"
#include "hosted/x11/X11Scale.h"

namespace kivo::test {
namespace {

TEST(PlacementRulesTest, ThePrimaryMonitorElseTheOneAtTheOriginElseTheFirst)
{
    Monitor left{Rect{0, 0, 1280, 1024}, false};
    Monitor right{Rect{1280, 400, 768, 600}, false};
    Monitor rightPrimary{Rect{1280, 0, 768, 600}, true};
    Monitor offOrigin{Rect{0, 200, 1280, 1024}, false};
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        int picked;
    };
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

} // namespace
} // namespace kivo::test
