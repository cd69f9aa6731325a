#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/tests/row_fixture.h"
#include "core/collation.h"
#include "core/memory.h"

namespace list_test {
namespace {

using EntryRowsTest = RowTest;

struct NameCase {
    const char* kind;
    uint32_t flags;
    const char* expected;
};

// Entry: last name "Smith", first "Jo", company "Acme", display name at 2038
// "Parent Inc" (what the parent read leaves there).
TEST_F(EntryRowsTest, NameFieldShowsByEntryKindAndNameFlags)
{
    const NameCase cases[] = {
        {"1", 0x100, ""},           {"1", 0x105, "Smith"},       {"1", 0x102, "Smith"},
        {"2", 0x105, "Acme"},       {"2", 0x102, "Smith, Jo "},  {"2", 0x100, "Smith"},
        {"32", 0x105, "Acme"},      {"32", 0x102, "Parent Inc"}, {"32", 0x100, "Smith"},
        {"31", 0x104, "Parent Inc"}, {"31", 0x102, "Parent Inc"}, {"31", 0x100, "Smith"},
        {"4", 0x105, "Smith"},      {"5", 0x100, "Smith"},
    };
    for (const NameCase& c : cases) {
        SetEntry(c.kind, "ID1", c.kind[0] == '3' ? 1 : 0, "Smith", "Jo", "Acme");
        CopyTextField(EntryBuffer.displayName, sizeof EntryBuffer.displayName, "Parent Inc");
        SetColumn(0, 52, 0x101, c.flags, 60);
        CurrentListState->allFieldFlags = CurrentListState->firstLineFlags = 0;
        ItemNode* row = AddRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Text(row, 0), c.expected) << c.kind << " flags " << std::hex << c.flags;
        EXPECT_EQ(RowKind(row->data), c.kind[0]);
    }
}

TEST_F(EntryRowsTest, RowHeadCarriesKeyKindHistoryAndPrefixShiftsValues)
{
    SetEntry("32", "ABC", 7, "Jones");
    EntryBuffer.listRowWord = 60001;
    CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, "  Paris");
    SetColumn(0, 1222, 0x101, 0x104, 39);  // parent data: prefix present
    char name[325];
    void* data = MakeEntryListNode(name, 0x5, kRowFull, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(RowEntryId(data).c_str(), "ABC");
    EXPECT_EQ(RowContactNumber(data), 7);
    EXPECT_EQ(RowHistory(data), 0x5);
    EXPECT_EQ(RowStale(data), 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    int16_t prefix;
    std::memcpy(&prefix, bytes + kRowValuesOffset, 2);
    EXPECT_EQ(static_cast<uint16_t>(prefix), 60001);
    EXPECT_EQ(bytes[kRowValuesOffset + 2], 5);  // "Paris" without its leading blanks
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + kRowValuesOffset + 3, 5), "Paris");
    EXPECT_EQ(GetMemoryBlockSize(data), size_t(kRowValuesOffset + 2 + 6));
    FreeMemory(data);
}

TEST_F(EntryRowsTest, ValueEncodingsOfDatesYesNoAndCombinedColumns)
{
    SetEntry("2", "E1", 0, "Brown");
    EntryBuffer.privateFlag = 1;
    EntryBuffer.changeDateValue = CalendarDate{2024, 3, 9};
    CopyTextField(EntryBuffer.state, sizeof EntryBuffer.state, "NY");
    SetColumn(0, 2363, 0x201, 0x200, 12);   // date
    SetColumn(1, 22, 0x401, 0x100, 2);      // yes/no: private flag
    auto* fields = static_cast<CombinedColumnFields*>(AllocateMemory(sizeof(CombinedColumnFields)));
    fields->count = 2;
    fields->fields[0] = CurrentListState->columns[0];
    fields->fields[1].field = EntryFieldAddress(1302);
    fields->fields[1].source = 0x101;
    fields->fields[1].flags = 0x100;
    fields->fields[1].length = 40;
    SetColumn(2, 0, kSourceCombined, 0, 2);
    CurrentListState->columns[2].subFields = fields;
    ItemNode* row = AddRow();
    ASSERT_NE(row, nullptr);
    const uint8_t* end;
    const uint8_t* date = FindColumnValue(row->data, 0, &end);
    ASSERT_NE(date, nullptr);
    CalendarDate stored;
    std::memcpy(&stored, date, sizeof stored);
    EXPECT_EQ(stored.year, 2024);
    EXPECT_EQ(stored.day, 9);
    EXPECT_EQ(Text(row, 1), "Yes");
    const uint8_t* reference = FindColumnValue(row->data, 2, &end);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference + sizeof(void*), end);
    const uint8_t* block;
    std::memcpy(&block, reference, sizeof block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(block), size_t(12 + 3));  // the date, then "NY" counted
    EXPECT_EQ(block[12], 2);

    // A combined column whose sub-fields hold no value stores a 1-byte block.
    fields->count = 0;
    ItemNode* empty = AddRow();
    reference = FindColumnValue(empty->data, 2, &end);
    std::memcpy(&block, reference, sizeof block);
    EXPECT_EQ(GetMemoryBlockSize(block), 1u);

    // Freeing a row's data releases the blocks and zeroes the references.
    FreeEntryNodeData(row->data);
    reference = FindColumnValue(row->data, 2, &end);
    std::memcpy(&block, reference, sizeof block);
    EXPECT_EQ(block, nullptr);
}

// A row's values never pass 3,060 bytes: twelve 255-character texts would take
// 3,072, so the last one is cut to end at the limit and readers stay inside.
TEST_F(EntryRowsTest, ValuesAreBoundedAtTheRowBufferSize)
{
    SetEntry("1", "BIG", 0, "Big");
    std::memset(EntryBuffer.displayName, 'x', sizeof EntryBuffer.displayName - 1);
    for (int i = 0; i < kMaxListColumns; ++i) SetColumn(i, 2038, 0x101, 0x100, 300);
    ItemNode* row = AddRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(row->data), size_t(kRowValuesOffset + kEntryRowBufferSize));
    EXPECT_EQ(Text(row, 0), std::string(255, 'x'));
    EXPECT_EQ(Text(row, 11), std::string(kEntryRowBufferSize - 11 * 256 - 1, 'x'));

    // With the 2-byte prefix the twelfth value is shorter still.
    SetColumn(0, 2038, 0x101, 0x104, 300);
    ItemNode* second = AddRow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(second->data), size_t(kRowValuesOffset + kEntryRowBufferSize));
    EXPECT_EQ(Text(second, 11), std::string(kEntryRowBufferSize - 2 - 11 * 256 - 1, 'x'));
    SetItemSortColumn(11);
    EXPECT_EQ(CompareEntryNodes(second, second), 0);
}

TEST_F(EntryRowsTest, PlaceholderKeepsTheHeadAndMarksTheRowStale)
{
    SetEntry("1", "P1", 0, "Acme");
    CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, "Rome");
    SetColumn(0, 1222, 0x101, 0x100, 39);
    SetColumn(1, 22, 0x401, 0x100, 2);
    ItemNode* row = AddRow();
    RowHistory(row->data) = 3;
    void* placeholder = MakeEntryListNode(nullptr, 3, kRowPlaceholder, row->data);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(RowEntryId(placeholder).c_str(), "P1");
    EXPECT_EQ(RowStale(placeholder), 1);
    EXPECT_EQ(RowHistory(placeholder), 3);
    ItemNode* second = AppendItem("Acme", placeholder);
    EXPECT_EQ(Text(second, 0), "");
    EXPECT_EQ(Text(second, 1), "No");
}

struct CompareCase {
    const char* label;
    const char* phoneA;
    const char* nameA;
    const char* idA;
    uint16_t contactA;
    const char* phoneB;
    const char* nameB;
    const char* idB;
    uint16_t contactB;
    int expected;
};

TEST_F(EntryRowsTest, CompareAlignsNumbersAndBreaksTiesByNameIdAndContact)
{
    const CompareCase cases[] = {
        {"aligned numbers", "9", "A", "1", 0, "10", "A", "1", 0, -1},
        {"longer number", "100", "A", "1", 0, "99", "A", "1", 0, 1},
        {"same length", "12", "A", "1", 0, "21", "A", "1", 0, -1},
        {"tie by name", "5", "Baker", "1", 0, "5", "Adams", "1", 0, 1},
        {"tie by id", "5", "A", "002", 0, "5", "A", "001", 0, 1},
        {"tie by contact", "5", "A", "1", 2, "5", "A", "1", 10, -1},
        {"equal", "5", "A", "1", 2, "5", "A", "1", 2, 0},
    };
    SetColumn(0, 152, 0x101, 0x140, 22);
    for (const CompareCase& c : cases) {
        SetEntry("1", c.idA, c.contactA, c.nameA);
        CopyTextField(EntryBuffer.phones[0].number, 22, c.phoneA);
        ItemNode* a = AddRow();
        SetEntry("1", c.idB, c.contactB, c.nameB);
        CopyTextField(EntryBuffer.phones[0].number, 22, c.phoneB);
        ItemNode* b = AddRow();
        EXPECT_EQ(CompareEntryNodes(a, b), c.expected) << c.label;
        EXPECT_EQ(CompareEntryNodes(b, a), -c.expected) << c.label;
    }
}

TEST_F(EntryRowsTest, TypeAheadUsesTheSortColumnsText)
{
    SetEntry("2", "T1", 0, "Miller", "Ann");
    CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, "Berlin");
    SetColumn(0, 0, 0x104, 0x1008, 39);
    SetColumn(1, 1222, 0x101, 0x104, 39);
    ItemNode* row = AddRow();
    SetItemSortColumn(0);  // the name column: the row's name
    EXPECT_EQ(CompareEntryTypeAhead(row, "mil", 3, 1), 0);
    EXPECT_LT(CompareEntryTypeAhead(row, "Mo", 2, 1), 0);
    SetItemSortColumn(1);
    EXPECT_EQ(CompareEntryTypeAhead(row, "BER", 3, 1), 0);
    char copy[16] = {};
    EXPECT_EQ(CompareEntryTypeAhead(row, copy, 4, 0), 0);
    EXPECT_STREQ(copy, "Berl");
}

// The sort reads a key of each row's first compared text before it compares
// rows: the order must be the compare's own wherever the texts agree in the
// key's first characters, differ only beyond them, differ only in case, or hold
// characters that collate below the letters.
// Sorts the current list and expects the order a stable sort by the entry
// compare alone gives.
void ExpectSortAsTheCompareOrders(const char* label)
{
    std::vector<ItemNode*> expected;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) expected.push_back(n);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ItemNode* a, const ItemNode* b) { return CompareEntryNodes(a, b) < 0; });
    SortItemList();
    std::vector<ItemNode*> sorted;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) sorted.push_back(n);
    EXPECT_EQ(sorted, expected) << label;
}

TEST_F(EntryRowsTest, SortOrdersRowsAsTheirCompareDoes)
{
    struct SortCase {
        const char* label;
        int sortColumn;
    };
    // The phone column stands between the name and the city, so a key by the
    // city steps over the phone's value in each row.
    const SortCase cases[] = {{"by the name", 0}, {"by the phone", 1}, {"by the city", 2}};
    const char* const names[] = {"Williamson", "Williams", "williams", "Williamsx", "Wil", "",
                                 "\xC9mile", "Emile", "Zed", "WILLIAMSON", "Williams", "\xF7 Williams"};
    const char* const cities[] = {"Berlin", "Bern", "", "berlin", "Bernau-Nord", "Bern",
                                  "\xC9vian", "Evian", "Bernau-North", "Berlin", "Berlin", "\xFE"};
    const char* const phones[] = {"555-0100", "", "555-0199", "555-01", "555-0100", "0",
                                  "1-800", "555-0100", "", "555-0199 ext. 12", "555-01", "9"};
    SetColumn(0, 0, 0x104, 0x1008, 39);
    SetColumn(1, 152, 0x101, 0x104, 22);
    SetColumn(2, 1222, 0x101, 0x104, 39);
    for (const SortCase& c : cases) {
        FreeItemList();
        for (size_t i = 0; i < std::size(names); ++i) {
            SetEntry("1", std::to_string(i % 4).c_str(), static_cast<uint16_t>(i % 3), names[i]);
            CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, cities[i]);
            CopyTextField(EntryBuffer.phones[0].number, 22, phones[i]);
            AddRow();
        }
        SetItemSortColumn(c.sortColumn);
        ExpectSortAsTheCompareOrders(c.label);
    }
}

// Rows alike in every column are told apart by what the compare falls back on:
// the name (unless a column showed it), the entry id, the contact number.
TEST_F(EntryRowsTest, RowsAlikeInEveryColumnSortByNameIdAndContact)
{
    struct Row {
        const char* id;
        uint16_t contact;
        const char* name;
    };
    const Row rows[] = {{"9", 256, "Baker"}, {"10", 1, "Baker"}, {"9", 1, "Baker"}, {"9", 2, "Adams"},
                        {"010", 0, "Baker"}, {"9", 0, "baker"}, {"9", 255, "Baker"}, {"9", 256, "Baker"}};
    SetColumn(0, 0, 0x104, 0x1008, 39);
    SetColumn(1, 1222, 0x101, 0x104, 39);
    for (int sortColumn : {0, 1}) {
        FreeItemList();
        for (const Row& row : rows) {
            SetEntry("1", row.id, row.contact, row.name);
            CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, "Bern");
            AddRow();
        }
        SetItemSortColumn(sortColumn);
        ExpectSortAsTheCompareOrders(sortColumn ? "by the city" : "by the name");
    }
}

// The keys put a character in one byte or, at the top two collation values, in
// two: rows holding those characters, and names longer than a key holds, still
// come out as the compare orders them.
TEST_F(EntryRowsTest, SortKeysKeepTheCompareOrderForEveryCharacterAndLongNames)
{
    const std::uint8_t* table = GetCollationTable();
    std::string top;  // characters whose collation value is among the top two
    for (int c = 1; c < 256; ++c)
        if (static_cast<std::int8_t>(table[c]) >= 126) top += static_cast<char>(c);
    std::vector<std::string> names = {"A", "Az", "B"};
    for (char c : top) {
        names.push_back(std::string("A") + c);
        names.push_back(std::string("A") + c + c);
        names.push_back(std::string("A") + c + "a");
    }
    for (int c = 1; c < 256; c += 7) names.push_back(std::string("Ab") + static_cast<char>(c) + "c");
    const std::string longName(70, 'm');
    for (const char* end : {"a", "b", ""}) names.push_back(longName + end);
    SetColumn(0, 0, 0x104, 0x1008, 79);
    SetColumn(1, 1222, 0x101, 0x104, 39);
    FreeItemList();
    for (size_t i = 0; i < names.size(); ++i) {
        SetEntry("1", std::to_string(i % 5).c_str(), static_cast<uint16_t>(i % 2), names[i].c_str());
        CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, i % 3 ? "Bern" : "Berlin");
        AddRow();
    }
    SetItemSortColumn(0);
    ExpectSortAsTheCompareOrders("top characters and long names");
}

struct BlankCase {
    bool descending;
    std::vector<int> days;  // 0: no date
    std::vector<int> expected;
};

// Every row present when the walk began takes part, so an ascending list stays
// ascending with its blank rows first (the last row was once left behind).
TEST_F(EntryRowsTest, MoveBlankRowsFirstKeepsTheOrderOfBothGroups)
{
    const BlankCase cases[] = {
        {false, {0, 0, 3, 5, 0, 9}, {0, 0, 0, 3, 5, 9}},
        {false, {1, 2, 3, 0}, {0, 1, 2, 3}},
        {true, {9, 5, 0, 3, 0}, {0, 0, 9, 5, 3}},
        {false, {4, 5}, {4, 5}},
    };
    SetColumn(0, 0, 0x104, 0x1008, 39);
    SetColumn(1, 2363, 0x201, 0x200, 12);
    for (const BlankCase& c : cases) {
        FreeItemList();
        int id = 0;
        for (int day : c.days) {
            SetEntry("1", std::to_string(++id).c_str(), 0, "N");
            EntryBuffer.changeDateValue = day ? CalendarDate{2020, 1, day} : CalendarDate{};
            AddRow();
        }
        SetItemListDescending(c.descending);
        MoveBlankRowsFirst(1);
        std::vector<int> days;
        for (ItemNode* n = GetFirstItem(); n; n = n->next) {
            const uint8_t* end;
            CalendarDate date;
            std::memcpy(&date, FindColumnValue(n->data, 1, &end), sizeof date);
            days.push_back(date.day);
        }
        EXPECT_EQ(days, c.expected);
        EXPECT_EQ(GetItemCount(), static_cast<int>(c.days.size()));
        EXPECT_EQ(GetLastItem()->next, nullptr);
    }
}

}  // namespace
}  // namespace list_test

namespace list_test {
namespace {

// Rebuilding rows after a changed record takes the parent-data columns always,
// the name-form columns only for an individual, and every other value from the
// row itself.
TEST_F(EntryRowsTest, RebuiltRowsTakeOnlyTheColumnsThatDependOnTheChange)
{
    SetColumn(0, 1222, 0x101, 0x104, 39);  // city, from the parent
    SetColumn(1, 902, 0x101, 0x101, 39);   // company, a name form
    SetColumn(2, 1382, 0x101, 0x100, 39);  // country, the row's own
    SetColumn(3, 2363, 0x201, 0x204, 12);  // a date, always the row's own
    auto build = [](const char* city, const char* company, const char* country, int day) {
        SetEntry("32", "R1", 1, "Row");
        CopyTextField(EntryBuffer.city, 80, city);
        CopyTextField(EntryBuffer.Company, 80, company);
        CopyTextField(EntryBuffer.country, 80, country);
        EntryBuffer.changeDateValue = CalendarDate{2020, 1, day};
        return MakeEntryListNode(nullptr, 0, kRowFull, nullptr);
    };
    void* oldRow = build("Oldtown", "OldCo", "Here", 1);
    void* newRow = build("Newtown", "NewCo", "There", 2);
    struct Case {
        char kind;
        const char* company;
    } cases[] = {{'2', "NewCo"}, {'1', "OldCo"}, {'3', "OldCo"}};
    for (const Case& c : cases) {
        uint8_t out[kEntryRowBufferSize];
        auto values = [](void* row) { return static_cast<uint8_t*>(row) + kRowValuesOffset; };
        auto end = [](void* row) { return static_cast<uint8_t*>(row) + GetMemoryBlockSize(row); };
        const int length = BuildEntryRowData(c.kind, CurrentListState->columns, 4, 2, values(oldRow),
                                             end(oldRow), values(newRow), end(newRow), out, sizeof out);
        const uint8_t* p = out + 2;
        auto text = [&] {
            std::string t(reinterpret_cast<const char*>(p) + 1, p[0]);
            p += 1 + p[0];
            return t;
        };
        EXPECT_EQ(text(), "Newtown") << c.kind;
        EXPECT_EQ(text(), c.company) << c.kind;
        EXPECT_EQ(text(), "Here") << c.kind;
        CalendarDate date;
        std::memcpy(&date, p, sizeof date);
        EXPECT_EQ(date.day, 1) << c.kind;
        EXPECT_EQ(length, static_cast<int>(p + sizeof date - out));
    }
    FreeEntryRowData(oldRow);
    FreeEntryRowData(newRow);
}

}  // namespace
}  // namespace list_test
