// Temporary folders for tests.
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo::test {

// Creates a uniquely named folder, fills it on request and deletes it on destruction. The path
// stays empty when mkdtemp fails, and the destructor then removes nothing.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir()
{
    if (!path_.empty()) {
        std::error_code ignored;
        // Folders a test made unreadable must be opened again before they can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string TempDir::MakeDir(const std::string& relative) const
{
    std::string full = path_ + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(full, ignored);
    return full;
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& content, int mode) const
{
    std::string full = path_ + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
    {
        // The inner block closes the stream, so the content is on file before the mode changes and
        // before a caller reads or executes it.
        std::ofstream file(full, std::ios::binary | std::ios::trunc);
        file << content;
    }
    // Sets the exact mode, which creation alone would not: the umask would cut it, and an existing
    // file would keep its old one.
    chmod(full.c_str(), static_cast<mode_t>(mode));
    return full;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace kivo::test
