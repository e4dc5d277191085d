// A temporary folder that is removed with everything in it when the object goes.
#pragma once

#include <string>

namespace kivo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Makes the folder `relative` (and its parents) inside; returns its full path.
    std::string MakeDir(const std::string& relative) const;
    // Writes `content` to the file `relative` inside, with the given mode; returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& content, int mode = 0644) const;

private:
    std::string path_;
};

// The whole content of a file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

} // namespace kivo::test
