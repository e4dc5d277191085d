// The real launcher on a private headless sway: a Kivo root of counting programs, the launcher
// started on it until its window shows, screenshots and clicks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/LauncherGeometry.h"
#include "tests/wayland/SwayCompositor.h"

namespace kivo::test {

// Skipped where sway is missing.
class LauncherWaylandFixture : public ::testing::Test {
protected:
    void SetUp() override;

    void AddPrograms(const std::vector<std::string>& names);
    std::vector<std::string> Environment() const;
    // Starts the launcher and waits until the compositor shows its title bar; false when it never does.
    bool StartLauncher(std::unique_ptr<ChildProcess>& launcher, const std::vector<std::string>& extra = {});
    Picture Shot();
    void ClickAt(int x, int y);
    void ClickButton(int index);

    SwayCompositor sway_;
    KivoRoot root_;
    std::string apps_;
    std::string output_;
};

} // namespace kivo::test
