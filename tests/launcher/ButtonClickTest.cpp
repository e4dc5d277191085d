// The click handler: the path built from a button's text and the exact bytes sent to the OS.
#include <gtest/gtest.h>

#include <string>

#include "core/Pointer.h"
#include "launcher/Launcher.h"
#include "platform/Button.h"
#include "platform/EventArgs.h"
#include "platform/String.h"
#include "tests/launcher/FakeKivoAPI.h"
#include "tests/support/ChildProcess.h"

namespace kivo::test {
namespace {

using System::String;
using System::Kivo::Forms::Button;

// Presses a button labelled with `utf8Text` on a fresh form and returns the bytes sent, NUL included.
std::string PathSentFor(const char* utf8Text)
{
    Fake() = FakeOs();
    Pointer<Launcher> form(new Launcher());
    Pointer<Button> button(new Button());
    button->set_Text(String(utf8Text, -1));
    form->button_Click(Pointer<System::Object>(button.pointer), Pointer<System::EventArgs>());
    EXPECT_EQ(Fake().startedPaths.size(), 1u);
    EXPECT_EQ(Fake().startedModes, std::vector<int>{0});
    return Fake().startedPaths.empty() ? "" : Fake().startedPaths[0];
}

struct ClickCase {
    const char* text;
    std::string sent;
};

class ButtonClickPathTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ButtonClickPathTest, SendsThePathOfTheProgram)
{
    EXPECT_EQ(PathSentFor(GetParam().text), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ButtonClickPathTest,
    ::testing::Values(ClickCase{"EDIT.EX2", std::string("/APPS/KIVOFRMS/EDIT.EX2\0", 24)},
                      ClickCase{"TOOL.ELF", std::string("/APPS/KIVOFRMS/TOOL.ELF\0", 24)},
                      ClickCase{"TOOL.EL2", std::string("/APPS/KIVOFRMS/TOOL.EL2\0", 24)},
                      ClickCase{"TOOL.EXE", std::string("/APPS/KIVOFRMS/TOOL.EXE\0", 24)},
                      ClickCase{"HELLO.APP", std::string("/APPS/KIVOFRMS/HELLO.APP/HELLO.EX2\0", 35)},
                      ClickCase{".APP", std::string("/APPS/KIVOFRMS/.APP/.EX2\0", 25)},
                      // Five characters, two of them above 127 (a two-byte and a four-byte sequence).
                      ClickCase{"A\xC3\xA9" "B\xF0\x9F\x98\x80" "C", std::string("/APPS/KIVOFRMS/A?B?C\0", 21)},
                      ClickCase{"\x7F.EX2", std::string("/APPS/KIVOFRMS/\x7F.EX2\0", 21)},
                      ClickCase{"CAF\xC3\x89.APP", std::string("/APPS/KIVOFRMS/CAF?.APP/CAF?.EX2\0", 33)}));

TEST(ButtonClickTest, SamePathWhateverTheFormAndEventData)
{
    Fake() = FakeOs();
    Pointer<Launcher> oneForm(new Launcher());
    Pointer<Launcher> otherForm(new Launcher());
    Pointer<Button> button(new Button());
    button->set_Text(String("EDIT.EX2", -1));
    Pointer<System::EventArgs> data(new System::EventArgs());
    oneForm->button_Click(Pointer<System::Object>(button.pointer), Pointer<System::EventArgs>());
    otherForm->button_Click(Pointer<System::Object>(button.pointer), data);
    ASSERT_EQ(Fake().startedPaths.size(), 2u);
    EXPECT_EQ(Fake().startedPaths[0], Fake().startedPaths[1]);
    // Each press makes exactly one request and leaves the shares as they were.
    EXPECT_EQ(button->refCount, 1);
    EXPECT_EQ(data->refCount, 1);
}

TEST(ButtonClickTest, EmptySenderIsANullReference)
{
    ChildOutcome outcome = RunInChild([] {
        Pointer<Launcher> form(new Launcher());
        form->button_Click(Pointer<System::Object>(), Pointer<System::EventArgs>());
    });
    EXPECT_EQ(outcome.output, "ERROR: [Pointer] null reference exception\n");
    EXPECT_EQ(outcome.exitStatus, 1);
}

} // namespace
} // namespace kivo::test
