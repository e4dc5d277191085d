// Folder listings: the record layout, byte order of names, left-out names and unreadable folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/KivoAPI.h"
#include "tests/os/OsTestSupport.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/ChildProcess.h"

namespace kivo::test {
namespace {

// The names of a listing, after checking its size and that every record is zero-padded.
std::vector<std::string> Names(const kivoapi_cmemoryinfo* info)
{
    std::vector<std::string> names;
    int32_t count = 0;
    // The block starts with a 32-bit count, and the records follow at once, at byte 4. Copying the
    // count out makes no demand on the block's alignment.
    memcpy(&count, info->data, sizeof count);
    EXPECT_EQ(info->size, sizeof count + static_cast<size_t>(count) * sizeof(DirectoryEntry));
    const char* records = static_cast<const char*>(info->data) + sizeof count;
    for (int32_t i = 0; i < count; ++i) {
        const char* record = records + static_cast<size_t>(i) * sizeof(DirectoryEntry);
        // The bounded search keeps a record without a NUL from running into the next one. Its
        // length then equals the record size, and the next check fails.
        size_t length = strnlen(record, sizeof(DirectoryEntry));
        EXPECT_LT(length, sizeof(DirectoryEntry));
        EXPECT_TRUE(std::all_of(record + length, record + sizeof(DirectoryEntry), [](char c) { return c == 0; }))
            << record;
        names.emplace_back(record, length);
    }
    return names;
}

// The names that `kivoPath` lists, or {"(null)"} when the listing fails.
std::vector<std::string> List(const char* kivoPath)
{
    kivoapi_cmemoryinfo* info = kivoapi_call_file_read_directory(kivoPath, 1);
    if (info == nullptr) {
        // Tells a failed listing from an empty folder, which gives an empty vector.
        return {"(null)"};
    }
    std::vector<std::string> names = Names(info);
    kivoapi_cmemoryinfo_dispose(info);
    // Dispose releases the data and clears the pointer but leaves the struct itself, so the struct
    // can still be read here. Delete must come last.
    EXPECT_EQ(info->data, nullptr);
    kivoapi_cmemoryinfo_delete(info);
    return names;
}

class DirectoryListing : public ::testing::Test {
protected:
    void Make(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) {
            root_.dir().WriteFile("APPS/KIVOFRMS/" + name, "");
        }
    }

    // Declared before apps_, whose initialiser already creates a folder in this root.
    ScopedKivoRoot root_;
    std::string apps_ = root_.dir().MakeDir("APPS/KIVOFRMS");
};

TEST_F(DirectoryListing, GivesACountAndOneZeroPaddedRecordPerEntry)
{
    Make({"SHELL.EX2", "README.TXT"});
    root_.dir().MakeDir("APPS/KIVOFRMS/PAINT.APP");
    EXPECT_EQ(List("/APPS/KIVOFRMS"), (std::vector<std::string>{"PAINT.APP", "README.TXT", "SHELL.EX2"}));
}

TEST_F(DirectoryListing, SortsNamesByteByByte)
{
    Make({"B", "a", "A.EX2", "~.EX2", "AB", "A", "A.EX", "_"});
    // '.' sorts before the letters, so "A.EX2" comes ahead of "AB". '_' lies between the capitals
    // and the small letters, and '~' comes after both.
    EXPECT_EQ(List("/APPS/KIVOFRMS"), (std::vector<std::string>{"A", "A.EX", "A.EX2", "AB", "B", "_", "a", "~.EX2"}));
}

TEST_F(DirectoryListing, GivesNamesThatDoNotFitARecordAShortAlias)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> listed;
    };
    const std::string longest(23, 'K');
    // An alias is up to six bytes of the stem, '~', a number, and the extension from the last dot:
    // the 28-byte "TEXTEDITOR-NIGHTLY-BUILD.EX2" becomes "TEXTED~1.EX2". Numbers count separately
    // for each stem and extension, so the .ELF program gets its own ~1. They skip a name that a
    // real file has. Bytes above 127 are dropped first, which can leave the stem empty, as in
    // "~1.EX2". An entry whose alias is still too long, because of a 26-byte extension, is left
    // out.
    const Case cases[] = {
        {"23 bytes fit, 24 do not", {longest, std::string(24, 'L')}, {longest, "LLLLLL~1"}},
        {"stem before the last dot", {"TEXTEDITOR-NIGHTLY-BUILD.EX2"}, {"TEXTED~1.EX2"}},
        {"numbered in name order", {"PROGRAM-WITH-LONG-NAME-B.EX2", "PROGRAM-WITH-LONG-NAME-A.EX2", "PROGRAM-OTHER-LONG-NAME.ELF"},
         {"PROGRA~1.ELF", "PROGRA~1.EX2", "PROGRA~2.EX2"}},
        {"never a real name", {"PROGRA~1.EX2", "PROGRAM-WITH-LONG-NAME-A.EX2"}, {"PROGRA~1.EX2", "PROGRA~2.EX2"}},
        {"dots inside the stem", {"AB.CDEFGHIJKLMNOPQRSTUV.X"}, {"AB.CDE~1.X"}},
        {"no room even for the alias", {"A.BCDEFGHIJKLMNOPQRSTUVWXYZ", "SHELL.EX2"}, {"SHELL.EX2"}},
        {"255 bytes", {std::string(250, 'M') + ".APP"}, {"MMMMMM~1.APP"}},
        // 8-bit text cannot carry them: a '?' twin is its own file, never the start of the other.
        {"bytes above 127", {"CAF\xC3\x89.EX2", "CAF?.EX2"}, {"CAF?.EX2", "CAF~1.EX2"}},
        {"only ASCII in an alias", {"\xC3\x89" "DITEUR.EX2", "\xC3\xA9\xC3\xA9.EX2", "NOTE.\xC3\x89XE"},
         {"DITEUR~1.EX2", "NOTE~1.XE", "~1.EX2"}},
        {"long and above 127, numbered together", {"CAF" + std::string(20, '\xC3') + ".EX2", "CAF\xC3\x89.EX2"},
         {"CAF~1.EX2", "CAF~2.EX2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a root of its own, so files of earlier cases neither show up in the
        // listing nor take alias numbers.
        ScopedKivoRoot root;
        for (const std::string& name : c.names) {
            root.dir().WriteFile("F/" + name, "");
        }
        EXPECT_EQ(List("/F"), c.listed);
    }
}

TEST_F(DirectoryListing, ListsAnEmptyFolderWithoutDotEntries)
{
    kivoapi_cmemoryinfo* info = kivoapi_call_file_read_directory("/APPS/KIVOFRMS", 1);
    ASSERT_NE(info, nullptr);
    // An empty folder still has a data block, holding a count of zero. Null is kept for folders
    // that cannot be listed.
    ASSERT_NE(info->data, nullptr);
    EXPECT_TRUE(Names(info).empty());
    kivoapi_cmemoryinfo_dispose(info);
    kivoapi_cmemoryinfo_delete(info);
    // Both calls must accept null, so callers can clean up after a failed listing without a check.
    kivoapi_cmemoryinfo_dispose(nullptr);
    kivoapi_cmemoryinfo_delete(nullptr);
}

TEST_F(DirectoryListing, ListsLargeFoldersCompletelyAndInOrder)
{
    // Shared prefixes, the highest byte a listed name has, names that are prefixes of others, more than
    // one read's worth.
    const std::string prefixes[] = {"PROGRAM", "a", "~", "Z.", ""};
    const std::string suffixes[] = {".EX2", ".APP", ""};
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        // 7919 shares no factor with 20000, so the products modulo 20000 give each number once, in
        // scattered order. For i = 3 the name is "Z.3757.EX2". No prefix ends in a digit, so no
        // two names are equal, and the longest has 16 bytes and needs no alias.
        std::string name = prefixes[i % 5] + std::to_string(i * 7919 % 20000) + suffixes[i % 3];
        int file = open((apps_ + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        // Closed at once, or 20000 open files would exceed the usual limit on descriptors.
        close(file);
        expected.push_back(name);
    }
    // std::string compares bytes as unsigned, as the listing must.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(List("/APPS/KIVOFRMS"), expected);
}

#ifdef KIVO_POOLED_NEW
// The sanitizers' allocator ends the process when memory runs out, so only the hosted heap is tried.
TEST_F(DirectoryListing, MemoryThatRunsOutFailsTheListingInsteadOfEndingTheProcess)
{
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
        // Long names, each held with its alias.
        std::string name = apps_ + "/PROGRAM-WITH-A-RATHER-LONG-NAME-" + std::to_string(i) + ".EX2";
        int file = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        close(file);
    }
    struct Case {
        size_t extra;
        std::string listed;
    };
    // 1 MiB is about 52 bytes for each of the 20000 entries, too little for the long names with
    // their aliases, so the listing must fail as a whole. With 256 MiB the same folder must list
    // in full, which shows that memory made the difference.
    const Case cases[] = {{size_t{1} << 20, "(null)\n"}, {size_t{256} << 20, std::to_string(count) + "\n"}};
    for (const Case& c : cases) {
        ChildOutcome outcome = RunInChild([&c] {
            // The limit is set inside the child, so the test process and the next case keep their
            // full address space.
            LimitAddressSpace(c.extra);
            kivoapi_cmemoryinfo* info = kivoapi_call_file_read_directory("/APPS/KIVOFRMS", 1);
            int32_t listed = 0;
            if (info != nullptr) {
                memcpy(&listed, info->data, sizeof listed);
            }
            // The format for null has no conversion, and printf ignores the argument left over.
            printf(info == nullptr ? "(null)\n" : "%d\n", listed);
        });
        EXPECT_EQ(outcome.signal, 0) << c.extra;
        EXPECT_EQ(outcome.exitStatus, 0) << c.extra;
        EXPECT_EQ(outcome.output, c.listed) << c.extra;
    }
}
#endif

TEST_F(DirectoryListing, FollowsLinksInsideTheRootButNeverClimbsOutOfIt)
{
    TempDir outside;
    outside.WriteFile("LINKED.EX2", "");
    ASSERT_EQ(symlink(outside.path().c_str(), (root_.path() + "/APPS/ELSEWHERE").c_str()), 0);
    EXPECT_EQ(List("/APPS/ELSEWHERE"), std::vector<std::string>{"LINKED.EX2"});
    // ".." at the root stays at the root, whose one entry is APPS. The next path reaches the root
    // with its second "..", and the third must not leave it.
    EXPECT_EQ(List("/../.."), std::vector<std::string>{"APPS"});
    EXPECT_EQ(List("/APPS/KIVOFRMS/../../.."), std::vector<std::string>{"APPS"});
}

TEST_F(DirectoryListing, IsNullForWhatCannotBeListed)
{
    Make({"SHELL.EX2"});
    // A missing folder, a file, a file with a trailing slash, an empty path and a null one must
    // all give null rather than an empty listing.
    const char* cases[] = {"/APPS/MISSING", "/APPS/KIVOFRMS/SHELL.EX2", "/APPS/KIVOFRMS/SHELL.EX2/", "", nullptr};
    for (const char* kivoPath : cases) {
        EXPECT_EQ(kivoapi_call_file_read_directory(kivoPath, 1), nullptr)
            << (kivoPath != nullptr ? kivoPath : "(null)");
    }
}

TEST_F(DirectoryListing, IsNullForAFolderWithoutReadPermission)
{
    Make({"SHELL.EX2"});
    std::string locked = root_.dir().MakeDir("APPS/LOCKED");
    root_.dir().WriteFile("APPS/LOCKED/HIDDEN.EX2", "");
    // After the change of user the child must still get through each folder on the way. Otherwise
    // the readable folder would fail too, and the locked one would fail for the wrong reason.
    for (const std::string& folder : {root_.path(), root_.path() + "/APPS", apps_}) {
        chmod(folder.c_str(), 0755);
    }
    chmod(locked.c_str(), 0700);
    // Root reads every folder, so the check runs as an unprivileged user in a child.
    ChildOutcome outcome = RunInChild([&] {
        if (geteuid() == 0) {
            // The group has to change before the user, since a process that has given up root may
            // no longer set its group.
            if (chown(locked.c_str(), 0, 0) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                printf("cannot drop privileges\n");
                return;
            }
        } else {
            // Without root the child still owns the folder, so mode 0700 would let it read. Taking
            // every permission away shuts out the owner as well.
            chmod(locked.c_str(), 0);
        }
        // The readable folder is the control: if it lists and the locked one does not, the
        // permission is the cause and not the change of user.
        kivoapi_cmemoryinfo* readable = kivoapi_call_file_read_directory("/APPS/KIVOFRMS", 1);
        printf("readable=%s locked=%s\n", readable != nullptr ? "listed" : "null",
               kivoapi_call_file_read_directory("/APPS/LOCKED", 1) != nullptr ? "listed" : "null");
        kivoapi_cmemoryinfo_dispose(readable);
        kivoapi_cmemoryinfo_delete(readable);
    });
    if (outcome.output == "cannot drop privileges\n") {
        GTEST_SKIP() << "this machine does not let the test drop to an unprivileged user";
    }
    EXPECT_EQ(outcome.output, "readable=listed locked=null\n");
    EXPECT_EQ(outcome.exitStatus, 0);
}

} // namespace
} // namespace kivo::test
