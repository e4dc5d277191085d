// The launcher on the headless display, played live through an event script on a FIFO: the clicks,
// the dump that tells its window is up and the screenshot are lines the test writes to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"

namespace kivo::test {

class OnHeadless : public ::testing::Test {
public:
    // The script's `close` asks as a window system's close would.
    static constexpr bool kAsksToClose = true;

protected:
    ~OnHeadless() override;

    void Add(const std::string& relative);
    bool Start(std::unique_ptr<ChildProcess>& launcher);
    void ClickAt(int x, int y);
    int ShownHeight();
    ChildOutcome RunSecondCopy();
    void ExpectNoWindowFrom(const ChildOutcome& second);
    void AskToClose();

    KivoRoot root_;
    std::string apps_ = root_.apps();

private:
    std::vector<std::string> Environment() const;
    // Sends one line of the script to the launcher that runs.
    void Send(const std::string& line);
    // What the test writes the script through; the launcher's script ends when it is closed.
    int script_ = -1;
    int starts_ = 0;
    std::string output_ = root_.dir().MakeDir("output");
};

} // namespace kivo::test
