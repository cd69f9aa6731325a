/*
 * Checks how a list window's rows follow the entries they show: a parked row taken back, stale
 * rows worked off in idle passes, and a changed address carried into the rows that use it. Tests
 * fill the window by a search, then make its list current with PushItemList and LoadItemListState,
 * and leave it with PopItemList. StoreItemListState comes before the pop where a test has altered
 * the list. Records travel through the global EntryBuffer, so the read or edit of an entry has to
 * come before the call that makes a row from it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "data/record_calls.h"

namespace list_test {
namespace {

using EntryRefreshTest = ListFolderTest;

// The row at a place of the window's list (the list stays current while the
// test works on it).
ItemNode* RowAt(int place)
{
    ItemNode* n = GetFirstItem();
    while (n && place-- > 0) n = n->next;
    // Null if the list ends first. Places count from 0, so RowAt(3) follows next three times and
    // gives the fourth row.
    return n;
}

// Needs kEntryFile open and returns the status of the read, 0 on success. Contact 0 reads the
// company's own record.
int ReadIntoBuffer(const char* id, uint16_t contact)
{
    EntryKey key = MakeEntryKey(id, contact);
    uint32_t length = sizeof EntryBuffer;
    return GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, &key, 0, kNoLock, MainFileTable());
}

TEST_F(EntryRefreshTest, ParkedRowIsTakenBackAndModeFourBuildsAnother)
{
    Search(kCombineNewList);
    const auto rows = window.Rows();
    window.Mark({1});
    Search(kCombineWithin);  // every row but the marked one is parked
    ASSERT_EQ(PoolCount(), Listed() - 1);

    ASSERT_EQ(Open(kEntryFile), 0);
    // Row texts have the form id/contact, so "ABC/7" splits into "ABC" and 7. The copy was taken
    // before the second search, which parked this row.
    const std::string parked = rows[0];
    const std::string id = parked.substr(0, parked.find('/'));
    const auto contact = static_cast<uint16_t>(std::stoi(parked.substr(parked.find('/') + 1)));
    ASSERT_EQ(ReadIntoBuffer(id.c_str(), contact), 0);
    PushItemList();
    LoadItemListState(&window.list);
    ItemNode* taken = TakeOrAddEntryRow(kCombineAdd, 0, 0, nullptr);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(GetLastItem(), taken);
    EXPECT_EQ(RowHistory(taken->data), 0x1);  // shown just before the search that parked it
    EXPECT_EQ(GetItemCount(), 2);
    ItemNode* again = TakeOrAddEntryRow(kCombineAdd, 0, 0, nullptr);
    EXPECT_EQ(again, taken);
    // The same entry is already listed, yet this mode adds a second row for it. The count goes
    // from 1 (the marked row) to 2 with the row taken back and 3 with this one.
    ItemNode* built = TakeOrAddEntryRow(kCombineNewList, 0, 0, nullptr);
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, taken);
    EXPECT_EQ(GetItemCount(), 3);
    StoreItemListState(&window.list);
    PopItemList();
    CloseDataFile(kEntryFile, Main());
    // One row left the pool; the built one did not come from it.
    EXPECT_EQ(PoolCount(), Listed() - 2);
}

TEST_F(EntryRefreshTest, StaleRowOfADeletedEntryLosesItsFlagAndStays)
{
    Search(kCombineNewList);
    ASSERT_EQ(Open(kEntryFile), 0);
    PushItemList();
    LoadItemListState(&window.list);
    ItemNode* row = RowAt(3);
    RowStale(row->data) = 1;
    std::string id = RowEntryId(row->data).c_str();
    const uint16_t contact = RowContactNumber(row->data);
    const std::string name = row->name;
    StoreItemListState(&window.list);
    PopItemList();
    ASSERT_EQ(ReadIntoBuffer(id.c_str(), contact), 0);
    EntryKey key = MakeEntryKey(id.c_str(), contact);
    uint32_t length = sizeof EntryBuffer;
    ASSERT_EQ(DeleteRecord(kEntryFile, &EntryBuffer, &length, &key, 0, Main()), 0);

    StartRefresh(1);
    // Drops titles set while starting, so the last one seen below comes from the passes.
    window.titles.clear();
    int passes = 0;
    while (StepMarkedEntryRefresh()) ASSERT_LT(++passes, 200);
    // Regression: a refresh that changed no row left its progress text as the title.
    ASSERT_FALSE(window.titles.empty());
    EXPECT_EQ(window.titles.back(), "") << "the counts come back";
    PushItemList();
    LoadItemListState(&window.list);
    ItemNode* same = FindEntryNode(id.c_str(), contact);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(RowStale(same->data), 0);
    EXPECT_EQ(same->name, name);
    PopItemList();
    CloseDataFile(kEntryFile, Main());
}

// Fault guarded: an idle pass rebuilt a stale row while a key or a click was
// waiting, holding the input up by the reads of the entry and its parent.
TEST_F(EntryRefreshTest, StaleRowsWaitWhileInputIsWaiting)
{
    Search(kCombineNewList);
    RefreshAllEntryRows();
    // Static, so that the lambda below can read it without a capture.
    static bool waiting = false;
    SetInputWaitingTest([] { return waiting; });
    const auto staleRows = [&] {
        int stale = 0;
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) stale += RowStale(n->data) ? 1 : 0;
        PopItemList();
        return stale;
    };
    const int before = staleRows();
    ASSERT_EQ(before, Listed());
    // rebuiltAfter is a running total: a pass with input waiting adds nothing, a free pass adds
    // one row.
    const struct {
        bool waiting;
        int rebuiltAfter;
    } kPasses[] = {{true, 0}, {true, 0}, {false, 1}, {true, 1}, {false, 2}, {false, 3}};
    int pass = 0;
    for (const auto& p : kPasses) {
        waiting = p.waiting;
        EXPECT_EQ(StepMarkedEntryRefresh(), 1) << "pass " << pass << ": the refresh stays active";
        EXPECT_EQ(before - staleRows(), p.rebuiltAfter) << "pass " << pass;
        ++pass;
    }
    waiting = false;
    SetInputWaitingTest(nullptr);
    int passes = 0;
    while (StepMarkedEntryRefresh()) ASSERT_LT(++passes, 1000);
    EXPECT_EQ(staleRows(), 0);
}

// After a company changes, its own row and the contact rows that use its
// address get the new city; a marked contact row stays marked.
TEST_F(EntryRefreshTest, RowsTakingAChangedAddressAreRebuilt)
{
    Search(kCombineNewList);
    PushItemList();
    LoadItemListState(&window.list);
    std::string id;
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        if (RowKind(n->data) == '3' && RowHasEntryId(n->data)) {
            id = RowEntryId(n->data).c_str();
            n->flags |= kItemMarked;
            break;
        }
    StoreItemListState(&window.list);
    PopItemList();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(Open(kEntryFile), 0);
    ASSERT_EQ(ReadIntoBuffer(id.c_str(), 0), 0);
    CloseDataFile(kEntryFile, Main());
    // Changed only in memory and never written to the file, so the rows cannot get this city from
    // the stored record.
    CopyTextField(EntryBuffer.city, sizeof EntryBuffer.city, "Reykjavik");
    ParentDataEnabled = 0;
    void* newRow = MakeEntryListNode(nullptr, 0, kRowFull, nullptr);
    // Restored before the assertion, so a failed build does not leave the global off for later
    // tests.
    ParentDataEnabled = 1;
    ASSERT_NE(newRow, nullptr);
    RefreshEntryListRows(newRow, EntryBuffer.RecType[0]);
    // The refresh does not take the row over; it is still the test's to free.
    FreeEntryRowData(newRow);

    PushItemList();
    LoadItemListState(&window.list);
    int rebuilt = 0, marked = 0;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        // Matching by id alone takes in the company's row and its contacts, whatever their contact
        // number.
        if (std::strcmp(RowEntryId(n->data).c_str(), id.c_str()) != 0) continue;
        const uint8_t* end;
        const uint8_t* city = FindColumnValue(n->data, 1, &end);
        ASSERT_NE(city, nullptr);
        // A text value is a length byte followed by its characters, here 9 and then "Reykjavik".
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(city) + 1, city[0]), "Reykjavik");
        marked += (n->flags & kItemMarked) ? 1 : 0;
        ++rebuilt;
    }
    // At least the company's own row and the contact marked above.
    EXPECT_GE(rebuilt, 2);
    EXPECT_EQ(marked, 1);
    PopItemList();
}

}  // namespace
}  // namespace list_test
