// Keymaps that crash the keymap compiler or ask it for all memory: the trial in a child refuses them
// in one line and in bounded time, the keymap before stays, and the program goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/WaylandKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"

namespace kivo {
namespace {

constexpr uint32_t kKeyEscape = 1;
constexpr char kCannotCompile[] = "kivo: the Wayland compositor's keymap cannot be compiled; ";
constexpr char kKept[] = "keys go on with the keymap before it\n";
constexpr char kNone[] = "keys do nothing until another comes\n";

// A keymap text as a compositor hands it: in a file, with its NUL, the size counting it.
int KeymapFile(const std::string& text, size_t& size)
{
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    size = text.size() + 1;
    if (fd < 0 || write(fd, text.c_str(), size) != static_cast<ssize_t>(size)) {
        return -1;
    }
    return fd;
}

// The fuzzer's seeds begin with a byte of its own; the text follows.
std::string SeedText(const char* name)
{
    return test::ReadFile(std::string(KIVO_KEYMAP_SEEDS) + "/" + name).substr(1);
}

struct HostileCase {
    const char* what;
    std::string text;
    const char* refusal;
};

TEST(KeymapTrialTest, AHostileKeymapIsRefusedAndTheOneBeforeStays)
{
    const HostileCase cases[] = {
        {"a parser fault", SeedText("parser-fault"), kCannotCompile},
        {"another parser fault", SeedText("parser-fault-2"), kCannotCompile},
        {"an assertion at keycode 900000000", SeedText("keycode-900000000"), kCannotCompile},
        {"gigabytes for keycode 110000000", SeedText("keycode-110000000"), kCannotCompile},
        {"more than 1 MiB", std::string((1u << 20) + 1, ' '), "kivo: the Wayland compositor's keymap is larger than 1 MiB; "},
    };
    for (const HostileCase& c : cases) {
        for (bool before : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (before ? ", after a good keymap" : ", as the first keymap"));
            double start = test::NowMs();
            test::ChildOutcome outcome = test::RunInChild([&] {
                EventWait wait;
    KeyboardMap keys;
                if (before && !keys.LoadNames("us")) {
                    printf("no XKB data\n");
                    return;
                }
                size_t size = 0;
                int fd = KeymapFile(c.text, size);
                keys.Take(fd, static_cast<uint32_t>(size));
                keys.Settle(wait);
                DisplayEvent event;
                bool translated = keys.Translate(kKeyEscape, true, event);
                printf("%s\n", !translated ? "no keys" : event.key == Key::Escape ? "Escape" : "another key");
            });
            if (outcome.output == "no XKB data\n") {
                GTEST_SKIP() << "no XKB data (xkb-data) to compile a keymap from";
            }
            EXPECT_EQ(outcome.exitStatus, 0);
            EXPECT_EQ(outcome.output, before ? "Escape\n" : "no keys\n");
            EXPECT_EQ(outcome.errors, std::string(c.refusal) + (before ? kKept : kNone));
            // The trial's own bounds: two seconds of processor time, five on the clock.
            EXPECT_LT(test::NowMs() - start, 6000);
        }
    }
}

// The trial's child ends, and is reaped: none is left behind, whatever it met; also where the kernel
// reaps the children itself, as once the launcher has started a program, and the answer is all
// there is to go by.
TEST(KeymapTrialTest, NoChildOutlivesItsTrial)
{
    for (bool kernelReaps : {false, true}) {
        SCOPED_TRACE(kernelReaps ? "the kernel reaps" : "the trial reaps");
        test::ChildOutcome outcome = test::RunInChild([&] {
            if (kernelReaps) {
                struct sigaction action{};
                action.sa_handler = SIG_DFL;
                action.sa_flags = SA_NOCLDWAIT;
                sigaction(SIGCHLD, &action, nullptr);
            }
            for (const char* seed : {"seed", "parser-fault", "keycode-110000000"}) {
                EventWait wait;
                KeyboardMap keys;
                size_t size = 0;
                int fd = KeymapFile(SeedText(seed), size);
                keys.Take(fd, static_cast<uint32_t>(size));
                keys.Settle(wait);
                DisplayEvent event;
                printf("%s %s\n", seed, keys.Translate(kKeyEscape, true, event) ? "keys" : "no keys");
            }
            std::string children = test::ReadFile("/proc/self/task/" + std::to_string(getpid()) + "/children");
            printf("children: [%s]\n", children.c_str());
        });
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
        EXPECT_EQ(outcome.output, "seed keys\nparser-fault no keys\nkeycode-110000000 no keys\nchildren: []\n") << outcome.errors;
    }
}

} // namespace
} // namespace kivo
