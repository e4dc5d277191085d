// A private X server for one test (Xvfb, or Xorg with the dummy video driver), started on a free
// display and stopped with the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kivo::test {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The full path of `program` found on PATH, or "" when it is not there.
    static std::string FindOnPath(const char* program);

    // Starts Xvfb with one screen ("WxHxDepth") and `extra` arguments, and waits until it takes
    // connections; false with the reason in Error() when it cannot.
    bool Start(const char* screen = "1024x768x24", int timeoutMs = 10000, const std::vector<std::string>& extra = {});
    // Starts Xorg with the dummy video driver, whose configuration and log go to `folder`; it needs
    // root. False with the reason in Error() when it cannot.
    bool StartDummyXorg(const std::string& folder, int timeoutMs = 15000);
    // Ends the server at once, as a crash would.
    void Kill();

    // The display name (":N") programs connect to.
    const std::string& Name() const { return name_; }
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }

private:
    // Starts `args` (the server and its arguments, without -displayfd) and waits for its display number.
    bool Launch(std::vector<std::string> args, int timeoutMs);

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace kivo::test
