// Short ASCII aliases for the names that a 24-byte listing entry or 8-bit text cannot carry, and their
// way back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KivoAPI.h"

namespace kivo {

// A name this long or longer leaves no room for its NUL in an entry.
constexpr size_t kLongName = sizeof(DirectoryEntry::name);

// Is `name` listed by an alias: too long for an entry, or with a byte above 127, which the launcher
// would pass on as '?' and so start another file or none?
bool NeedsAlias(std::string_view name);

// Could `part` be an alias at all? Only such parts are ever looked up as one.
bool LooksLikeAlias(std::string_view part);

// A folder's long names (those that need an alias) with their aliases: up to the first 6 ASCII bytes
// before the last dot, '~', a number from 1 in name order, then the ASCII bytes of the last dot and
// what follows. Unique in the folder, never a real name there; a long name whose alias would not fit
// an entry either gets none.
class FolderAliases {
public:
    // Takes one name of the folder; true when it is long (listed by its alias only).
    bool Note(std::string_view name);
    // Gives the aliases. `innerProgram` (host name) gets `innerAlias` before any other, when it is one
    // of the long names and that alias is free: the program inside a bundle known by an alias.
    void Assign(std::string_view innerProgram = {}, std::string_view innerAlias = {});

    struct Pair {
        std::string host;
        std::string alias;
    };
    const std::vector<Pair>& Aliased() const { return aliased_; }
    // The host name an alias stands for, or null.
    const std::string* HostNameOf(std::string_view alias) const;
    // The alias of a host name, or null.
    const std::string* AliasOf(std::string_view host) const;

private:
    std::vector<std::string> longNames_;
    // Short real names that an alias could equal.
    std::vector<std::string> aliasLikeNames_;
    std::vector<Pair> aliased_;
};

class ListingRecords;

// Reads the host folder `folder` (deeper than the root when its length exceeds `rootLength`): its
// short names go to `records` (may be null), "." and ".." nowhere, and `aliases` gets the rest with
// the aliases assigned. A long-named bundle's inner program takes the bundle's alias stem + ".EX2",
// so that the start of an aliased bundle finds it. False when the folder cannot be read.
bool ReadFolderNames(const char* folder, size_t rootLength, FolderAliases& aliases, ListingRecords* records);

} // namespace kivo
