// Shared pieces of the OS tests: a temporary Kivo root, the probe program and its reports.
#include "tests/os/OsTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kivo::test {

ScopedKivoRoot::ScopedKivoRoot()
{
    if (const char* previous = getenv("KIVO_ROOT")) {
        // Copied before setenv below, which may invalidate the pointer that getenv returned. The
        // separate flag tells a variable set to nothing from one not set at all.
        previous_ = previous;
        hadPrevious_ = true;
    }
    setenv("KIVO_ROOT", root_.path().c_str(), 1);
}

// Runs before root_ is destroyed. Nested objects must end in reverse order, or an outer value is
// restored too early.
ScopedKivoRoot::~ScopedKivoRoot()
{
    if (hadPrevious_) {
        setenv("KIVO_ROOT", previous_.c_str(), 1);
    } else {
        unsetenv("KIVO_ROOT");
    }
}

std::string InstallProbe(const TempDir& dir, const std::string& relative)
{
    return dir.WriteFile(relative, ReadFile(KIVO_OS_PROBE), 0755);
}

std::map<std::string, std::string> WaitForReport(const std::string& path, int timeoutMs)
{
    std::map<std::string, std::string> report;
    // The file's appearance ends the wait, so its content must be complete by then. Only the
    // sleeps are counted, so the real wait can exceed timeoutMs.
    for (int waited = 0; waited < timeoutMs && access(path.c_str(), F_OK) != 0; waited += 10) {
        usleep(10000);
    }
    std::istringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first "=", so a value may itself contain one. Lines without "=" are
        // skipped, and a repeated key keeps its last value.
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            report[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return report;
}

std::vector<char> ChildStates(pid_t parent)
{
    std::vector<char> states;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return states;
    }
    for (dirent* entry = readdir(proc); entry != nullptr; entry = readdir(proc)) {
        // Process folders in /proc are named by their number; other entries are skipped.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
        // The command name in parentheses may hold spaces; the fields after it do not.
        size_t close = stat.rfind(')');
        char state = 0;
        int ppid = 0;
        // For "12 (a) b) S 7" the search from the end finds the second parenthesis, giving state S
        // and parent 7. Text without a parenthesis is skipped.
        if (close != std::string::npos && sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent) {
            states.push_back(state);
        }
    }
    closedir(proc);
    return states;
}

} // namespace kivo::test
