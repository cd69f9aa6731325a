/*
 * Checks the collation table and the functions that compare, search and step through texts by it.
 * The table gives each of the 256 character codes a value, and the comparisons order texts by
 * these values taken as signed bytes, so values from 0x80 up sort before all others. One table is
 * in use for the whole process; it can be replaced from memory or from a module's resource, and
 * the built-in one can be restored. The tests first pin the built-in table, then the functions
 * that read it, then the ways of replacing it.
 */
#include "core/collation.h"

#include "core/file_paths.h"
#include "core/tests/text_files_fixture.h"
#include "platform/resources/resource_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every test leaves the built-in table in use, whatever it replaced.
class CollationTest : public ::testing::Test {
protected:
    void TearDown() override { RestoreBuiltInCollationTable(); }
};

struct MappedCase {
    unsigned code;
    unsigned mapped;
};

TEST_F(CollationTest, BuiltInTableMapsCodesAsLaidOut)
{
    // Letters fold to their plain capital: 0x61, 0xC0 and 0xE0 all give 0x41. Control codes become
    // a blank, while codes such as 0xA9 and 0xF7 keep their own value, which is negative when
    // taken as signed.
    const MappedCase cases[] = {
        {0x00, 0x00}, {0x01, 0x20}, {0x09, 0x20}, {0x1F, 0x20}, {0x20, 0x20}, {0x41, 0x41},
        {0x5B, 0x5B}, {0x5C, 0x2F}, {0x5D, 0x5D}, {0x5E, 0x5E}, {0x5F, 0x20}, {0x60, 0x60},
        {0x61, 0x41}, {0x7A, 0x5A}, {0x7B, 0x7B}, {0x7E, 0x7E}, {0x7F, 0x20}, {0x80, 0x20},
        {0x90, 0x20}, {0x91, 0x60}, {0x92, 0x60}, {0x93, 0x20}, {0xA0, 0x20}, {0xA1, 0x21},
        {0xA2, 0x20}, {0xA5, 0x20}, {0xA6, 0x7C}, {0xA7, 0x20}, {0xA8, 0x20}, {0xA9, 0xA9},
        {0xAA, 0x41}, {0xAB, 0x22}, {0xAC, 0xAC}, {0xB1, 0xB1}, {0xB2, 0x32}, {0xB3, 0x33},
        {0xB4, 0x60}, {0xB5, 0x55}, {0xB6, 0x20}, {0xB7, 0xB7}, {0xB8, 0xB8}, {0xB9, 0x31},
        {0xBA, 0xBA}, {0xBB, 0x22}, {0xBC, 0xBC}, {0xBE, 0xBE}, {0xBF, 0x3F}, {0xC0, 0x41},
        {0xC6, 0x41}, {0xE0, 0x41}, {0xE6, 0x41}, {0xC7, 0x43}, {0xE7, 0x43}, {0xC8, 0x45},
        {0xEB, 0x45}, {0xCC, 0x49}, {0xEF, 0x49}, {0xD0, 0x44}, {0xF0, 0x44}, {0xD1, 0x4E},
        {0xF1, 0x4E}, {0xD2, 0x4F}, {0xD6, 0x4F}, {0xD8, 0x4F}, {0xF2, 0x4F}, {0xF6, 0x4F},
        {0xF8, 0x4F}, {0xD7, 0x58}, {0xD9, 0x55}, {0xDC, 0x55}, {0xF9, 0x55}, {0xFC, 0x55},
        {0xDD, 0x59}, {0xFD, 0x59}, {0xFF, 0x59}, {0xDE, 0xDE}, {0xF7, 0xF7}, {0xFE, 0xFE},
        {0xDF, 0x42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetBuiltInCollationTable()[c.code], c.mapped) << std::hex << "code " << c.code;
        // With nothing replaced, the table in use must hold the same values as the built-in one.
        EXPECT_EQ(GetCollationTable()[c.code], c.mapped) << std::hex << "code " << c.code;
    }
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST_F(CollationTest, CollateCompareFoldsAndOrdersSigned)
{
    // The first differing value decides: 0xA9 is -87 as a signed byte and so lies below the 0x41
    // of A. The sharp s literal is split because the e after it would be read as another digit of
    // the hex escape.
    const CompareCase cases[] = {
        {"mueller", "MUELLER", 0},
        {"Muller", "M\xFCller", 0},             // u umlaut folds to U
        {"a_b", "a b", 0},                      // underscore is a blank
        {"a\tb", "a b", 0},                     // control characters are blanks
        {"C:\\data\\kvz", "c:/DATA/KVZ", 0},    // backslash is a slash
        {"\x91quoted\x92", "`QUOTED`", 0},      // single quotation marks
        {"Stra\xDF" "e", "STRABE", 0},          // sharp s sorts as B
        {"\xC9T\xC9", "ete", 0},
        {"ab", "abc", -1},
        {"", "", 0},
        {"", "a", -1},
        {"Zebra", "apple", 1},
        {"a\xA9", "aa", -1},                    // the copyright sign maps to 0xA9: negative, sorts first
        {"\xF7", "\x01", -1},                   // division sign 0xF7 below a blank
        {"x\xFE", "x~", -1},
        {"10", "9", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollateCompare(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
        // Swapping the texts must give the exact opposite, so the order cannot depend on which
        // side a text stands.
        EXPECT_EQ(CollateCompare(c.b, c.a), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

// Also serves the counted comparison, which takes no limit; its rows carry an n of 0 that is not
// used.
struct CompareNCase {
    const char* a;
    const char* b;
    int n;
    int expected;
};

TEST_F(CollationTest, CollateCompareNTakesTheEndAsZero)
{
    // A limit of 32767 is longer than any text here, so the end of a text takes part in the
    // comparison as the value 0. That puts "ab" after "ab\xA9", as 0 is greater than -87. With a
    // limit of 2, "abc" and "ABD" are equal because the third character is not looked at.
    const CompareNCase cases[] = {
        {"abc", "ABD", 2, 0},
        {"abc", "abd", 3, -1},
        {"abd", "abc", 32767, 1},
        {"ab", "AB", 32767, 0},
        {"ab", "abc", 32767, -1},
        {"abc", "ab", 32767, 1},
        {"ab", "ab\xA9", 32767, 1},   // the end (0) lies above a negative mapped value
        {"x", "y", 0, 0},
        {"", "", 5, 0},
        {"M\xFCller", "MULLER", 32767, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollateCompareN(c.a, c.b, c.n), c.expected)
            << '"' << c.a << "\" vs \"" << c.b << "\" n " << c.n;
}

TEST_F(CollationTest, CollateCompareCountedComparesTheShorterLengthFirst)
{
    // The first byte of each text is its length, written as a separate literal so that a following
    // a or b is not read as part of the hex escape. Lengths 2 and 3 are compared over two
    // characters, and if these are equal the shorter text comes first.
    const CompareNCase cases[] = {
        {"\x03" "abc", "\x03" "ABC", 0, 0},
        {"\x02" "ab", "\x03" "abc", 0, -1},
        {"\x02" "ab", "\x03" "AB\x01", 0, -1},   // equal over two, then the shorter first
        {"\x03" "abd", "\x02" "ab", 0, 1},
        {"\x03" "abd", "\x03" "abc", 0, 1},
        {"\x00" "zz", "\x00" "aa", 0, 0},        // bytes past the length are not read
        {"\x01\xE9", "\x01" "F", 0, -1},
    };
    for (const auto& c : cases) {
        auto a = reinterpret_cast<const unsigned char*>(c.a);
        auto b = reinterpret_cast<const unsigned char*>(c.b);
        // The message skips the length byte, which is no readable character.
        EXPECT_EQ(CollateCompareCounted(a, b), c.expected) << c.a + 1 << " vs " << c.b + 1;
    }
}

struct ContainsCase {
    const char* pattern;
    const char* text;
    bool expected;
};

TEST_F(CollationTest, ContainsTextCollatedFindsFoldedPatterns)
{
    // An empty pattern is found in any text, even an empty one. Pattern and text are both folded,
    // so "c/d" matches across a backslash and "mr_x" matches a blank.
    const ContainsCase cases[] = {
        {"", "", true},
        {"", "anything", true},
        {"x", "", false},
        {"MULL", "Herr M\xFCller", true},
        {"c/d", "a\\b\\c\\d", true},
        {"LER", "Herr M\xFCller", true},
        {"abc", "ab", false},
        {"mr_x", "Dear MR X,", true},
        {"zz", "Herr M\xFCller", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsTextCollated(c.pattern, c.text), c.expected)
            << '"' << c.pattern << "\" in \"" << c.text << '"';
}

struct NextKeyCase {
    const char* text;
    const char* expected;
};

TEST_F(CollationTest, MakeNextKeyGivesTheLowestCodeOfTheNextValue)
{
    // The last character is mapped, the value is raised by one, and the lowest code with that
    // value takes its place. For "smi", i maps to 0x49, and of the codes with 0x4A the capital J
    // is the lowest, giving "smJ" with the earlier characters untouched. Where no code has the
    // raised value, the text stays as it is, so a caller cannot count on getting a greater key.
    const NextKeyCase cases[] = {
        {"SMI", "SMJ"},
        {"smi", "smJ"},
        {"Z", "["},
        {"z", "["},
        {"", ""},
        {"ab ", "ab!"},      // 0x21 and 0xA1 map to 0x21: the lower code
        {"a~", "a~"},        // nothing maps to 0x7F
        {"\xA9", "\xA9"},    // nothing maps to 0xAA
        {"\xAC", "\xAD"},
        {"9", ":"},
        {"\xE9", "F"},       // e acute maps to E
    };
    for (const auto& c : cases) {
        // MakeNextKey writes into the text it is given, so the literal is copied first. The length
        // stays the same, as one character replaces another.
        char buffer[16];
        std::strcpy(buffer, c.text);
        MakeNextKey(buffer);
        EXPECT_STREQ(buffer, c.expected) << "from \"" << c.text << '"';
    }
}

TEST_F(CollationTest, NextKeyBoundsEveryTextWithThePrefix)
{
    const char* names[] = {"SMITH", "smidge", "Smi", "SMI\xFF", "smi~~", "SMI\xA9"};
    char bound[] = "smi";
    MakeNextKey(bound);
    for (const char* name : names)
        EXPECT_LT(CollateCompare(name, bound), 0) << name;
    EXPECT_GE(CollateCompare("SMJ", bound), 0);
}

TEST_F(CollationTest, ReplacedTableTakesOverAndWrongSizesAreRefused)
{
    std::vector<std::uint8_t> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<std::uint8_t>(i);

    // A table is taken only with a pointer and exactly 256 bytes. A refused one must leave the
    // table in use untouched, which the comparison of a and A shows.
    EXPECT_FALSE(ReplaceCollationTable(identity.data(), 255));
    EXPECT_FALSE(ReplaceCollationTable(nullptr, 256));
    EXPECT_EQ(CollateCompare("a", "A"), 0);

    ASSERT_TRUE(ReplaceCollationTable(identity.data(), identity.size()));
    // Under the identity table a is 0x61 and A is 0x41, so they are no longer equal. The built-in
    // table must keep its own values, or there would be nothing to restore.
    EXPECT_EQ(CollateCompare("a", "A"), 1);
    EXPECT_EQ(GetBuiltInCollationTable()['a'], 'A');

    RestoreBuiltInCollationTable();
    EXPECT_EQ(CollateCompare("a", "A"), 0);
}

// The next value after the highest of the signed order must not wrap around (0x7F to
// 0x80 sorts first) nor reach the NUL (0xFF to 0x00 cuts the text).
TEST_F(CollationTest, MakeNextKeyDoesNotWrapAtTheEndsOfTheSignedOrder)
{
    std::vector<std::uint8_t> table(GetBuiltInCollationTable(), GetBuiltInCollationTable() + 256);
    table['q'] = 0x7F;
    table['x'] = 0xFF;
    // In the built-in table 0x80 maps to a blank. With its own value it becomes a match for a step
    // from 0x7F to 0x80, so the test does not pass merely because the search finds nothing.
    table[0x80] = 0x80;
    ASSERT_TRUE(ReplaceCollationTable(table.data(), table.size()));

    char high[] = "aq";
    MakeNextKey(high);
    EXPECT_STREQ(high, "aq");
    char minusOne[] = "ax";
    MakeNextKey(minusOne);
    EXPECT_STREQ(minusOne, "ax");
}

}  // namespace

namespace {

// Builds a module in memory and reads it back from its bytes, so the table passes through the file
// format. An empty table means the resource is left out; the other entry is there in every case.
// The type 300 and the name are written out, which holds the loader to these very values.
std::unique_ptr<ResourceModule> ModuleWithSortTable(std::vector<std::uint8_t> table)
{
    ResourceModuleWriter writer;
    writer.Add(ResourceId(RT_RCDATA), ResourceId(1), {1, 2, 3});
    if (!table.empty())
        writer.Add(ResourceId(300), ResourceId::Named("KVZSORTTABLE"), std::move(table));
    std::string error;
    auto module = ResourceModule::FromBytes(writer.Serialize(), &error);
    EXPECT_NE(module, nullptr) << error;
    return module;
}

TEST_F(CollationTest, SortTableResourceReplacesTheBuiltInTableOnlyWhenWhole)
{
    struct ResourceCase {
        std::size_t size;    // 0: no such resource
        bool replaced;
    };
    const ResourceCase cases[] = {{0, false}, {255, false}, {257, false}, {256, true}};
    for (const auto& c : cases) {
        // Each row starts from the built-in table; otherwise a replacement by an earlier row would
        // be taken for the result of this one.
        RestoreBuiltInCollationTable();
        // Identity for the bytes given: lower case stays lower case.
        std::vector<std::uint8_t> table(c.size);
        // For 257 bytes the last value wraps to 0. Its size alone must get that table refused,
        // although its first 256 bytes are usable.
        for (std::size_t i = 0; i < c.size; ++i)
            table[i] = static_cast<std::uint8_t>(i);
        auto module = ModuleWithSortTable(table);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(LoadCollationTableFrom(*module), c.replaced) << "resource of " << c.size;
        EXPECT_EQ(CollateCompare("a", "A"), c.replaced ? 1 : 0) << "resource of " << c.size;
    }
}

}  // namespace

namespace {

TEST_F(CollationTest, DeliveredResourceModuleHoldsTheBuiltInTable)
{
    SetProgramFolder(CRV_PROGRAM_DIR);
    // Every code is first mapped to a blank. The match with the built-in table at the end can then
    // come only from the loaded resource, not from a table that was never replaced.
    std::vector<std::uint8_t> scrambled(256, 0x20);
    ASSERT_TRUE(ReplaceCollationTable(scrambled.data(), scrambled.size()));

    ASSERT_TRUE(LoadCollationTable()) << "KVRES32.res is built by the resource_modules target";
    EXPECT_EQ(std::vector<std::uint8_t>(GetCollationTable(), GetCollationTable() + 256),
              std::vector<std::uint8_t>(GetBuiltInCollationTable(), GetBuiltInCollationTable() + 256));
}

}  // namespace

namespace {

// The text store's program folder, with a resource module whose sort table keeps
// lower case apart from upper case.
class CollationResourceTest : public text_files_test::ProgramFolderTest {
protected:
    // This fixture does not derive from CollationTest, so it restores the table itself. The
    // override hides the base version, which has to be called by name for the program folder to be
    // cleaned up.
    void TearDown() override
    {
        RestoreBuiltInCollationTable();
        ProgramFolderTest::TearDown();
    }

    // The strings are written in both cases, so the two files differ in nothing but the sort
    // table.
    void WriteResourceModule(bool withSortTable)
    {
        ResourceModuleWriter writer;
        for (const auto& [number, text] : text_files_test::kResources)
            writer.AddString(number, text);
        if (withSortTable) {
            std::vector<std::uint8_t> identity(kCollationTableSize);
            for (std::size_t i = 0; i < identity.size(); ++i)
                identity[i] = static_cast<std::uint8_t>(i);
            writer.Add(ResourceId(kSortTableResourceType), ResourceId::Named(kSortTableResourceName),
                       std::move(identity));
        }
        std::string error;
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(writer.WriteFile(PathOf(kResourceModuleFile), &error)) << error;
    }
};

TEST_F(CollationResourceTest, TheOpenTextStoresModuleIsUsedAndTheFileOnlyBeforeItOpens)
{
    // All three files must be in place before OpenTextStore, which loads them.
    WriteModule(kStringModuleFile, text_files_test::kStrings);
    WriteMessages(text_files_test::MessagesOf(text_files_test::kMessages));
    WriteResourceModule(true);
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_NE(GetResourceModule(), nullptr);
    // The file changes under the open store; the module it loaded still decides.
    WriteResourceModule(false);
    EXPECT_TRUE(LoadCollationTable());
    EXPECT_EQ(CollateCompare("a", "A"), 1);

    // The table is restored before the next load because a load that fails leaves the table in use
    // alone. Without this, a and A would still differ from the load before.
    RestoreBuiltInCollationTable();
    CloseTextStore();
    EXPECT_EQ(GetResourceModule(), nullptr);
    EXPECT_FALSE(LoadCollationTable()) << "read from the file, which has no table now";
    EXPECT_EQ(CollateCompare("a", "A"), 0);
    // With the store still closed, each load reads the file anew, so the table just written is
    // found.
    WriteResourceModule(true);
    EXPECT_TRUE(LoadCollationTable());
    EXPECT_EQ(CollateCompare("a", "A"), 1);
}

}  // namespace
