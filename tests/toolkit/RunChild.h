// A small program run in a child process: a form of buttons that print their clicks, run by
// Application::Run on the headless display with the settings a test gives.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kivo::test {

struct RunSetup {
    // "NAME=value" set, or "NAME" removed, in the child before Application::Initialize.
    std::vector<std::string> environment;
    // Written to a file that KIVO_EVENTS names, unless empty.
    std::string script;
    // Fed to standard input instead, with KIVO_EVENTS=-.
    bool scriptOnStandardInput = false;
    std::vector<std::string> buttons = {"A.EX2", "B.EX2", "C.EX2"};
    // The form's place on the screen; its client area is 128 wide with the buttons 20 high.
    int x = 100;
    int y = 50;
    // Sends `stopSignal` to the child this long after the loop is ready for it; -1 for none.
    int stopAfterMs = -1;
    int stopSignal = SIGTERM;
};

// Each click prints "click TEXT"; Run's return prints "returned".
ChildOutcome RunForm(const RunSetup& setup, int timeoutMs = 30000);

} // namespace kivo::test
