#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "addressbook/list/entry_row_index.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/tests/row_fixture.h"
#include "core/collation.h"

namespace list_test {
namespace {

// A pointer into the temporary RowEntryId returns would dangle: only a named
// RowIdText gives one.
static_assert(!std::is_convertible_v<RowIdText&&, const char*>);
static_assert(std::is_convertible_v<const RowIdText&, const char*>);

// Generated ids (21 digits and a closing character) are packed, every other id
// is kept by address; each must read back as written.
const char* const kIds[] = {
    "",
    "251217000010000000001A",
    "251217000010000000001a",
    "251217000010000000001B",
    "251217000010000000002A",
    "251217000020000000001A",
    "000000000000000000000A",
    "999999999999999999999Z",       // the largest number the digits make
    "184467440737095516160Q",       // 2^64 * 10 and more: the top byte is busy
    "251217000010000000001\xE9",    // a closing character that collates as 'E'
    "251217000010000000001e",
    "2512170000100000000012",       // a closing digit
    "251217000010000000001",        // 21 digits and no closing character
    "2512170000100000000010A",      // 23 characters
    "2512170000X0000000001A",       // a letter among the digits
    "\xB2" "51217000010000000001A", // a superscript two: collates as the digit
    "ADM-admin",                    // a Default Entry's prefix and user
    "ACME",
    "acme",
    "ABCDEFGHIJKLMNOPQRSTUVW",      // the longest id a row keeps
    "\xC9mile\xE9\x80\xFF",
    " 51217000010000000001A",
};

std::string Cut(const char* id) { return std::string(id, strnlen(id, 23)); }

// Each id in a block whose bytes past the head are a canary.
std::vector<std::vector<uint8_t>> Heads()
{
    std::vector<std::vector<uint8_t>> heads;
    for (const char* id : kIds) {
        std::vector<uint8_t> block(kRowValuesOffset + 8, 0xA5);
        SetRowEntryId(block.data(), id);
        heads.push_back(block);
    }
    return heads;
}

TEST(RowEntryIdTest, EveryIdReadsBackByteForByteWithinItsElevenBytes)
{
    const auto heads = Heads();
    for (size_t i = 0; i < std::size(kIds); ++i) {
        const RowIdText read = RowEntryId(heads[i].data());
        char expected[24] = {};
        std::memcpy(expected, kIds[i], Cut(kIds[i]).size());
        EXPECT_EQ(std::memcmp(read.text, expected, sizeof expected), 0) << "id " << i << " read \"" << read.c_str() << '"';
        EXPECT_EQ(RowHasEntryId(heads[i].data()), kIds[i][0] != 0) << "id " << i;
        for (size_t at = kRowIdSize; at < heads[i].size(); ++at)
            ASSERT_EQ(heads[i][at], 0xA5) << "id " << i << " wrote byte " << at;
    }
    // A longer text is cut where a row's id ends.
    std::vector<uint8_t> block(kRowValuesOffset, 0);
    SetRowEntryId(block.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(RowEntryId(block.data()).c_str(), "ABCDEFGHIJKLMNOPQRSTUVW");
}

TEST(RowEntryIdTest, RowsCopiedByteForByteKeepTheirIds)
{
    const auto heads = Heads();
    for (size_t i = 0; i < std::size(kIds); ++i) {
        std::vector<uint8_t> copy(heads[i].size());
        std::memcpy(copy.data(), heads[i].data(), copy.size());
        EXPECT_EQ(Cut(kIds[i]), RowEntryId(copy.data()).c_str()) << "id " << i;
        // Equal texts make equal heads, so a byte compare of heads finds a row.
        std::vector<uint8_t> again(heads[i].size(), 0xA5);
        SetRowEntryId(again.data(), kIds[i]);
        EXPECT_EQ(std::memcmp(again.data(), heads[i].data(), kRowIdSize), 0) << "id " << i;
    }
}

// A Hotlist row, current in an entry view, holds its id as text and its contact
// number at 24: the readers take it as it is laid out.
TEST(RowEntryIdTest, ARowHoldingItsIdAsTextReadsAsText)
{
    for (const char* id : {"ACME", "251217000010000000001A", "ABCDEFGHIJKLMNOPQRSTUVW"}) {
        std::vector<uint8_t> row(40, 0);
        std::memcpy(row.data(), id, std::strlen(id));
        const uint16_t contact = 7;
        std::memcpy(row.data() + 24, &contact, sizeof contact);
        EXPECT_STREQ(RowEntryId(row.data()).c_str(), id);
        EXPECT_EQ(RowContactNumber(row.data()), 7) << id;
        EXPECT_TRUE(RowHasEntryId(row.data())) << id;
        EXPECT_TRUE(RowIdProbe(id).Same(row.data())) << id;
        EXPECT_EQ(RowIdProbe(id).Compare(row.data()), 0) << id;
        std::vector<uint8_t> packed(kRowValuesOffset, 0);
        SetRowEntryId(packed.data(), id);
        EXPECT_EQ(CompareRowEntryIds(row.data(), packed.data()), 0) << id;
    }
}

// Every pair compares as CollateCompare compares the texts: by the packed
// digits where both are generated, by the texts otherwise; and a probe of a text
// compares and matches rows the same way.
void ExpectPairsOrderAsTheirTexts(const char* label)
{
    const auto heads = Heads();
    for (size_t a = 0; a < std::size(kIds); ++a) {
        for (size_t b = 0; b < std::size(kIds); ++b) {
            const std::string textA = Cut(kIds[a]), textB = Cut(kIds[b]);
            const int expected = CollateCompare(textA.c_str(), textB.c_str());
            EXPECT_EQ(CompareRowEntryIds(heads[a].data(), heads[b].data()), expected)
                << label << ": \"" << textA << "\" against \"" << textB << '"';
            EXPECT_EQ(RowIdProbe(textB.c_str()).Compare(heads[a].data()), expected)
                << label << ": probe \"" << textB << "\" on \"" << textA << '"';
            EXPECT_EQ(RowIdProbe(textB.c_str()).Same(heads[a].data()), textA == textB)
                << label << ": probe \"" << textB << "\" on \"" << textA << '"';
        }
    }
}

TEST(RowEntryIdTest, PairsCompareAsCollateCompareOnTheirTexts)
{
    ExpectPairsOrderAsTheirTexts("built-in table");
}

// A table from a resource module may order the digits otherwise; the packed
// digits then no longer order as the texts and must not decide.
TEST(RowEntryIdTest, PairsCompareAsTheirTextsUnderATableWithDigitsReordered)
{
    for (const bool reversed : {true, false}) {
        std::uint8_t table[kCollationTableSize];
        std::memcpy(table, GetBuiltInCollationTable(), sizeof table);
        for (int d = 0; d <= 9; ++d) table['0' + d] = static_cast<std::uint8_t>(reversed ? '9' - d : '0' + d / 2);
        ASSERT_TRUE(ReplaceCollationTable(table, sizeof table));
        ExpectPairsOrderAsTheirTexts(reversed ? "digits reversed" : "digits folded in pairs");
        RestoreBuiltInCollationTable();
    }
}

using RowEntryIdListTest = RowTest;

// Rows alike but for their ids sort by the ids as CollateCompare orders them,
// whether the id column is the sort column or the compare falls back on the id.
TEST_F(RowEntryIdListTest, RowsSortByTheirIdsAsTheTextsOrder)
{
    SetColumn(0, 0, 0x104, 0x0008, 23);  // the entry id
    SetColumn(1, 0, 0x104, 0x1008, 39);  // the name
    for (int sortColumn : {0, 1}) {
        FreeItemList();
        for (const char* id : kIds) {
            SetEntry("1", id, 0, "Baker");
            ASSERT_NE(AddRow(), nullptr);
        }
        SetItemSortColumn(sortColumn);
        SortItemList();
        std::vector<std::string> sorted;
        for (ItemNode* n = GetFirstItem(); n; n = n->next) sorted.push_back(RowEntryId(n->data).c_str());
        ASSERT_EQ(sorted.size(), std::size(kIds));
        for (size_t i = 1; i < sorted.size(); ++i)
            EXPECT_LE(CollateCompare(sorted[i - 1].c_str(), sorted[i].c_str()), 0)
                << "sort column " << sortColumn << ": \"" << sorted[i - 1] << "\" before \"" << sorted[i] << '"';
    }
}

// A search looks rows up by the id text it read: a generated id is found by
// any text the collation calls equal to it, and an other id by its own.
TEST_F(RowEntryIdListTest, IndexAndWalkFindRowsByCollatedIdText)
{
    SetColumn(0, 0, 0x104, 0x1008, 39);
    struct FindCase {
        const char* rowId;
        const char* wanted;
        bool found;
    };
    const FindCase cases[] = {
        {"251217000010000000001A", "251217000010000000001A", true},
        {"251217000010000000001A", "251217000010000000001a", true},
        {"251217000010000000001A", "\xB2" "51217000010000000001A", true},
        {"251217000010000000001A", "251217000010000000001B", false},
        {"251217000010000000001A", "251217000010000000001", false},
        {"ADM-admin", "adm-ADMIN", true},
        {"ADM-admin", "ADM-admin2", false},
    };
    for (const FindCase& c : cases) {
        FreeItemList();
        SetEntry("1", "ZZZ", 0, "Other");
        AddRow();
        SetEntry("1", c.rowId, 3, "Baker");
        ItemNode* row = AddRow();
        EntryRowIndex index;
        index.Build(nullptr);
        EXPECT_EQ(index.Find(c.wanted, 3), c.found ? row : nullptr) << c.rowId << " by " << c.wanted;
        EXPECT_EQ(index.Find(c.wanted, 0), nullptr) << c.rowId << " by " << c.wanted;
        EXPECT_EQ(FindEntryNode(c.wanted, 3), c.found ? row : nullptr) << c.rowId << " by " << c.wanted;
    }
}

}  // namespace
}  // namespace list_test
