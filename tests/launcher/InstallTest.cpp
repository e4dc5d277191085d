// The installation: the build installed into a temporary prefix, and its kivo-launcher started there.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/LauncherRun.h"

namespace kivo::test {
namespace {

class InstallTest : public ::testing::Test {
protected:
    // One installation for the tests of this process.
    static void SetUpTestSuite()
    {
        prefix_ = new TempDir();
        // Under the strictest umask a builder may have: what it installs must still be usable by all.
        installed_ = RunProgram({"/bin/sh", "-c", "umask 077 && exec \"$@\"", "sh", KIVO_CMAKE_COMMAND, "--install",
                                 KIVO_BUILD_DIR, "--prefix", prefix_->path()},
                                {"DESTDIR"}, 60000);
        // The build's own root holds the same demo programs; this one marks the installed root.
        prefix_->WriteFile("lib/kivo/root/APPS/KIVOFRMS/MARK.EX2", "", 0755);
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }

    void SetUp() override { ASSERT_EQ(installed_.exitStatus, 0) << installed_.output << installed_.errors; }

    static std::string Prefix() { return prefix_->path(); }
    static std::string Command() { return Prefix() + "/bin/kivo-launcher"; }

    // A headless run of the installed command with an empty script and the KIVO_ROOT setting given
    // ("KIVO_ROOT" alone removes it), in a home of its own without a Kivo root, then `more`.
    ChildOutcome RunInstalled(const std::string& root, const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> environment = work_.Environment("");
        std::erase_if(environment, [](const std::string& e) { return e.starts_with("KIVO_ROOT"); });
        environment.push_back(root);
        environment.push_back("HOME=" + home_.path());
        environment.push_back("XDG_DATA_HOME");
        environment.insert(environment.end(), more.begin(), more.end());
        return RunProgram({Command()}, environment);
    }

    LauncherRun work_;
    TempDir home_;

private:
    static TempDir* prefix_;
    static ChildOutcome installed_;
};

TempDir* InstallTest::prefix_ = nullptr;
ChildOutcome InstallTest::installed_;

TEST_F(InstallTest, LaysOutTheRootTheCommandAndTheManualPage)
{
    for (const char* file : {"bin/kivo-launcher", "lib/kivo/root/APPS/LAUNCHER.EX2",
                             "lib/kivo/root/APPS/KIVOFRMS/HELLO.EX2", "lib/kivo/root/APPS/KIVOFRMS/CLOCK.ELF",
                             "lib/kivo/root/APPS/KIVOFRMS/NOTES.APP/NOTES.EX2",
                             "lib/kivo/root/APPS/KIVOFRMS/README.TXT", "share/man/man1/kivo-launcher.1.gz"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(Prefix() + "/" + file)) << file;
    }
}

// Folders and programs are 755 and other files 644, whatever the umask of the install.
TEST_F(InstallTest, EveryUserCanReadWhatIsInstalled)
{
    using std::filesystem::perms;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Prefix())) {
        perms mode = entry.symlink_status().permissions();
        if (entry.is_symlink()) {
            continue;
        }
        if (entry.is_directory() || (mode & perms::owner_exec) != perms::none) {
            EXPECT_EQ(mode, static_cast<perms>(0755)) << entry.path();
        } else {
            EXPECT_EQ(mode, static_cast<perms>(0644)) << entry.path();
        }
    }
}

// KIVO_ROOT unset or empty: the installed root with its demo programs (and the mark).
class InstalledRootTest : public InstallTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InstalledRootTest, ShowsTheDemoPrograms)
{
    ChildOutcome outcome = RunInstalled(GetParam());
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    WindowDump dump = work_.ReadDump();
    ASSERT_TRUE(dump.found) << outcome.errors;
    EXPECT_EQ(ButtonTexts(dump), (std::vector<std::string>{"CLOCK.ELF", "HELLO.EX2", "MARK.EX2", "NOTES.APP"}));
}

INSTANTIATE_TEST_SUITE_P(Settings, InstalledRootTest, ::testing::Values("KIVO_ROOT", "KIVO_ROOT="),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "KIVO_ROOT" ? "unset" : "empty";
                         });

TEST_F(InstallTest, KeepsTheRootTheCallerNames)
{
    work_.AddProgram("OWN.EX2");
    ChildOutcome outcome = RunInstalled("KIVO_ROOT=" + work_.root());
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(ButtonTexts(work_.ReadDump()), std::vector<std::string>{"OWN.EX2"});
}

// Without KIVO_ROOT, the user's own root is used when its application folder is a folder.
TEST_F(InstallTest, UsesTheUsersOwnRootWhenItHasAnApplicationFolder)
{
    struct Case {
        const char* what;
        // Where the user's root is made in the home, and whether its application folder is a folder.
        const char* made;
        bool folder;
        // Settings beyond the home; "~" stands for the home's path.
        std::vector<std::string> settings;
        bool own;
    };
    const Case cases[] = {
        {"the default place", ".local/share/kivo/root", true, {}, true},
        {"XDG_DATA_HOME", "data/kivo/root", true, {"XDG_DATA_HOME=~/data"}, true},
        {"XDG_DATA_HOME in place of the default", ".local/share/kivo/root", true, {"XDG_DATA_HOME=~/data"}, false},
        {"a relative XDG_DATA_HOME is ignored", ".local/share/kivo/root", true, {"XDG_DATA_HOME=data"}, true},
        {"an application folder that is a file", ".local/share/kivo/root", false, {}, false},
        {"KIVO_ROOT wins", ".local/share/kivo/root", true, {"KIVO_ROOT=INSTALLED"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        std::string apps = std::string(c.made) + "/APPS/KIVOFRMS";
        if (c.folder) {
            home.MakeDir(apps);
            ASSERT_EQ(symlink(KIVO_APPS_DIR "/HELLO.EX2", (home.path() + "/" + apps + "/OWN.EX2").c_str()), 0);
        } else {
            home.MakeDir(std::string(c.made) + "/APPS");
            home.WriteFile(apps, "");
        }
        std::vector<std::string> settings = {"HOME=" + home.path()};
        for (std::string setting : c.settings) {
            if (size_t at = setting.find('~'); at != std::string::npos) {
                setting.replace(at, 1, home.path());
            }
            if (setting == "KIVO_ROOT=INSTALLED") {
                setting = "KIVO_ROOT=" + Prefix() + "/lib/kivo/root";
            }
            settings.push_back(setting);
        }
        ChildOutcome outcome = RunInstalled("KIVO_ROOT", settings);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
        const std::vector<std::string> own = {"OWN.EX2"};
        const std::vector<std::string> installed = {"CLOCK.ELF", "HELLO.EX2", "MARK.EX2", "NOTES.APP"};
        EXPECT_EQ(ButtonTexts(work_.ReadDump()), c.own ? own : installed);
        std::filesystem::remove(work_.dumpPath());
    }
}

// The command's own options answer without a window; anything else that looks like one is refused.
TEST_F(InstallTest, HelpVersionAndUnknownOptionsOpenNoWindow)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // The whole output; for the usage, which goes on with the settings, its first line.
        std::string output;
        // The option refused, or "".
        std::string refused;
    };
    const std::string usage = "Usage: kivo-launcher [--help | --version]\n";
    const Case cases[] = {
        {{"--version"}, 0, "kivo-launcher " KIVO_VERSION "\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"--version", "--help"}, 0, "kivo-launcher " KIVO_VERSION "\n", ""},
        {{"-h"}, 2, "", "-h"},
        {{"--versions"}, 2, "", "--versions"},
        {{"--bogus", "--help"}, 2, "", "--bogus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{Command()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildOutcome outcome = RunProgram(argv, work_.Environment(""));
        EXPECT_EQ(outcome.exitStatus, c.status) << c.arguments[0];
        EXPECT_EQ(c.output == usage ? outcome.output.substr(0, usage.size()) : outcome.output, c.output);
        EXPECT_EQ(outcome.errors, c.refused.empty() ? "" : "kivo-launcher: unknown option \"" + c.refused +
                                                            "\"; kivo-launcher --help lists the options\n");
        EXPECT_FALSE(std::filesystem::exists(work_.dumpPath())) << c.arguments[0];
    }
}

// Arguments that are no options still reach the launcher, which ignores them.
TEST_F(InstallTest, OtherArgumentsStillStartTheLauncher)
{
    for (const char* argument : {"file", "-", "--"}) {
        ChildOutcome outcome = RunProgram({Command(), argument, "--help"}, work_.Environment(""));
        EXPECT_EQ(outcome.exitStatus, 0) << argument << outcome.errors;
        EXPECT_EQ(outcome.output, "") << argument;
        EXPECT_TRUE(work_.ReadDump().found) << argument;
        std::filesystem::remove(work_.dumpPath());
    }
}

// The command becomes the launcher itself, so the guard of another copy sees its name.
TEST_F(InstallTest, TheStartedCommandIsFoundByTheGuard)
{
    std::vector<std::string> environment = work_.Environment("dump " + work_.dumpPath() + "\nwait 60000\n");
    ChildProcess installed({Command()}, environment);
    ASSERT_TRUE(WaitForFile(work_.dumpPath())) << "the installed launcher did not come up";
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(installed.pid()) + "/comm"), "LAUNCHER.EX2\n");

    LauncherRun second;
    ChildOutcome outcome = second.Run("");
    EXPECT_EQ(outcome.output, "LAUNCHER.EX2: already has executed!\n");
    EXPECT_EQ(outcome.exitStatus, 0);

    installed.Signal(SIGTERM);
    EXPECT_EQ(installed.Wait(10000).exitStatus, 0);
}

} // namespace
} // namespace kivo::test
