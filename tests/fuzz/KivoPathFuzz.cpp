// The mapping of Kivo paths into the root: whatever the path, the host path stays inside the root,
// holds no "." or ".." part and no empty one, and fits its buffer.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "hosted/os/KivoRoot.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// A root with long and wide-coded names, so that aliases are looked up and mapped back; removed when
// the run ends.
class FuzzRoot {
public:
    FuzzRoot()
    {
        char folder[] = "/tmp/kivo-fuzz-root-XXXXXX";
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        path_ = folder;
        std::string apps = path_ + "/APPS";
        std::string bundle = apps + "/NOTES-FOR-THE-LONG-WEEKEND.APP";
        FUZZ_CHECK(mkdir(apps.c_str(), 0755) == 0 && mkdir(bundle.c_str(), 0755) == 0);
        for (const std::string& file : {apps + "/TEXTEDITOR-NIGHTLY-BUILD.EX2", apps + "/CAF\xC3\x89.EX2",
                                        bundle + "/NOTES-FOR-THE-LONG-WEEKEND.EX2", apps + "/REAL~1.EX2"}) {
            std::ofstream(file) << "";
        }
        setenv("KIVO_ROOT", path_.c_str(), 1);
    }
    ~FuzzRoot() { std::filesystem::remove_all(path_); }
    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzRoot fuzzRoot;
    const std::string& root = fuzzRoot.path();
    std::string path(reinterpret_cast<const char*>(data), size);
    kivo::HostPath host;
    if (!kivo::MapKivoPath(path.c_str(), host)) {
        // Only no path at all, or one the host cannot hold, fails.
        FUZZ_CHECK(path.c_str()[0] == '\0' || std::strlen(path.c_str()) + root.size() >= sizeof host.text / 2);
        return 0;
    }
    std::string_view mapped(host.text, host.length);
    FUZZ_CHECK(host.length == std::strlen(host.text) && host.length < sizeof host.text);
    FUZZ_CHECK(host.rootLength == root.size() && mapped.substr(0, root.size()) == root);
    std::string_view inside = mapped.substr(root.size());
    FUZZ_CHECK(inside.empty() || inside.front() == '/');
    FUZZ_CHECK(inside.find("//") == std::string_view::npos && !inside.ends_with("/"));
    std::string parts = std::string(inside) + "/";
    FUZZ_CHECK(parts.find("/./") == std::string::npos && parts.find("/../") == std::string::npos);
    return 0;
}
