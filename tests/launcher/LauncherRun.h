// A temporary Kivo root and a run of the real LAUNCHER.EX2 on the headless display.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"

namespace kivo::test {

// What the dump says of the window and its buttons.
struct WindowDump {
    bool found = false;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string opacity;
    struct Button {
        std::string text;
        int x, y, width, height;
    };
    std::vector<Button> buttons;
};

class LauncherRun {
public:
    static constexpr int screenWidth = 800;
    static constexpr int screenHeight = 600;

    const std::string& root() const { return root_.path(); }
    std::string apps() const { return root_.apps(); }
    // A program in the application folder (at `relative`) that adds a line "started" to "<its path>.ran"
    // each time it is started.
    void AddProgram(const std::string& relative) const;
    void AddFile(const std::string& relative) const;
    void RemoveApplicationFolder() const;

    // The environment of a headless run with this event script; the dump lands in dumpPath().
    std::vector<std::string> Environment(const std::string& script) const;
    std::string dumpPath() const { return root_.path() + "/dump.txt"; }
    ChildOutcome Run(const std::string& script, const std::vector<std::string>& arguments = {}) const;
    WindowDump ReadDump() const;

private:
    KivoRoot root_;
};

// What the dump file at `path` says of the launcher's window; `found` is false without one.
WindowDump ReadWindowDump(const std::string& path);

// The texts of the dump's buttons, in order.
std::vector<std::string> ButtonTexts(const WindowDump& dump);

// The launcher binary of this build.
std::string LauncherPath();

} // namespace kivo::test
