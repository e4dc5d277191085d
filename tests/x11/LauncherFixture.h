// The real launcher on a private X server: a Kivo root of marker programs, the launcher started on
// it, and where its window and buttons are in device pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/LauncherGeometry.h"
#include "tests/x11/XClient.h"
#include "tests/x11/XServer.h"

namespace kivo::test {

// A program that leaves "NAME.ran" beside itself.
inline const char* const kMarkerScript = "#!/bin/sh\ntouch \"$0.ran\"\n";

class LauncherFixture : public ::testing::Test {
protected:
    // Starts an Xvfb of that screen; false (the test skipped or failed) when there is none.
    bool StartXvfb(const char* screen = "1024x768x24");
    // Connects the test's client to the server that runs.
    bool UseServer();

    std::string AddProgram(const std::string& name, const std::string& content = kMarkerScript);
    // What the launcher runs with: the server, the root, and no setting of the test's own; then `extra`.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
    // Starts the launcher and waits for its window to show and be drawn; 0 when none came.
    unsigned long StartLauncher(std::unique_ptr<ChildProcess>& launcher, const std::vector<std::string>& extra = {});
    // The screen point at the centre of button `index` of a window shown at `scale`.
    void ButtonCentre(unsigned long window, int index, int& x, int& y, int scale = 1);
    // Loads (`how` "-load") or merges ("-merge") `resources` into the server's resource database, as
    // a desktop's settings do; false (a failed expectation) when xrdb cannot.
    bool Xrdb(const char* how, const std::string& resources);
    // Drags the window by its title bar by (dx, dy) in steps, as a hand does, and lets go.
    void DragTitleBar(unsigned long window, int dx, int dy);
    // Whether the program `name` left its marker within timeoutMs.
    bool Ran(const std::string& name, int timeoutMs = 5000);

    XServer server_;
    std::unique_ptr<XClient> client_;
    KivoRoot root_;
    std::string apps_;
    std::string output_;
};

// The fixture on a fresh Xvfb of 1024x768; skipped where there is none.
class LauncherXvfbFixture : public LauncherFixture {
protected:
    void SetUp() override;
};

} // namespace kivo::test
