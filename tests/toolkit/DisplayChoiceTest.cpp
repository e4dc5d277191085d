// The rule that picks the display, over a table of made-up displays and a made-up environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hosted/toolkit/DisplayChoice.h"

namespace kivo::test {
namespace {

class NamedDisplay : public Display {
public:
    explicit NamedDisplay(std::string label) : label(std::move(label)) {}
    int32_t ScreenWidth() const override { return 1; }
    int32_t ScreenHeight() const override { return 1; }
    ScaleFactor Scale() const override { return ScaleFactor(); }
    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec&) override { return nullptr; }
    bool WaitEvent(DisplayEvent&, int32_t) override { return false; }
    bool Screenshot(const char*) override { return false; }

    std::string label;
};

// A server named "down" cannot be reached; one named "shy" gives way where it may, else makes do and
// says so; while "stop" opens, a stop signal comes.
template <const char* kName>
DisplayOpening OpenNamed(const char* named, bool mayGiveWay, EventWait&)
{
    DisplayOpening opening;
    std::string server = named != nullptr ? named : "-";
    if (server == "down") {
        opening.reason = "it is down";
    } else if (server == "stop") {
        opening.stopped = true;
    } else if (server == "shy" && mayGiveWay) {
        opening.reason = "it is shy";
        opening.givesWay = true;
    } else {
        opening.display = std::make_unique<NamedDisplay>(std::string(kName) + "@" + server);
        opening.notice = server == "shy" ? "it is shy" : "";
    }
    return opening;
}

constexpr char kAlpha[] = "alpha";
constexpr char kBeta[] = "beta";
constexpr char kHeadless[] = "headless";
const DisplayRow kAlphaRow{kAlpha, "ALPHA_SERVER", OpenNamed<kAlpha>};
const DisplayRow kBetaRow{kBeta, "BETA_SERVER", OpenNamed<kBeta>};
const DisplayRow kHeadlessRow{kHeadless, nullptr, OpenNamed<kHeadless>};
const DisplayRow* const kRows[] = {&kAlphaRow, &kBetaRow, &kHeadlessRow};

std::map<std::string, std::string> environment;

const char* Lookup(const char* name)
{
    auto found = environment.find(name);
    return found != environment.end() ? found->second.c_str() : nullptr;
}

TEST(DisplayChoiceTest, TheSettingChoosesElseTheFirstDisplayTheEnvironmentNames)
{
    struct Case {
        std::map<std::string, std::string> environment;
        // The display opened ("name@server"), or the error line.
        std::string expected;
        // The line said as the display opens.
        std::string notice = "";
    };
    const Case cases[] = {
        {{{"ALPHA_SERVER", ":1"}}, "alpha@:1"},
        {{{"BETA_SERVER", "b"}}, "beta@b"},
        {{{"ALPHA_SERVER", ":1"}, {"BETA_SERVER", "b"}}, "alpha@:1"},
        // Set but empty names nothing.
        {{{"ALPHA_SERVER", ""}, {"BETA_SERVER", "b"}}, "beta@b"},
        {{{"KIVO_DISPLAY", ""}, {"ALPHA_SERVER", ":1"}}, "alpha@:1"},
        {{{"KIVO_DISPLAY", "headless"}, {"ALPHA_SERVER", ":1"}}, "headless@-"},
        {{{"KIVO_DISPLAY", "beta"}, {"ALPHA_SERVER", ":1"}, {"BETA_SERVER", "b"}}, "beta@b"},
        {{{"KIVO_DISPLAY", "beta"}, {"ALPHA_SERVER", ":1"}}, "kivo: KIVO_DISPLAY=beta but BETA_SERVER is not set"},
        {{{"KIVO_DISPLAY", "gamma"}, {"ALPHA_SERVER", ":1"}},
            "kivo: KIVO_DISPLAY=gamma is no display of this build (alpha, beta, headless)"},
        // A display the environment names that cannot be opened leaves it to the next one it names,
        // with one line that names both; one asked for by the setting does not.
        {{{"ALPHA_SERVER", "down"}, {"BETA_SERVER", "b"}}, "beta@b",
            "kivo: cannot open the alpha display \"down\": it is down; the beta display \"b\" is used instead"},
        {{{"ALPHA_SERVER", "down"}, {"BETA_SERVER", "shy"}}, "beta@shy",
            "kivo: cannot open the alpha display \"down\": it is down; the beta display \"shy\" is used instead, and it is shy"},
        {{{"ALPHA_SERVER", "down"}, {"BETA_SERVER", "down"}},
            "kivo: cannot open the alpha display \"down\" (it is down) nor the beta display \"down\" (it is down)"},
        {{{"KIVO_DISPLAY", "alpha"}, {"ALPHA_SERVER", "down"}, {"BETA_SERVER", "b"}},
            "kivo: cannot open the alpha display \"down\": it is down"},
        {{{"KIVO_DISPLAY", "alpha"}, {"ALPHA_SERVER", "down"}},
            "kivo: cannot open the alpha display \"down\": it is down"},
        // A stop signal while one opens ends the choice: nothing else is tried, and there is no error.
        {{{"ALPHA_SERVER", "stop"}, {"BETA_SERVER", "b"}}, "stopped"},
        {{{"ALPHA_SERVER", "down"}, {"BETA_SERVER", "stop"}}, "stopped"},
        {{{"ALPHA_SERVER", "shy"}, {"BETA_SERVER", "stop"}}, "stopped"},
        // One that gives way leaves it to the next one the environment names, not to headless.
        {{{"ALPHA_SERVER", "shy"}, {"BETA_SERVER", "b"}}, "beta@b"},
        {{{"KIVO_DISPLAY", "alpha"}, {"ALPHA_SERVER", "shy"}, {"BETA_SERVER", "b"}}, "beta@b"},
        // When that one cannot be opened either (a stale name), the one that gave way makes do.
        {{{"ALPHA_SERVER", "shy"}, {"BETA_SERVER", "down"}}, "alpha@shy",
            "kivo: cannot open the beta display \"down\": it is down; the alpha display is used instead, and it is shy"},
        {{{"ALPHA_SERVER", "shy"}}, "alpha@shy", "kivo: it is shy"},
        {{{"BETA_SERVER", "shy"}}, "beta@shy", "kivo: it is shy"},
        // The headless display is never a fallback.
        {{}, "kivo: no display: set ALPHA_SERVER or BETA_SERVER, or KIVO_DISPLAY=headless"},
    };
    EventWait wait;
    for (const Case& c : cases) {
        environment = c.environment;
        DisplayChoice choice = ChooseDisplay(kRows, 3, Lookup, wait);
        std::string got = choice.display != nullptr ? static_cast<NamedDisplay&>(*choice.display).label : choice.error;
        if (choice.stopped) {
            got = "stopped";
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(choice.display == nullptr && !choice.stopped, !choice.error.empty()) << c.expected;
        EXPECT_EQ(choice.notice, c.notice) << c.expected;
    }
}

} // namespace
} // namespace kivo::test
