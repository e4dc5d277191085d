// Started by the launcher in tests: writes the descriptors and blocked signals it inherited to
// "<its own path>.probe", so the test can see what started programs get.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

int main(int, char** argv)
{
    std::string descriptors;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return 1;
    }
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(folder)) {
            descriptors += descriptors.empty() ? "" : " ";
            descriptors += entry->d_name;
        }
    }
    closedir(folder);
    std::ifstream status("/proc/self/status");
    std::string line;
    std::string blocked;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) {
            blocked = line;
        }
    }
    // Written aside and renamed, so the test never reads half a file.
    std::string path = std::string(argv[0]) + ".probe";
    {
        std::ofstream out(path + ".part");
        out << "fds: " << descriptors << "\n" << blocked << "\n";
    }
    return rename((path + ".part").c_str(), path.c_str()) == 0 ? 0 : 1;
}
