/*
 * Searches are run over the fixture's address book here, and the rows shown, the rows parked in
 * the pool and the results of undo are compared with what each search mode promises. Some tests
 * use the Search helper for a whole search; others drive an EntryScanBuilder by hand, with Run
 * first, then steps, then Finish or EndCurrentSearch. To look at rows, a test pushes the current
 * item list, loads the window's list and pops again, since the item functions work on one current
 * list. The EntryRowIndex tests need no folder and build their own item list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <cstring>
#include <string>
#include <vector>
#include <set>

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_row_index.h"
#include "addressbook/list/entry_rows.h"
#include "core/memory.h"
#include "addressbook/list/tests/list_folder_fixture.h"

namespace list_test {
namespace {

using EntryListBuilderTest = ListFolderTest;


// The search's return value is the number of rows it built, so for a new list it must equal the
// number of rows shown, with nothing left over for the pool.
TEST_F(EntryListBuilderTest, NewListBuildsEveryEntryButAlternateAddresses)
{
    EXPECT_EQ(Search(kCombineNewList), Listed());
    EXPECT_EQ(static_cast<int>(window.Rows().size()), Listed());
    EXPECT_EQ(PoolCount(), 0);
    EXPECT_NE(window.current, nullptr);
    // Sorted at the end by the list's own compare.
    PushItemList();
    LoadItemListState(&window.list);
    for (ItemNode* n = GetFirstItem(); n && n->next; n = n->next)
        EXPECT_LE(CompareEntryNodes(n, n->next), 0);
    PopItemList();
}

// One search mode run on a full, freshly built list. The value -1 stands for a count that depends
// on the fixture and is worked out in the loop.
struct CombineCase {
    const char* label;
    int mode;
    std::vector<int> marked;  // places marked before the search
    int shownAfter;           // -1: every entry
    int poolAfter;            // -1: every entry not shown
    // True if the rows must be built from records again; otherwise the search must build none and
    // reuse the ones it has.
    bool rebuilds;
};

TEST_F(EntryListBuilderTest, CombineModesReuseShownAndParkedRows)
{
    const CombineCase cases[] = {
        {"add", kCombineAdd, {}, -1, 0, false},
        {"replace", kCombineReplace, {}, -1, 0, false},
        {"within two marked", kCombineWithin, {1, 4}, 2, -1, false},
        {"keep marked and add", kCombineKeepMarked, {0, 2, 3}, -1, 0, false},
        {"new list", kCombineNewList, {}, -1, 0, true},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from nothing: the running search is ended before the lists it works on
        // are freed, and the current row is cleared because it would point into freed memory.
        EndCurrentSearch(1);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        window.current = nullptr;
        ASSERT_EQ(Search(kCombineNewList), Listed());
        // Taken before the search so that the marked places 1 and 4 can be turned into row texts
        // afterwards.
        const auto before = window.Rows();
        window.Mark(c.marked);
        const int built = Search(c.mode);
        const auto after = window.Rows();
        const int shown = c.shownAfter < 0 ? Listed() : c.shownAfter;
        EXPECT_EQ(static_cast<int>(after.size()), shown);
        // Rows that leave the list are parked, not lost: with two marked rows kept, the pool must
        // hold Listed() - 2.
        EXPECT_EQ(PoolCount(), c.poolAfter < 0 ? Listed() - shown : c.poolAfter);
        EXPECT_EQ(built, c.rebuilds ? Listed() : 0);
        if (c.mode == kCombineWithin) {
            // Compared as sets, so only the choice of rows is tested and not their order.
            std::set<std::string> expected{before[1], before[4]};
            EXPECT_EQ(AsSet(after), expected);
        }
    }
}

// 0x3 has the two lowest bits set, one for each replacing search; the search that built the list
// leaves no bit of its own.
TEST_F(EntryListBuilderTest, ReplacingTwiceReusesEveryRowWithTwoHistoryBits)
{
    Search(kCombineNewList);
    EXPECT_EQ(Search(kCombineReplace), 0);
    EXPECT_EQ(Search(kCombineReplace), 0);
    PushItemList();
    LoadItemListState(&window.list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) EXPECT_EQ(RowHistory(n->data), 0x3);
    PopItemList();
}

// A row parked by a search is kept for seven further searches and deleted from
// the pool at the eighth.
TEST_F(EntryListBuilderTest, PoolAgesARowOutAtTheEighthSearch)
{
    Search(kCombineNewList);
    // Keeps a single row, so everything else is parked by one search and has the same age from
    // then on.
    window.Mark({0});
    Search(kCombineWithin);
    ASSERT_EQ(static_cast<int>(window.Rows().size()), 1);
    const int parked = Listed() - 1;
    for (int further = 1; further <= 8; ++further) {
        // Each of these searches keeps only marked rows, so the one remaining row is marked again
        // each time. The pool holds Listed() - 1 rows after searches 1 to 7 and none after the
        // 8th.
        window.Mark({0});
        Search(kCombineWithin);
        EXPECT_EQ(PoolCount(), further < 8 ? parked : 0) << "search " << further << " after parking";
    }
}

// Narrows the list seven times and then steps back through every state. The rows parked by the
// first narrowing go through six further searches, which is within the seven for which the pool
// keeps them.
TEST_F(EntryListBuilderTest, SevenSearchesAreUndoneOneAfterAnother)
{
    Search(kCombineNewList);
    std::vector<std::set<std::string>> states{AsSet(window.Rows())};
    for (int k = 0; k < 7; ++k) {
        std::vector<int> keep;
        // Keeps 40, 35, 30, 25, 20, 15 and finally 10 rows, so the fixture has to list at least
        // 40.
        for (int i = 0; i < 40 - 5 * k; ++i) keep.push_back(i);
        window.Mark(keep);
        Search(kCombineWithin);
        states.push_back(AsSet(window.Rows()));
        ASSERT_EQ(states.back().size(), size_t(40 - 5 * k));
    }
    for (int k = 7; k > 0; --k) {
        // The states vector holds eight entries, the full list at index 0. The first undo must
        // give index 6 and the last index 0.
        UndoLastSearch(window);
        EXPECT_EQ(AsSet(window.Rows()), states[k - 1]) << "undo to state " << k - 1;
    }
}

TEST_F(EntryListBuilderTest, FirstPageShowsAfterAtMostTwoSteps)
{
    window.pageRows = 5;
    EntryScanBuilder search(&window, kCombineNewList);
    search.Run(1);
    EXPECT_EQ(search.firstBatch, 0);
    // A stepCount of 20 is the highest that passes.
    EXPECT_LE(search.stepCount - 18, 2);
    EXPECT_GE(static_cast<int>(window.Rows().size()), 1);
    EXPECT_NE(window.current, nullptr);
    // This builder is a local object that was never put in CurrentSearch, so the test finishes it
    // itself.
    search.Finish(1);
}

// Regression: after the sort that ends a long search the current row was kept
// but the list stayed where it was, so the row was out of view.
TEST_F(EntryListBuilderTest, TheClosingSortKeepsTheCurrentRowInView)
{
    window.pageRows = 5;
    EntryScanBuilder search(&window, kCombineNewList);
    search.Run(0);
    // The steps themselves do the work, so the body is empty; the loop ends at the first status
    // other than running.
    while (search.Step(4) == kStatusRunning) {
    }
    // The case only arises if a page was already on show when the closing sort moved the rows, so
    // this is checked before Finish.
    ASSERT_EQ(search.firstBatch, 0) << "the first page was shown before the end";
    search.Finish(0);
    ASSERT_NE(window.current, nullptr);
    // Fatal, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(window.resetTops.empty());
    EXPECT_EQ(window.resetTops.back(), window.current);
}

TEST_F(EntryListBuilderTest, EndingEarlyDropsRowsFoundSinceTheLastBatch)
{
    auto* search = new EntryScanBuilder(&window, kCombineNewList);
    // StepCurrentSearch and EndCurrentSearch take the search from this global, so it must be set
    // before they are called. The test has no delete of its own and does not touch the builder
    // after ending it.
    CurrentSearch = search;
    // Three steps fill one batch and move it to the window. The fourth step starts the next batch,
    // whose rows wait in foundList.
    search->batchSteps = 3;
    search->Run(0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StepCurrentSearch(1), 1);
    const auto moved = window.Rows();
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(StepCurrentSearch(1), 1);
    // Shows that there is something to drop; without waiting rows the comparison at the end would
    // prove nothing.
    EXPECT_GT(search->foundList.count, 0);
    EndCurrentSearch(1);
    EXPECT_EQ(CurrentSearch, nullptr);
    // Ending early must neither add the waiting rows nor disturb those already shown.
    EXPECT_EQ(window.Rows(), moved);
}

// A contact's row shows its parent's address fields: taken from the entry the
// scan read just before the contact, they are what a read of the parent gives.
// The entry read after a contact shows its own fields again, not the parent's
// that were merged into the buffer for the contact.
TEST_F(EntryListBuilderTest, ContactRowsShowTheirParentsAddressFields)
{
    // Fills one column of the state directly, without a saved set-up. The field address points
    // into the entry buffer that the scan reads into, which is why merged parent fields could show
    // up in later rows.
    auto column = [](int index, int offset) {
        ColumnDefinition& c = CurrentListState->columns[index];
        std::memset(&c, 0, sizeof c);
        c.field = EntryFieldAddress(offset);
        c.width = 10;
        c.source = 0x101;
        c.flags = 0x104;  // text, from the parent
        c.length = 39;
    };
    ClearListStateColumns(CurrentListState);
    column(0, offsetof(EntryRecord, city));
    column(1, offsetof(EntryRecord, Company));
    CurrentListState->columnCount = 2;
    // Because the columns are written by hand, the state's combined flags have to be set by hand
    // too, here to the flags that both columns share.
    CurrentListState->allFieldFlags = CurrentListState->firstLineFlags = 0x104;

    std::map<std::string, EntryRecord> parents;
    std::map<std::string, EntryRecord> contacts;
    std::map<std::string, EntryRecord> others;
    for (const EntryRecord& r : ReadEntryRecords()) {
        // The id may fill all 24 bytes without a terminator, so its length is limited.
        const std::string id(r.key.IDentification, strnlen(r.key.IDentification, 24));
        const std::string row = id + "/" + std::to_string(r.key.Contact_Number);
        // Contact number 0 marks the entry that the contacts with the same id belong to; the
        // others are keyed by id and number, as in "id/2".
        if (r.key.Contact_Number == 0) parents[id] = r;
        if (r.RecType[0] == '3' && r.listRowWord == 0) contacts[row] = r;
        else if (r.RecType[0] != '3' && r.listRowWord == 0) others[row] = r;
    }
    Search(kCombineNewList);
    auto trimmed = [](const char* field) {
        std::string text(field, strnlen(field, 39));
        // Drops leading blanks. For a field of blanks only, find_first_not_of returns npos, and
        // the minimum turns that into the text's size, so substr gives an empty string instead of
        // throwing.
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    };
    int checked = 0;
    int ownChecked = 0;
    PushItemList();
    LoadItemListState(&window.list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        const std::string id = RowEntryId(n->data).c_str();
        const std::string row = id + "/" + std::to_string(RowContactNumber(n->data));
        const bool contact = contacts.count(row) != 0;
        if (!contact && !others.count(row)) continue;
        // A contact is compared with its parent's record, any other row with its own. The at()
        // calls throw on a missing record, where operator[] would quietly insert an empty one.
        const EntryRecord& parent = contact ? parents.at(id) : others.at(row);
        ownChecked += contact ? 0 : 1;
        auto shown = [&](int index) {
            char text[256];
            const uint8_t* end = nullptr;
            const uint8_t* value = FindColumnValue(n->data, index, &end);
            ValueText(value, end, text, CurrentListState->columns[index], nullptr);
            return std::string(text);
        };
        EXPECT_EQ(shown(0), trimmed(parent.city)) << id;
        EXPECT_EQ(shown(1), trimmed(parent.Company)) << id;
        checked += contact ? 1 : 0;
    }
    PopItemList();
    // Both kinds of row must have been met, or half of the test would pass without comparing
    // anything.
    EXPECT_GT(checked, 0);
    EXPECT_GT(ownChecked, 0);
}

// A column of a user-defined field (the fixture gives every entry a region) shows
// each row's value, whether the column was there when the scan began or came
// while it ran: the scan's rows read the values through files it opens only for
// such columns.
TEST_F(EntryListBuilderTest, RowsShowUserDefinedValuesOfAColumnThereAtTheStartOrAddedWhileTheScanRuns)
{
    // An empty text is not in this set, so a row whose value was never read fails just like one
    // with a wrong value.
    const std::set<std::string> regions = {"North", "South", "East", "West", "Central"};
    const auto addRegionColumn = [&] {
        // Takes the next free place and raises the count in the same step, so the new column is
        // always the last one.
        ColumnDefinition& c = CurrentListState->columns[CurrentListState->columnCount++];
        std::memset(&c, 0, sizeof c);
        c.width = 10;
        c.source = kSourceUserField;
        c.fieldNumber = static_cast<int16_t>(counts.tableField);
        c.flags = 0x400;  // a table field's value
        c.length = 29;
    };
    for (const bool addedWhileRunning : {false, true}) {
        SCOPED_TRACE(addedWhileRunning ? "added while the scan runs" : "there at the start");
        EndCurrentSearch(1);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        window.current = nullptr;
        // The second round must not inherit the region column from the first, so the columns are
        // cleared and reset before each.
        ClearListStateColumns(CurrentListState);
        ASSERT_EQ(ResetListState(0), 1);
        if (!addedWhileRunning) addRegionColumn();
        auto* search = new EntryScanBuilder(&window, kCombineNewList);
        CurrentSearch = search;
        search->Run(0);
        if (addedWhileRunning) {
            addRegionColumn();
            // Comes after the column is in the state, since the running scan has to find it there
            // when told of the change.
            NotifySearchColumnsChanged();
        }
        while (search->Step(4) == kStatusRunning) {
        }
        EndCurrentSearch(0);
        // Works for both rounds, because the region column is the last one whether it came before
        // or after Run.
        const int index = CurrentListState->columnCount - 1;
        int rows = 0;
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next, ++rows) {
            char text[256];
            const uint8_t* end = nullptr;
            const uint8_t* value = FindColumnValue(n->data, index, &end);
            ValueText(value, end, text, CurrentListState->columns[index], nullptr);
            EXPECT_EQ(regions.count(text), 1u) << RowEntryId(n->data).c_str() << " shows \"" << text << "\"";
        }
        PopItemList();
        // The row count shows that no row was skipped, so rows the scan had already dealt with
        // when the column arrived are covered too.
        EXPECT_EQ(rows, Listed());
    }
}

// The row index keeps many rows in one table: rows of one entry twice, ids the
// collation calls equal, removed rows and a table grown past its first size.
// Rows move between the list, the pool and back as searches replace the list and
// are undone: each comes back with its own name and texts.
TEST_F(EntryListBuilderTest, UndoAcrossAReplacedListBringsBackEachRowWithItsTexts)
{
    Search(kCombineNewList);
    // Writes each row as id, contact number, name and every column's text, so a row that came back
    // with another row's values would differ.
    const auto texts = [&] {
        std::vector<std::string> rows;
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) {
            std::string row = std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)) +
                              " " + n->name;
            for (int c = 0; c < CurrentListState->columnCount; ++c) {
                const uint8_t* end = nullptr;
                char text[256];
                ValueText(FindColumnValue(n->data, c, &end), end, text, CurrentListState->columns[c], nullptr);
                row += std::string("|") + text;
            }
            rows.push_back(row);
        }
        PopItemList();
        return rows;
    };
    const auto all = texts();
    ASSERT_EQ(static_cast<int>(all.size()), Listed());
    window.Mark({0, 3, 5});
    Search(kCombineWithin);
    const auto within = texts();
    ASSERT_EQ(within.size(), 3u);
    EXPECT_EQ(Search(kCombineReplace), 0) << "every row comes from the pool";
    // Vectors are compared, so the order of the rows has to be restored as well as their contents.
    EXPECT_EQ(texts(), all);
    // Each undo takes back one search: the first gives the three marked rows, the second the full
    // list.
    UndoLastSearch(window);
    EXPECT_EQ(texts(), within);
    UndoLastSearch(window);
    EXPECT_EQ(texts(), all);
}

// Take answers what Find would and takes it out of the index on the same walk.
TEST(EntryRowIndexTest, TakeAnswersTheEarliestRowAndForgetsIt)
{
    PushItemList();
    ResetItemList();
    auto row = [](const char* id, uint16_t contact) {
        // Makes room for the part of a row that comes before its column values, plus one byte; the
        // index needs only the id and the contact number.
        auto* data = static_cast<char*>(AllocateMemory(kRowValuesOffset + 1));
        SetRowEntryId(data, id);
        SetRowContactNumber(data, contact);
        return AppendItem(id, data);
    };
    for (int i = 0; i < 100; ++i) row(("E" + std::to_string(i)).c_str(), 0);
    ItemNode* upper = row("TWICE", 1);
    ItemNode* lower = row("twice", 1);
    NumberItems(1);
    EntryRowIndex index;
    EXPECT_EQ(index.Take("E1", 0), nullptr) << "an empty index";
    index.Build(nullptr);
    // The id is compared by the collation, so "Twice" matches both rows and the earlier one is
    // taken. The next Take therefore has to give the later one.
    EXPECT_EQ(index.Take("Twice", 1), upper);
    EXPECT_EQ(index.Find("twice", 1), lower);
    EXPECT_EQ(index.Take("twice", 1), lower);
    EXPECT_EQ(index.Take("twice", 1), nullptr);
    EXPECT_EQ(index.Take("E7", 1), nullptr);
    // Of 102 rows two were taken. The two calls that found nothing must not have changed the size.
    EXPECT_EQ(index.Size(), 100u);
    // Taking a row removes it from the index only. The node is still in the item list, so it can
    // be added again, and FreeItemList frees it at the end.
    index.Add(upper);
    EXPECT_EQ(index.Find("TWICE", 1), upper);
    FreeItemList();
    PopItemList();
}

// Uses 3000 rows to make the table grow, then removes nearly all and adds half of them back, so
// that lookups have to work across places left by removed rows.
TEST(EntryRowIndexTest, FindsTheEarliestRowAndForgetsRemovedOnes)
{
    ItemListState saved{};
    InitItemListState(&saved);
    PushItemList();
    ResetItemList();
    auto row = [](const char* id, uint16_t contact) {
        auto* data = static_cast<char*>(AllocateMemory(kRowValuesOffset + 1));
        SetRowEntryId(data, id);
        SetRowContactNumber(data, contact);
        return AppendItem(id, data);
    };
    std::vector<ItemNode*> rows;
    // Contact numbers run 0, 1, 2 in turn. Row 2999 has number 2, so looking for E2999 with 1 must
    // fail although the id exists.
    for (int i = 0; i < 3000; ++i) rows.push_back(row(("E" + std::to_string(i)).c_str(), static_cast<uint16_t>(i % 3)));
    ItemNode* upper = row("TWICE", 1);
    ItemNode* lower = row("twice", 1);
    NumberItems(1);

    EntryRowIndex index;
    index.Build(nullptr);
    EXPECT_EQ(index.Size(), 3002u);
    EXPECT_EQ(index.Find("E2999", 2), rows[2999]);
    EXPECT_EQ(index.Find("E2999", 1), nullptr);
    EXPECT_EQ(index.Find("Twice", 1), upper) << "the earliest of the rows the collation calls equal";
    index.Remove(upper);
    EXPECT_EQ(index.Find("TWICE", 1), lower);
    for (ItemNode* r : rows) index.Remove(r);
    // Only the later of the two equal rows is left, as the earlier one was removed just before the
    // loop.
    EXPECT_EQ(index.Size(), 1u);
    EXPECT_EQ(index.Find("E0", 0), nullptr);
    // Rows added after many removals are found, the removed ones still are not.
    for (int i = 0; i < 3000; i += 2) index.Add(rows[i]);
    // E10 is an even row with contact number 10 % 3 = 1 and is back in the index; E11 is odd and
    // stays removed.
    EXPECT_EQ(index.Find("E10", 1), rows[10]);
    EXPECT_EQ(index.Find("E11", 2), nullptr);
    // The 1500 even rows and the one that was never removed.
    EXPECT_EQ(index.Size(), 1501u);
    index.Clear();
    EXPECT_EQ(index.Find("twice", 1), nullptr);
    EXPECT_EQ(index.Size(), 0u);

    EntryRowIndex empty;
    EXPECT_EQ(empty.Find("E0", 0), nullptr);
    // Removing a row from an index that was never built must do nothing.
    empty.Remove(lower);
    empty.Build(nullptr);
    // Build reads the item list, which the removals from the other index did not touch, so the
    // earlier row is found again.
    EXPECT_EQ(empty.Find("twice", 1), upper);
    FreeItemList();
    PopItemList();
}

TEST_F(EntryListBuilderTest, StepCodesFollowTheStageAndWaitingInput)
{
    EntryScanBuilder search(&window, kCombineNewList);
    struct Case {
        // The inputs come first and the two expected codes last. Stage 4 shows how they combine:
        // without keyed the codes are 5 and 9 with a record pending and 5 and 10 without; with
        // keyed they fall to 2 and 4 or 2 and 5.
        int stage, keyed, pending;
        uint16_t rejects, records;
    } cases[] = {{0, 1, 1, 2, 1}, {1, 0, 1, 2, 1}, {2, 1, 1, 2, 2}, {2, 0, 1, 3, 3},
                 {3, 0, 0, 4, 4}, {4, 1, 1, 2, 4}, {4, 1, 0, 2, 5}, {4, 0, 1, 5, 9},
                 {4, 0, 0, 5, 10}};
    for (const Case& c : cases) {
        uint16_t out[2] = {};
        // GetStepCodes takes the stage and keyed as arguments but reads this from the builder, so
        // it is set before each call.
        search.firstRecordPending = c.pending;
        search.GetStepCodes(c.stage, out, c.keyed);
        EXPECT_EQ(out[0], c.rejects) << c.stage;
        EXPECT_EQ(out[1], c.records) << c.stage;
    }
    // Waiting input outweighs the stage: the call below repeats the table's last case, which gave
    // 5 and 10, and must now give 2 and 1.
    SetInputWaitingTest([] { return true; });
    uint16_t out[2] = {};
    search.GetStepCodes(4, out, 0);
    // Removed before the checks, so the test's answer does not stay in place for later tests.
    SetInputWaitingTest(nullptr);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
}

}  // namespace
}  // namespace list_test
