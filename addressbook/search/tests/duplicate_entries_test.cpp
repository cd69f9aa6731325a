// Finding duplicates over rows sorted by a company column: which rows stay,
// which are parked, and what stays marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addressbook/search/duplicate_entries.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "addressbook/list/tests/row_fixture.h"

namespace list_test {
namespace {

// One row of a case. `marked` has a default, so that most rows can leave it out.
struct Row {
    const char* kind;
    const char* id;
    uint16_t contact;
    const char* company;
    bool marked = false;
};

class DuplicateEntriesTest : public RowTest {
 protected:
    void TearDown() override
    {
        // The kept rows lie in the window's list and the parked ones in the current list state.
        // Both are freed before the base class takes down what it set up.
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        RowTest::TearDown();
    }

    // The rows in the window's list, sorted by the company column.
    void Fill(const std::vector<Row>& rows)
    {
        // Both lists are emptied, because one test fills them anew for each case and the parked
        // count must start from zero.
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        SetColumn(0, 902, 0x101, 0x100, 40);
        // The window's rows are made apart from the current list, which the
        // fixture frees on its own.
        PushItemList();
        LoadItemListState(&window.list);
        // Column 0 is the company column set above. Equal companies must become neighbours, since
        // the search pairs adjacent rows.
        SetItemSortColumn(0);
        for (const Row& r : rows) {
            SetEntry(r.kind, r.id, r.contact, "Name", "", r.company);
            ItemNode* node = AddRow();
            ASSERT_NE(node, nullptr);
            if (r.marked) node->flags |= kItemMarked;
        }
        SortItemList();
        // Stored before the pop, which brings the previous list back; the other way round the
        // window would not receive the new rows.
        StoreItemListState(&window.list);
        PopItemList();
    }

    // Borrows the window's list in the same way as Fill but stores nothing back, as it only reads.
    // The rows come in list order.
    std::vector<std::string> Marked()
    {
        std::vector<std::string> rows;
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            if (n->flags & kItemMarked) rows.push_back(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        PopItemList();
        return rows;
    }

    FakeListWindow window;
};

TEST_F(DuplicateEntriesTest, KeepsTheRowsEqualToANeighbour)
{
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Rows kept;
        Rows markedAfter;
        int parked;
    };
    // In the first case Beta has no equal neighbour and is the one row parked. In the last, U1 has
    // the value "Same" but is unmarked, and M3 is marked but alone with its value, so two are
    // parked. The accented literal is split after \xC9 because the C that follows would be read as
    // another hex digit.
    const Case cases[] = {
        {"A A B C C C",
         {{"1", "A1", 0, "Alpha"}, {"1", "A2", 0, "Alpha"}, {"1", "B1", 0, "Beta"}, {"1", "C1", 0, "Gamma"},
          {"1", "C2", 0, "Gamma"}, {"2", "C3", 0, "Gamma"}},
         {"A1/0", "A2/0", "C1/0", "C2/0", "C3/0"}, {}, 1},
        // Fault guarded: a company and its own contacts, which show the same
        // value, were never paired.
        {"a company and its own contacts",
         {{"1", "X", 0, "Acme"}, {"31", "X", 1, "Acme"}, {"31", "X", 2, "Acme"}, {"2", "Z", 0, "Zeta"}},
         {"X/0", "X/1", "X/2"}, {}, 1},
        {"another entry of the same company value",
         {{"1", "X", 0, "Acme"}, {"31", "X", 1, "Acme"}, {"1", "Y", 0, "Acme"}},
         {"X/0", "X/1", "Y/0"}, {}, 0},
        {"empty values are no duplicates", {{"2", "P", 0, ""}, {"2", "Q", 0, ""}}, {}, {}, 2},
        {"case and accents as the collation orders them", {{"1", "E1", 0, "Eclair"}, {"1", "E2", 0, "\xC9" "CLAIR"}},
         {"E1/0", "E2/0"}, {}, 0},
        {"fewer than two rows", {{"1", "S", 0, "Solo"}}, {}, {}, 1},
        {"only the marked rows take part; the duplicates stay marked",
         {{"1", "M1", 0, "Same", true}, {"1", "M2", 0, "Same", true}, {"1", "U1", 0, "Same"},
          {"1", "M3", 0, "Other", true}},
         {"M1/0", "M2/0"}, {"M1/0", "M2/0"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.rows);
        FindDuplicateEntries(window);
        std::vector<std::string> kept = window.Rows();
        // Sorted because the order among rows of equal company is not part of the test.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(Marked(), c.markedAfter);
        // Rows that do not stay are parked, not lost: in each case the kept and the parked rows
        // add up to the rows filled in.
        EXPECT_EQ(CurrentListState->items.count, c.parked);
    }
}

}  // namespace
}  // namespace list_test
