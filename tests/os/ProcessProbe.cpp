// A small program the OS tests start: it writes down what it was given, or answers one snapshot query.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/KivoAPI.h"

namespace {

// The descriptors open in this process, apart from the one that lists them.
std::string OpenDescriptors()
{
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return "?";
    }
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(folder)) {
            list += list.empty() ? "" : ",";
            list += entry->d_name;
        }
    }
    closedir(folder);
    return list;
}

// The value of one line of /proc/self/status, such as "SigBlk".
std::string StatusField(const char* name)
{
    FILE* status = fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return "?";
    }
    std::string value = "?";
    char line[256];
    size_t nameLength = strlen(name);
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
            value = line + nameLength + 1;
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of("\n") + 1);
        }
    }
    fclose(status);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "read-before-snapshot") == 0) {
        ProcessRecord record;
        printf("%d\n", static_cast<int>(syscall_read_ps_dump(&record)));
        return 0;
    }
    if (const char* sleepMs = getenv("KIVO_PROBE_SLEEP_MS")) {
        usleep(static_cast<useconds_t>(atoi(sleepMs)) * 1000);
    }
    const char* out = getenv("KIVO_PROBE_OUT");
    if (out == nullptr) {
        return 0;
    }
    std::string report = "argc=" + std::to_string(argc) + "\nargv0=" + argv[0] + "\npid=" + std::to_string(getpid()) +
                         "\nppid=" + std::to_string(getppid()) + "\nsid=" + std::to_string(getsid(0)) +
                         "\nfds=" + OpenDescriptors() + "\nsigblk=" + StatusField("SigBlk") +
                         "\nsigign=" + StatusField("SigIgn") + "\n";
    // Written aside and renamed, so the test never reads half a report.
    std::string aside = std::string(out) + ".part";
    FILE* file = fopen(aside.c_str(), "we");
    if (file == nullptr) {
        return 1;
    }
    fputs(report.c_str(), file);
    fclose(file);
    return rename(aside.c_str(), out) == 0 ? 0 : 1;
}
