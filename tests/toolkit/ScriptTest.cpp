// The event script: its lines as parsed, and its commands played into a running form.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/script/EventScript.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/RunChild.h"

namespace kivo::test {
namespace {

using Kind = ScriptCommand::Kind;

// Checks the event script at three levels: ParseScriptLine turns one line into a command,
// ScriptReader splits a source into lines, and RunForm plays a whole script into a form with
// buttons. The run tests fill a RunSetup and compare the exit status, output and errors in the
// ChildOutcome. The handlers print one "click" line for each click in the order they ran, and
// "returned" comes last, once the event loop has ended. A script that could not be played as
// written still lets the loop return, but gives status 1.
TEST(ScriptParseTest, LinesBecomeCommands)
{
    struct Case {
        const char* line;
        Kind kind;
        int32_t x;
        int32_t y;
        const char* text;
    };
    const Case cases[] = {
        {"", Kind::Skip, 0, 0, ""},
        {"   ", Kind::Skip, 0, 0, ""},
        {"# click A", Kind::Skip, 0, 0, ""},
        {"click SHELL.EX2", Kind::Click, 0, 0, "SHELL.EX2"},
        // Fields are parted by any run of spaces or tabs; the last one is the rest of the line.
        {"click  two  spaces ", Kind::Click, 0, 0, "two  spaces "},
        {"click\tA.EX2", Kind::Click, 0, 0, "A.EX2"},
        {"\tclickat\t10 \t 20", Kind::ClickAt, 10, 20, ""},
        {"dump \t out.txt", Kind::Dump, 0, 0, "out.txt"},
        {"close\t", Kind::Close, 0, 0, ""},
        {"click \t", Kind::Unknown, 0, 0, ""},
        {"click \xC3\xA9T\xC3\xA9.APP", Kind::Click, 0, 0, "\xC3\xA9T\xC3\xA9.APP"},
        {"click A\r", Kind::Click, 0, 0, "A"},
        {"clickat 10 -20", Kind::ClickAt, 10, -20, ""},
        {"press 1 2", Kind::Press, 1, 2, ""},
        {"release 3 4", Kind::Release, 3, 4, ""},
        {"move 5  6 ", Kind::Move, 5, 6, ""},
        {"wait 250", Kind::Wait, 0, 0, ""},
        {"screenshot /tmp/a b.png", Kind::Screenshot, 0, 0, "/tmp/a b.png"},
        {"dump out.txt", Kind::Dump, 0, 0, "out.txt"},
        {"close", Kind::Close, 0, 0, ""},
        {"click", Kind::Unknown, 0, 0, ""},
        {"clickat 10", Kind::Unknown, 0, 0, ""},
        {"clickat 10 20 30", Kind::Unknown, 0, 0, ""},
        {"press x 2", Kind::Unknown, 0, 0, ""},
        {"press 99999999999 2", Kind::Unknown, 0, 0, ""},
        {"wait -5", Kind::Unknown, 0, 0, ""},
        {"wait", Kind::Unknown, 0, 0, ""},
        {"screenshot", Kind::Unknown, 0, 0, ""},
        {"close now", Kind::Unknown, 0, 0, ""},
        {"Click A", Kind::Unknown, 0, 0, ""},
        {"jump 3", Kind::Unknown, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ScriptCommand command = ParseScriptLine(c.line);
        EXPECT_EQ(command.kind, c.kind) << c.line;
        // After a wrong kind the other fields would only add noise, so they are compared only when
        // the kind matched. For Unknown they are not compared, so callers must not read them.
        if (command.kind == c.kind && c.kind != Kind::Unknown) {
            EXPECT_EQ(command.x, c.x) << c.line;
            EXPECT_EQ(command.y, c.y) << c.line;
            EXPECT_EQ(command.text, c.text) << c.line;
        }
    }
    // The table has no column for milliseconds, so the number of a wait is checked here; its x and
    // y stay 0.
    EXPECT_EQ(ParseScriptLine("wait 250").milliseconds, 250);
}

TEST(ScriptParseTest, KeyNames)
{
    struct Case {
        const char* line;
        Key key;
        bool shift;
    };
    const Case cases[] = {
        {"key Tab", Key::Tab, false},
        {"key Shift+Tab", Key::Tab, true},
        {"key Enter", Key::Enter, false},
        {"key Space", Key::Space, false},
        {"key Up", Key::Up, false},
        {"key Down", Key::Down, false},
        {"key Left", Key::Left, false},
        {"key Right", Key::Right, false},
        {"key Home", Key::Home, false},
        {"key End", Key::End, false},
        {"key Escape", Key::Escape, false},
    };
    for (const Case& c : cases) {
        ScriptCommand command = ParseScriptLine(c.line);
        // ASSERT ends the test here, because key and shift say nothing about a command of another
        // kind.
        ASSERT_EQ(command.kind, Kind::Key) << c.line;
        EXPECT_EQ(command.key, c.key) << c.line;
        EXPECT_EQ(command.shift, c.shift) << c.line;
    }
    // Key names are matched with their case, and a name outside the table makes the whole line
    // Unknown instead of falling back to some default key.
    EXPECT_EQ(ParseScriptLine("key tab").kind, Kind::Unknown);
    EXPECT_EQ(ParseScriptLine("key F1").kind, Kind::Unknown);
}

TEST(ScriptReaderTest, ReadsEveryLineWithOrWithoutAFinalLineEnd)
{
    TempDir folder;
    EventWait wait;
    // Both texts must give the same four lines. The line end after "three" closes that line and
    // does not open an empty fifth one, while the empty line between "one" and "two" counts.
    for (const char* text : {"one\n\ntwo\nthree", "one\n\ntwo\nthree\n"}) {
        ScriptReader reader(wait);
        ASSERT_TRUE(reader.Open(folder.WriteFile("s.txt", text)));
        std::string line;
        std::string seen;
        // Any status but Line stops the loop, so a reader that gives up early shows as a shorter
        // `seen`.
        while (reader.Next(line) == ScriptReader::Status::Line) {
            // The brackets make an empty line visible, as "[]".
            seen += "[" + line + "]";
        }
        EXPECT_EQ(seen, "[one][][two][three]");
    }
    // A missing file is refused by Open, before any line is asked for.
    ScriptReader missing(wait);
    EXPECT_FALSE(missing.Open(folder.path() + "/none.txt"));
}

// The form stands at (100, 50); the middle of button i lies at (166, 82 + 20 i) on the screen.
std::string ClickAt(int button)
{
    // Button 2 gives "clickat 166 122". The line end is part of the result, so calls can be joined
    // into a script.
    return "clickat 166 " + std::to_string(82 + 20 * button) + "\n";
}

TEST(ScriptRunTest, ClickByTextRunsTheHandlersAndTheScriptEndEndsTheLoop)
{
    RunSetup setup;
    // The comment and the empty line must leave no trace in the errors, and without a "close" it
    // is the end of the script that lets the loop return.
    setup.script = "click B.EX2\n# a comment\n\nclick A.EX2\nclick B.EX2\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "click B.EX2\nclick A.EX2\nclick B.EX2\nreturned\n");
    EXPECT_EQ(outcome.errors, "");
}

TEST(ScriptRunTest, ClickFindsTheFirstControlWithTheWholeText)
{
    RunSetup setup;
    setup.buttons = {"A.EX2", "\xC3\xA9T\xC3\xA9 \"1\".APP", "A.EX2"};
    // "A.EX" is only the beginning of a button's text and must match nothing. "A.EX2" stands on
    // two buttons but must give a single click. Quotes inside the text are taken as they stand,
    // with no quoting rules in the script.
    setup.script = "click \xC3\xA9T\xC3\xA9 \"1\".APP\nclick A.EX\nclick A.EX2\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "click \xC3\xA9T\xC3\xA9 \"1\".APP\nclick A.EX2\nreturned\n");
    EXPECT_EQ(outcome.errors, "kivo: event script line 2: no control has the text \"A.EX\"\n");
    EXPECT_EQ(outcome.exitStatus, 1) << "a click that found nothing fails the run";
}

TEST(ScriptRunTest, PointerCommandsUseScreenCoordinates)
{
    struct Case {
        std::string script;
        std::string output;
    };
    // The heights 82, 102 and 122 are buttons A, B and C. A click needs press and release on the
    // same button: leaving it and coming back keeps the press, while a release elsewhere, as at
    // 900 700, uses it up, so the second release does nothing. The points 10 10 and 166 45 lie
    // outside the form, whose top is at 50.
    const Case cases[] = {
        {ClickAt(2) + ClickAt(0), "click C.EX2\nclick A.EX2\n"},
        {"clickat 10 10\nclickat 166 45\n", ""},
        {"press 166 102\nrelease 166 102\n", "click B.EX2\n"},
        {"press 166 102\nmove 166 122\nrelease 166 122\n", ""},
        {"press 166 102\nmove 5 5\nmove 166 102\nrelease 166 102\n", "click B.EX2\n"},
        {"press 166 102\nrelease 900 700\nrelease 166 102\n", ""},
        {"press 10 10\nrelease 166 102\n", ""},
    };
    for (const Case& c : cases) {
        RunSetup setup;
        setup.script = c.script;
        ChildOutcome outcome = RunForm(setup);
        // Cases without a click still expect "returned", which shows that the script was played to
        // its end.
        EXPECT_EQ(outcome.output, c.output + "returned\n") << c.script;
        EXPECT_EQ(outcome.errors, "") << c.script;
    }
}

TEST(ScriptRunTest, KeysMoveTheFocusAndClick)
{
    RunSetup setup;
    // The focus starts on A, so Enter clicks A. Tab and Space click B. Two Shift+Tab go from B to
    // A and round to C, which Enter clicks. Home goes to A, Down to B, and the last Enter clicks
    // B.
    setup.script =
        "key Enter\nkey Tab\nkey Space\nkey Shift+Tab\nkey Shift+Tab\nkey Enter\nkey Home\nkey Down\nkey Enter\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "click A.EX2\nclick B.EX2\nclick C.EX2\nclick B.EX2\nreturned\n");
}

TEST(ScriptRunTest, CloseEndsTheLoopAndTheRestIsNotPlayed)
{
    RunSetup setup;
    setup.script = "click A.EX2\nclose\nclick B.EX2\n";
    ChildOutcome outcome = RunForm(setup);
    // Lines left unplayed after a close are no failure, unlike lines that could not be understood.
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.output, "click A.EX2\nreturned\n");
}

TEST(ScriptRunTest, TheCloseBoxEndsTheLoop)
{
    // The close box is at the right end of the title bar: outer width 132, so about x 114..129.
    RunSetup setup;
    // This gives x 220, which is 120 from the form's left edge and so inside the box; y 60 is 10
    // below the form's top.
    setup.script = "clickat " + std::to_string(100 + 132 - 12) + " 60\nclick A.EX2\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "returned\n");
}

// The run goes on, but the script was not played as written: the program ends with status 1.
TEST(ScriptRunTest, UnknownLinesAreReportedOnceAndSkippedAndFailTheRun)
{
    RunSetup setup;
    // Line numbers in the reports start at 1 and count the good line between the bad ones.
    // "clickat 1" is refused because it lacks its y.
    setup.script = "jump 3\nclick A.EX2\nclickat 1\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "click A.EX2\nreturned\n");
    EXPECT_EQ(outcome.errors,
        "kivo: event script line 1: unknown command: jump 3\n"
        "kivo: event script line 3: unknown command: clickat 1\n");
    EXPECT_EQ(outcome.exitStatus, 1);
}

// A script's bytes reach a terminal only escaped, as the dump escapes text; a NUL is shown, and a file
// name with one (which the file system would cut) is no command.
TEST(ScriptRunTest, ReportedBytesAreEscapedAndANulIsNotCut)
{
    RunSetup setup;
    TempDir folder;
    using namespace std::string_literals;
    // Adjacent literals are joined before the s suffix applies, so the first three lines form one
    // std::string that keeps its NUL. Without the suffix the text would end at that NUL.
    setup.script = "jump \x1B[2J\x07\n"
                   "click A\x1B]0;title\x07\n"
                   "wait 1\0 junk\n"s +
                   "screenshot " + folder.path() + "/a\0b.png\n"s +
                   "jump \"caf\xC3\xA9\" \\ \x7F \xC2\x9B \xFF\xC3\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "returned\n");
    EXPECT_EQ(outcome.errors,
        "kivo: event script line 1: unknown command: jump \\x1B[2J\\x07\n"
        "kivo: event script line 2: no control has the text \"A\\x1B]0;title\\x07\"\n"
        "kivo: event script line 3: unknown command: wait 1\\x00 junk\n"
        "kivo: event script line 4: unknown command: screenshot " + folder.path() + "/a\\x00b.png\n"
        "kivo: event script line 5: unknown command: jump \\\"caf\xC3\xA9\\\" \\\\ \\x7F \\xC2\\x9B \\xFF\\xC3\n");
    // Had the name been cut at its NUL, the screenshot would have been written to this path.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/a"));
}

TEST(ScriptRunTest, LinesLongerThan64KiBAreReportedOnceAndSkipped)
{
    const std::string skipped = "kivo: event script line 1: longer than 65536 bytes, skipped\n";
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> environment;
        int stopAfterMs;
        std::string output;
        std::string errors;
    };
    // The limit counts the line without its line end: "# " and 65534 more bytes make exactly 65536
    // and pass as a comment. In the 20 MB case the next line must still be found and played, so
    // the rest of a long line has to be dropped up to its line end.
    const Case cases[] = {
        {"20 MB", std::string(20 << 20, 'x') + "\nclick A.EX2\n", {}, -1, "click A.EX2\n", skipped},
        {"64 KiB is still a line", "# " + std::string(65534, 'y') + "\nclick B.EX2\n", {}, -1, "click B.EX2\n", ""},
        {"at the end, without a line end", "click C.EX2\n" + std::string(70000, 'z'), {}, -1, "click C.EX2\n",
         "kivo: event script line 2: longer than 65536 bytes, skipped\n"},
        // Endless: memory stays bounded, the line is reported once, and the stop signal still ends it.
        {"/dev/zero", "", {"KIVO_EVENTS=/dev/zero"}, 300, "", skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSetup setup;
        setup.script = c.script;
        setup.environment = c.environment;
        setup.stopAfterMs = c.stopAfterMs;
        ChildOutcome outcome = RunForm(setup, 20000);
        EXPECT_FALSE(outcome.timedOut);
        // The stop signal alone does not fail a run; the status follows from whether anything was
        // reported.
        EXPECT_EQ(outcome.exitStatus, c.errors.empty() ? 0 : 1);
        EXPECT_EQ(outcome.output, c.output + "returned\n");
        EXPECT_EQ(outcome.errors, c.errors);
    }
}

TEST(ScriptRunTest, AFifoIsALiveScript)
{
    TempDir folder;
    std::string fifo = folder.path() + "/events";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer comes after the reader has opened, and pauses between its lines.
    pid_t writer = fork();
    // The child must leave through _exit: returning would run the rest of the tests a second time,
    // and exit would flush the output buffers copied from the parent.
    if (writer == 0) {
        usleep(200000);
        // Opening a FIFO for writing blocks until a reader has it open, so the order holds even if
        // the form takes longer than the 0.2 seconds slept above.
        int fd = open(fifo.c_str(), O_WRONLY);
        // Each command is 12 bytes long, its line end included.
        bool wrote = write(fd, "click B.EX2\n", 12) == 12;
        usleep(100000);
        wrote = wrote && write(fd, "click A.EX2\n", 12) == 12;
        // Exiting closes the only write end. The reader then sees the end of the script, which
        // ends the loop.
        _exit(wrote ? 0 : 1);
    }
    RunSetup setup;
    setup.environment = {"KIVO_EVENTS=" + fifo};
    ChildOutcome outcome = RunForm(setup, 10000);
    int status = 0;
    // The writer is collected only after the form has run, since it cannot finish before a reader
    // has opened the FIFO.
    waitpid(writer, &status, 0);
    EXPECT_EQ(outcome.output, "click B.EX2\nclick A.EX2\nreturned\n");
    EXPECT_EQ(outcome.errors, "");
}

TEST(ScriptRunTest, WaitTakesItsTime)
{
    RunSetup setup;
    setup.script = "wait 120\nclick C.EX2\n";
    // The steady clock does not jump when the system time is set.
    auto start = std::chrono::steady_clock::now();
    ChildOutcome outcome = RunForm(setup);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.output, "click C.EX2\nreturned\n");
    // Only the lower bound is checked, because starting the form and a busy machine add time of
    // their own.
    EXPECT_GE(took, std::chrono::milliseconds(120));
}

TEST(ScriptRunTest, TheScriptMayComeOnStandardInput)
{
    RunSetup setup;
    setup.scriptOnStandardInput = true;
    setup.script = "click C.EX2\nclick A.EX2\n";
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "click C.EX2\nclick A.EX2\nreturned\n");
}

TEST(ScriptRunTest, AScriptThatCannotBeReadIsReportedAndRunReturnsAndFails)
{
    TempDir folder;
    // The second source is a folder: it exists, but its contents cannot be read as a file. It must
    // give the same report as a missing path.
    for (const std::string& source : {std::string("/nonexistent/events.txt"), folder.path()}) {
        RunSetup setup;
        setup.environment = {"KIVO_EVENTS=" + source};
        ChildOutcome outcome = RunForm(setup);
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(outcome.output, "returned\n");
        EXPECT_EQ(outcome.errors, "kivo: cannot read the event script \"" + source + "\"\n");
    }
}

TEST(ScriptRunTest, AStopSignalEndsAWaitAndRunReturns)
{
    RunSetup setup;
    // The wait would last 20 seconds and the signal comes after 50 ms, so the wait has to be
    // broken off, not sat out.
    setup.script = "wait 20000\nclick A.EX2\n";
    setup.stopAfterMs = 50;
    ChildOutcome outcome = RunForm(setup, 10000);
    EXPECT_FALSE(outcome.timedOut);
    // A stop during a wait is an orderly end with status 0, though the click after it is never
    // played.
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.output, "returned\n");
}

} // namespace
} // namespace kivo::test
