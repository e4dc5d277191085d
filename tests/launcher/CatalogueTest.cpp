// The catalogue against crafted listings: suffixes, listing order, duplicates, growth, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/Catalogue.h"
#include "tests/support/TestName.h"
#include "tests/launcher/FakeKivoAPI.h"

namespace kivo::test {
namespace {

using System::String;
using System::Collections::ArrayList;

// Gives one char per character code, so a name keeps its length: a code of 128 or above becomes a
// single '#', not a multi-byte sequence.
std::string Utf8(const System::String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.get_Length(); ++i) {
        uint32_t code = text[i];
        // The names here are ASCII; anything else shows as '#'.
        out += code < 128 ? static_cast<char>(code) : '#';
    }
    return out;
}

class CatalogueTest : public ::testing::Test {
protected:
    // Runs before each test and each listing case, so that neither the fake's records nor the
    // catalogue handle, which is shared by the whole program, carry over.
    void SetUp() override
    {
        Fake() = FakeOs();
        ConstructAppNames();
    }
    void TearDown() override { DestructAppNames(); }

    // Call this only after BuildCatalogue has returned true: after a failed build the handle is
    // null, and this goes through it unchecked.
    std::vector<std::string> Catalogue()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < appNames->get_Count(); ++i) {
            names.push_back(Utf8(appNames->get_Item(i)));
        }
        return names;
    }
};

// `what` becomes part of the test's name through TestName, so it must differ from case to case;
// `kept` is compared element by element, order and repeats included.
struct ListingCase {
    const char* what;
    std::vector<std::string> listing;
    std::vector<std::string> kept;
};

class CatalogueListingTest : public CatalogueTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(CatalogueListingTest, KeepsProgramNamesInListingOrder)
{
    Fake().names = GetParam().listing;
    ASSERT_TRUE(BuildCatalogue());
    EXPECT_EQ(Catalogue(), GetParam().kept);
}

// Numbered(40) runs from APP1000.EX2, APP999.ELF down to APP961.ELF. Both suffixes are ones the
// catalogue keeps, so the same list serves as the listing and as the expected result.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Descending, so that a sorted catalogue would differ.
        names.push_back("APP" + std::to_string(1000 - i) + (i % 2 == 0 ? ".EX2" : ".ELF"));
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, CatalogueListingTest,
    ::testing::Values(
        ListingCase{"mixed", {"SHELL.EX2", "README.TXT", "EDITOR.ELF", "PAINT.APP"}, {"SHELL.EX2", "EDITOR.ELF", "PAINT.APP"}},
        ListingCase{"not sorted", {"ZED.EX2", "ALPHA.EXE", "MID.EL2"}, {"ZED.EX2", "ALPHA.EXE", "MID.EL2"}},
        ListingCase{"every suffix", {"A.ELF", "B.EL2", "C.EXE", "D.EX2", "E.APP"}, {"A.ELF", "B.EL2", "C.EXE", "D.EX2", "E.APP"}},
        ListingCase{"no suffix", {"EX2.TXT", "NODOT", "X.EX", "X.EX22", "X.APPS", "ELF", ""}, {}},
        ListingCase{"case is exact", {"lower.ex2", "Mixed.Elf", "UP.EXE"}, {"UP.EXE"}},
        ListingCase{"suffix alone", {".EXE", ".APP"}, {".EXE", ".APP"}},
        ListingCase{"duplicates", {"TWICE.EX2", "TWICE.EX2"}, {"TWICE.EX2", "TWICE.EX2"}},
        ListingCase{"empty folder", {}, {}},
        ListingCase{"more than sixteen", Numbered(40), Numbered(40)}),
    [](const ::testing::TestParamInfo<ListingCase>& param) { return TestName(param.param.what); });

TEST_F(CatalogueTest, ReadsTheApplicationFolderOnceAndReleasesTheListing)
{
    Fake().names = {"A.EX2"};
    ASSERT_TRUE(BuildCatalogue());
    EXPECT_EQ(Fake().listedPaths, std::vector<std::string>{"/APPS/KIVOFRMS"});
    EXPECT_EQ(Fake().listedModes, std::vector<int>{1});
    EXPECT_EQ(Fake().disposed, 1);
    EXPECT_EQ(Fake().deleted, 1);
    // One share means the global handle is the list's only owner once the build is over.
    EXPECT_EQ(appNames->refCount, 1);
}

TEST_F(CatalogueTest, CountOfZeroOrBelowGivesAnEmptyCatalogue)
{
    for (int count : {0, -1, -100}) {
        SCOPED_TRACE(count);
        // This name would pass the suffix test, so an empty result can only come from the count.
        Fake().names = {"IGNORED.EX2"};
        Fake().hasCount = true;
        Fake().count = count;
        ASSERT_TRUE(BuildCatalogue());
        // An empty catalogue is still a list, unlike the null handle an unreadable folder leaves;
        // the assertion also stops the test before the handle is used.
        ASSERT_NE(appNames.pointer, nullptr);
        EXPECT_EQ(appNames->get_Count(), 0);
    }
}

// The entry's function lists: the constructor's leaves the handle empty, the destructor's drops the
// catalogue's share.
TEST_F(CatalogueTest, TheStaticFunctionsMakeTheHandleEmptyAndDropItsShare)
{
    EXPECT_EQ(appNames.pointer, nullptr);
    EXPECT_EQ(appNames.refCount, nullptr);
    EXPECT_FALSE(appNames.manage);
    Fake().names = {"A.EX2"};
    ASSERT_TRUE(BuildCatalogue());
    // The second share keeps the list alive past DestructAppNames, so that its count can still be
    // read there.
    Pointer<ArrayList<String>> kept = appNames;
    ASSERT_EQ(kept->refCount, 2);
    DestructAppNames();
    EXPECT_EQ(kept->refCount, 1);
    // TearDown calls DestructAppNames again, so the handle is made empty first.
    ConstructAppNames();
}

TEST_F(CatalogueTest, UnreadableFolderMakesNoList)
{
    Fake().unreadable = true;
    EXPECT_FALSE(BuildCatalogue());
    EXPECT_EQ(appNames.pointer, nullptr);
    // No listing was obtained, so there is none to release: both counts stay at zero, where a
    // successful build makes each one.
    EXPECT_EQ(Fake().disposed, 0);
    EXPECT_EQ(Fake().deleted, 0);
}

} // namespace
} // namespace kivo::test
