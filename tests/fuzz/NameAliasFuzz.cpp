// The aliases of a folder's names: every name a listing entry or 8-bit text cannot carry gets at most
// one alias, short and ASCII, unique and never a real name of the folder, and it leads back.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hosted/os/NameAlias.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The names, one a line, as a folder could hold them: no '/', no NUL, no "." or "..", no repeats.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> names;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string name(text.substr(start, end - start));
        if (!name.empty() && name != "." && name != ".." && name.size() <= 255 &&
            name.find_first_of(std::string_view("/\0", 2)) == std::string::npos) {
            names.insert(name);
        }
        start = end + 1;
    }
    kivo::FolderAliases aliases;
    std::set<std::string> listed;
    size_t longNames = 0;
    for (const std::string& name : names) {
        bool isLong = aliases.Note(name);
        FUZZ_CHECK(isLong == kivo::NeedsAlias(name));
        if (isLong) {
            ++longNames;
        } else {
            listed.insert(name);
        }
    }
    aliases.Assign();
    FUZZ_CHECK(aliases.Aliased().size() <= longNames);
    for (const kivo::FolderAliases::Pair& pair : aliases.Aliased()) {
        FUZZ_CHECK(names.count(pair.host) == 1 && kivo::NeedsAlias(pair.host));
        FUZZ_CHECK(!kivo::NeedsAlias(pair.alias) && kivo::LooksLikeAlias(pair.alias));
        FUZZ_CHECK(names.count(pair.alias) == 0);
        FUZZ_CHECK(listed.insert(pair.alias).second);
        const std::string* host = aliases.HostNameOf(pair.alias);
        const std::string* alias = aliases.AliasOf(pair.host);
        FUZZ_CHECK(host != nullptr && *host == pair.host);
        FUZZ_CHECK(alias != nullptr && *alias == pair.alias);
    }
    return 0;
}
