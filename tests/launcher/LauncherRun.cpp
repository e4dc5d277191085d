// Runs of the real launcher on a temporary root, and the reading of its window dump.
#include "tests/launcher/LauncherRun.h"

#include <filesystem>
#include <sstream>

namespace kivo::test {

std::string LauncherPath()
{
    return KIVO_LAUNCHER_PATH;
}

void LauncherRun::AddProgram(const std::string& relative) const
{
    // The script appends with >>, so two starts leave two lines and a test can tell one start from
    // a repeated one.
    root_.AddProgram(relative, "#!/bin/sh\necho started >> \"$0.ran\"\n");
}

void LauncherRun::AddFile(const std::string& relative) const
{
    root_.AddProgram(relative, "not a program\n", 0644);
}

void LauncherRun::RemoveApplicationFolder() const
{
    std::filesystem::remove_all(apps());
}

std::vector<std::string> LauncherRun::Environment(const std::string& script) const
{
    std::string scriptPath = root_.dir().WriteFile("events.txt", script);
    // An entry without "=", such as DISPLAY, takes that variable out of the child's environment.
    // Callers append their own entries to the returned list, and a later KIVO_SCREEN replaces the
    // one set here.
    return root_.Environment({"KIVO_DISPLAY=headless",
                              "KIVO_SCREEN=" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
                              "KIVO_EVENTS=" + scriptPath, "KIVO_DUMP=" + dumpPath(), "LSAN_OPTIONS", "DISPLAY"});
}

ChildOutcome LauncherRun::Run(const std::string& script, const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv{LauncherPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, Environment(script));
}

namespace {

// Splits `TYPE "TEXT" REST` after the given type; the text's quotes and backslashes are escaped.
bool SplitLine(const std::string& line, const std::string& type, std::string& text, std::istringstream& rest)
{
    // The opening quote belongs to the prefix, so a longer type name that merely begins with this
    // one does not match.
    std::string prefix = type + " \"";
    if (line.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    size_t i = prefix.size();
    text.clear();
    // Stops at the first unescaped quote. A backslash is dropped and the character after it taken
    // as it is, so A\"B" 0 20 gives the text A"B and leaves i on the closing quote.
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
        }
        text += line[i];
    }
    if (i >= line.size()) {
        return false;
    }
    rest.str(line.substr(i + 1));
    return true;
}

} // namespace

WindowDump LauncherRun::ReadDump() const
{
    return ReadWindowDump(dumpPath());
}

WindowDump ReadWindowDump(const std::string& path)
{
    WindowDump dump;
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::string text;
        std::istringstream rest;
        if (SplitLine(line, "System.Kivo.Forms.Form", text, rest)) {
            std::string opacity;
            // The numbers go straight into the dump, so they count only when found is set, which
            // takes all four and the opacity field.
            if (rest >> dump.x >> dump.y >> dump.width >> dump.height >> opacity &&
                opacity.compare(0, 8, "opacity=") == 0) {
                dump.found = true;
                dump.title = text;
                // Skips the 8 characters of "opacity=", so opacity=0.80 is kept as the text 0.80
                // and compared without rounding.
                dump.opacity = opacity.substr(8);
            }
        } else if (SplitLine(line, "  System.Kivo.Forms.Button", text, rest)) {
            WindowDump::Button button{text, 0, 0, 0, 0};
            if (rest >> button.x >> button.y >> button.width >> button.height) {
                dump.buttons.push_back(button);
            }
        }
    }
    return dump;
}

std::vector<std::string> ButtonTexts(const WindowDump& dump)
{
    std::vector<std::string> texts;
    for (const WindowDump::Button& button : dump.buttons) {
        texts.push_back(button.text);
    }
    return texts;
}

} // namespace kivo::test
