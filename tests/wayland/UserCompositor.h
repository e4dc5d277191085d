// A compositor's process for one test: run as an unprivileged user when the test runs as root (the
// compositors refuse root), in a runtime folder of its own, ended and cleaned up with the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kivo::test {

class UserCompositor {
public:
    // The user that runs compositors for tests run as root; ./dev creates it.
    static constexpr const char* kUser = "kivo-sway";

    UserCompositor() = default;
    ~UserCompositor();
    UserCompositor(const UserCompositor&) = delete;
    UserCompositor& operator=(const UserCompositor&) = delete;

    // Why a compositor cannot be run here: one of `programs` missing, or root without the user; "".
    static std::string Missing(const std::vector<const char*>& programs);

    // Makes the runtime folder, owned by the user that will run the compositor.
    bool Prepare();
    // Copies `program` into the runtime folder, for the user to run: a plain copy drops file
    // capabilities that such a user may not exec. "" when it cannot.
    std::string Copy(const std::string& program);
    // Writes a file the compositor may read into the runtime folder; its path.
    std::string WriteFile(const std::string& name, const std::string& content);
    // Starts argv[0] (a full path) with PATH, HOME and XDG_RUNTIME_DIR set to the runtime folder, plus
    // `environment`, its output to compositor.log; false with the reason in Error().
    bool Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    // Waits until the compositor answers on the Wayland socket `name` of the runtime folder.
    bool WaitForSocket(const std::string& name, int timeoutMs);
    // True while the compositor runs; when it has ended, Error() holds its log.
    bool Running();
    // What a client needs to reach it ("NAME=value" entries), DISPLAY removed.
    std::vector<std::string> Environment() const;
    const std::string& RuntimeDir() const { return runtimeDir_; }
    const std::string& Error() const { return error_; }

    // Ends the compositor at once, as a crash would.
    void Kill();

private:
    std::string Log() const;

    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string runtimeDir_;
    std::string socket_;
    std::string error_;
};

} // namespace kivo::test
