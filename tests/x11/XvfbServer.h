// A private Xvfb server for one test, started on a free display and stopped with the test.
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo::test {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The full path of `program` found on PATH, or "" when it is not there.
    static std::string FindOnPath(const char* program);

    // Starts Xvfb with one screen ("WxHxDepth") and waits until it takes connections; false with the
    // reason in Error() when it cannot.
    bool Start(const char* screen = "1024x768x24", int timeoutMs = 10000);
    // Ends the server at once, as a crash would.
    void Kill();

    // The display name (":N") programs connect to.
    const std::string& Name() const { return name_; }
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace kivo::test
