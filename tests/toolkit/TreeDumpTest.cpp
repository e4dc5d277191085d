// The dump of a control tree: one line per control, exactly as tests read it.
#include <gtest/gtest.h>

#include <string>

#include "hosted/toolkit/script/TreeDump.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

using System::String;

// Builds forms in memory, has WriteTreeDump write them to a file, and compares the whole text, so
// any change in order, spacing or escaping fails. A path in a folder that does not exist must make
// it return false.
TEST(TreeDumpTest, FormThenItsChildrenIndented)
{
    Pointer<Form> form(new Form());
    form->set_Text(String("Kivo Launcher", -1));
    form->set_Opacity(0.8);
    // The dump shows outer bounds: a client area of 128 by 40 comes out as 132 by 64.
    form->set_ClientSize(System::Drawing::Size(128, 40));
    form->set_Location(System::Drawing::Point(892, 0));
    AddButton(*form.pointer, "SHELL.EX2", 0, 0, 128, 20);
    // The line end in this text must be dumped as \x0A, or the control would take two lines.
    AddButton(*form.pointer, "say \"hi\"\\now\n.APP", 0, 20, 128, 20);
    // Odd positions and sizes, even a negative height, are written as they are.
    AddButton(*form.pointer, "\xC3\xA9", -4, 2000000, 0, -1);
    form->Controls->Add(Pointer<Control>(new Control()));

    TempDir folder;
    std::string path = folder.path() + "/dump.txt";
    ASSERT_TRUE(WriteTreeDump(*form.pointer, path.c_str()));
    EXPECT_EQ(ReadFile(path),
        "System.Kivo.Forms.Form \"Kivo Launcher\" 892 0 132 64 opacity=0.80\n"
        "  System.Kivo.Forms.Button \"SHELL.EX2\" 0 0 128 20\n"
        "  System.Kivo.Forms.Button \"say \\\"hi\\\"\\\\now\\x0A.APP\" 0 20 128 20\n"
        "  System.Kivo.Forms.Button \"\xC3\xA9\" -4 2000000 0 -1\n"
        "  System.Kivo.Forms.Control \"\" 0 0 0 0\n");
}

TEST(TreeDumpTest, OpacityHasTwoDecimals)
{
    Pointer<Form> form(new Form());
    TempDir folder;
    std::string path = folder.path() + "/dump.txt";
    struct Case {
        double opacity;
        const char* shown;
    };
    for (Case c : {Case{1.0, "1.00"}, Case{0.0, "0.00"}, Case{0.8, "0.80"}, Case{1.0 / 3.0, "0.33"}}) {
        form->set_Opacity(c.opacity);
        // The same path is used in each pass, so the comparison below also shows that a new dump
        // replaces the old one.
        ASSERT_TRUE(WriteTreeDump(*form.pointer, path.c_str()));
        EXPECT_EQ(ReadFile(path), std::string("System.Kivo.Forms.Form \"\" 0 0 0 0 opacity=") + c.shown + "\n");
    }
}

TEST(TreeDumpTest, AFileThatCannotBeMadeIsAFailure)
{
    Pointer<Form> form(new Form());
    EXPECT_FALSE(WriteTreeDump(*form.pointer, "/nonexistent/dump.txt"));
}

} // namespace
} // namespace kivo::test
