// Short aliases for the names that a 24-byte listing entry cannot hold, and their way back.
#include "hosted/os/NameAlias.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "hosted/os/FolderEntries.h"
#include "hosted/os/ListingRecords.h"
#include "hosted/os/NameScan.h"

namespace kivo {
namespace {

constexpr size_t readBufferSize = 256 * 1024;
// What one read may fill: the scan of the last name reads on past it.
constexpr size_t batchSize = readBufferSize - kNameReadSize;
constexpr size_t stemBytes = 6;
constexpr std::string_view bundleSuffix = ".APP";
constexpr std::string_view programSuffix = ".EX2";

bool IsDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

// The name before its last dot, and the last dot with what follows (empty without a dot).
std::string_view Stem(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string_view Extension(std::string_view name)
{
    return name.substr(Stem(name).size());
}

// The ASCII bytes of `text`, at most `limit` of them: an alias passes through 8-bit text unchanged.
void AppendAscii(std::string& alias, std::string_view text, size_t limit)
{
    for (size_t i = 0, taken = 0; i < text.size() && taken < limit; ++i) {
        if (static_cast<unsigned char>(text[i]) <= 127) {
            alias += text[i];
            ++taken;
        }
    }
}

std::string Alias(std::string_view name, uint32_t number)
{
    std::string alias;
    AppendAscii(alias, Stem(name), stemBytes);
    alias += '~';
    alias += std::to_string(number);
    AppendAscii(alias, Extension(name), std::string_view::npos);
    return alias;
}

// The long-named bundle that `folder` is, if it is one below the root: its inner program and the
// alias that program takes from the bundle's alias in the parent folder.
bool InnerProgramAlias(std::string_view folder, size_t rootLength, std::string& program, std::string& alias)
{
    size_t slash = folder.rfind('/');
    if (folder.size() <= rootLength || slash == std::string_view::npos) {
        return false;
    }
    std::string_view bundle = folder.substr(slash + 1);
    if (!NeedsAlias(bundle) || !bundle.ends_with(bundleSuffix)) {
        return false;
    }
    std::string parent(slash == 0 ? std::string_view("/") : folder.substr(0, slash));
    FolderAliases parentAliases;
    // The parent's own inner program plays no part in a bundle's alias, so it is read as a root.
    if (!ReadFolderNames(parent.c_str(), SIZE_MAX, parentAliases, nullptr)) {
        return false;
    }
    const std::string* bundleAlias = parentAliases.AliasOf(bundle);
    if (bundleAlias == nullptr) {
        return false;
    }
    program = std::string(Stem(bundle)) + std::string(programSuffix);
    alias = std::string(Stem(*bundleAlias)) + std::string(programSuffix);
    return true;
}

// One name as the kernel gave it, in the buffer; false when memory is short.
bool TakeName(const char* entry, FolderAliases& aliases, ListingRecords* records)
{
    if (size_t length = PlainNameLength(entry)) {
        return records == nullptr || records->AddScanned(entry, length);
    }
    std::string_view name(entry);
    return IsDotOrDotDot(name) || aliases.Note(name) || records == nullptr || records->AddScanned(entry, name.size());
}

} // namespace

bool NeedsAlias(std::string_view name)
{
    return name.size() >= kLongName ||
           std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

bool LooksLikeAlias(std::string_view part)
{
    return part.size() < kLongName && part.find('~') != std::string_view::npos;
}

bool FolderAliases::Note(std::string_view name)
{
    if (NeedsAlias(name)) {
        longNames_.emplace_back(name);
        return true;
    }
    if (LooksLikeAlias(name)) {
        aliasLikeNames_.emplace_back(name);
    }
    return false;
}

void FolderAliases::Assign(std::string_view innerProgram, std::string_view innerAlias)
{
    // Numbers follow the name order, whatever order the folder gave the names in.
    std::sort(longNames_.begin(), longNames_.end());
    std::unordered_set<std::string> taken(aliasLikeNames_.begin(), aliasLikeNames_.end());
    std::string reservedFor;
    bool innerIsHere = std::binary_search(longNames_.begin(), longNames_.end(), innerProgram);
    if (innerIsHere && innerAlias.size() < kLongName && taken.insert(std::string(innerAlias)).second) {
        reservedFor = innerProgram;
    }
    // The last number given for each prefix and extension (keyed by the alias with number 0), so
    // that a folder of many alike names is not searched from 1 again for each.
    std::unordered_map<std::string, uint32_t> nextNumber;
    aliased_.clear();
    for (const std::string& name : longNames_) {
        if (!reservedFor.empty() && name == reservedFor) {
            aliased_.push_back({name, std::string(innerAlias)});
            continue;
        }
        uint32_t& number = nextNumber[Alias(name, 0)];
        std::string alias;
        do {
            alias = Alias(name, ++number);
        } while (taken.count(alias) != 0);
        if (alias.size() < kLongName) {
            taken.insert(alias);
            aliased_.push_back({name, alias});
        }
    }
}

const std::string* FolderAliases::HostNameOf(std::string_view alias) const
{
    for (const Pair& pair : aliased_) {
        if (pair.alias == alias) {
            return &pair.host;
        }
    }
    return nullptr;
}

const std::string* FolderAliases::AliasOf(std::string_view host) const
{
    for (const Pair& pair : aliased_) {
        if (pair.host == host) {
            return &pair.alias;
        }
    }
    return nullptr;
}

bool ReadFolderNames(const char* folder, size_t rootLength, FolderAliases& aliases, ListingRecords* records)
{
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Fresh pages, zero until the kernel fills them: the scan's reads past a name see no unset bytes.
    void* mapped = mmap(nullptr, readBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    char* buffer = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    bool read = false;
    // Memory that runs out while the names are held makes a folder that cannot be read, never an abort.
    try {
        read = buffer != nullptr && ForEachFolderEntry(fd, buffer, batchSize, [&](const char* entry) {
                   return TakeName(entry, aliases, records);
               });
    } catch (const std::bad_alloc&) {
        read = false;
    }
    if (buffer != nullptr) {
        munmap(buffer, readBufferSize);
    }
    close(fd);
    if (!read) {
        return false;
    }
    try {
        std::string innerProgram;
        std::string innerAlias;
        InnerProgramAlias(folder, rootLength, innerProgram, innerAlias);
        aliases.Assign(innerProgram, innerAlias);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace kivo
