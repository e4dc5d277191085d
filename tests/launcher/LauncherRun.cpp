// Runs of the real launcher on a temporary root, and the reading of its window dump.
#include "tests/launcher/LauncherRun.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace kivo::test {

std::string LauncherPath()
{
    return KIVO_LAUNCHER_PATH;
}

LauncherRun::LauncherRun()
{
    root_.MakeDir("APPS/KIVOFRMS");
}

void LauncherRun::AddProgram(const std::string& relative) const
{
    root_.WriteFile("APPS/KIVOFRMS/" + relative, "#!/bin/sh\nprintf started > \"$0.ran\"\n", 0755);
}

void LauncherRun::AddFile(const std::string& relative) const
{
    root_.WriteFile("APPS/KIVOFRMS/" + relative, "not a program\n", 0644);
}

void LauncherRun::RemoveApplicationFolder() const
{
    std::filesystem::remove_all(apps());
}

std::vector<std::string> LauncherRun::Environment(const std::string& script) const
{
    std::string scriptPath = root_.WriteFile("events.txt", script);
    return {"KIVO_ROOT=" + root_.path(),
            "KIVO_DISPLAY=headless",
            "KIVO_SCREEN=" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
            "KIVO_EVENTS=" + scriptPath,
            "KIVO_DUMP=" + dumpPath(),
            "KIVO_SCREENSHOT",
            // Under the leak checker, the form's ring of shares is meant to outlive the run.
            "LSAN_OPTIONS=suppressions=" KIVO_LSAN_SUPPRESSIONS,
            "DISPLAY"};
}

ChildOutcome LauncherRun::Run(const std::string& script, const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv{LauncherPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, Environment(script));
}

WindowDump LauncherRun::ReadDump() const
{
    WindowDump dump;
    std::istringstream lines(ReadFile(dumpPath()));
    const std::regex form(R"re(System\.Kivo\.Forms\.Form "(.*)" (-?\d+) (-?\d+) (-?\d+) (-?\d+) opacity=(\S+))re");
    const std::regex button(R"re(  System\.Kivo\.Forms\.Button "(.*)" (-?\d+) (-?\d+) (-?\d+) (-?\d+))re");
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, form)) {
            dump.found = true;
            dump.title = match[1];
            dump.x = std::stoi(match[2]);
            dump.y = std::stoi(match[3]);
            dump.width = std::stoi(match[4]);
            dump.height = std::stoi(match[5]);
            dump.opacity = match[6];
        } else if (std::regex_match(line, match, button)) {
            dump.buttons.push_back({match[1], std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                                    std::stoi(match[5])});
        }
    }
    return dump;
}

} // namespace kivo::test
