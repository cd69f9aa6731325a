#pragma once
// A fixture folder of a few dozen entries made current, a list window of the
// test's own, and the Address Book list state reset around every test.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/fixture/fixture_folder.h"
#include "addressbook/list/list_state.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/tests/records_fixture.h"

namespace list_test {

class FakeListWindow : public EntryListWindow {
 public:
    FakeListWindow()
    {
        InitItemListState(&list);
        list.compare = CompareEntryNodes;
        list.typeAheadCompare = CompareEntryTypeAhead;
        list.freeData = FreeEntryNodeData;
    }
    ~FakeListWindow() override { FreeSavedItemList(&list); }

    ItemListState& List() override { return list; }
    ItemNode* CurrentRow() const override { return current; }
    void SetCurrentRow(ItemNode* row) override { current = row; }
    int PageRows() const override { return pageRows; }
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void Update() override { ++updates; }
    void ResetTop(ItemNode* row) override { resetTops.push_back(row); }
    void NotifyCurrentEntryEdited() override { ++entryNotices; }
    void RefreshHeader(int what) override { headerRefreshes.push_back(what); }
    void SetColumnCount(int count) override { headings.assign(count, ""), widths.assign(count, 0); }
    void DefineColumn(int index, const std::string& heading, int width, uint32_t, uint32_t) override
    {
        if (index >= static_cast<int>(headings.size())) SetColumnCount(index + 1);
        headings[index] = heading;
        widths[index] = width;
    }
    int ColumnWidthChars(int index) const override { return widths.at(index); }
    std::string ColumnHeading(int index) const override { return headings.at(index); }
    int LinesPerRow() const override { return lines; }
    void SetLinesPerRow(int value) override { lines = value; }

    // The ids ("id/contact") of the rows shown, in order.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        PushItemList();
        LoadItemListState(&list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            rows.push_back(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        PopItemList();
        return rows;
    }
    // Marks the rows at the given places, and only those.
    void Mark(const std::vector<int>& places)
    {
        PushItemList();
        LoadItemListState(&list);
        UnmarkAllItems();
        int i = 0;
        for (ItemNode* n = GetFirstItem(); n; n = n->next, ++i)
            for (int p : places)
                if (p == i) n->flags |= kItemMarked;
        StoreItemListState(&list);
        PopItemList();
    }

    ItemListState list{};
    ItemNode* current = nullptr;
    int pageRows = 0;
    int updates = 0;
    int entryNotices = 0;
    int lines = 1;
    std::vector<int> headerRefreshes;
    std::vector<ItemNode*> resetTops;
    std::vector<std::string> titles;
    std::vector<std::string> headings;
    std::vector<int> widths;
};

// Every record of file 1 in physical order, read through a context of its own.
inline std::vector<EntryRecord> ReadEntryRecords()
{
    std::vector<EntryRecord> records;
    RecordContext context;
    if (OpenDataFile(kEntryFile, 0, "", 0, context.Table(), 0) != 0) return records;
    EntryRecord record{};
    uint32_t length = sizeof record;
    for (int s = StepFirstRecord(kEntryFile, &record, &length, context.Table()); s == 0;
         s = StepNextRecord(kEntryFile, &record, &length, context.Table())) {
        records.push_back(record);
        length = sizeof record;
    }
    CloseDataFile(kEntryFile, context.Table());
    return records;
}

// Makes private to the user ownerOf(n) names the entries (alternate addresses
// left out, n counting the others from 1 in file order) for which it names one.
inline void MakeEntriesPrivate(const std::function<const char*(int n)>& ownerOf)
{
    const std::vector<EntryRecord> all = ReadEntryRecords();
    ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
    int n = 0;
    for (EntryRecord r : all) {
        if (r.RecType[0] == '4') continue;
        const char* owner = ownerOf(++n);
        if (!owner) continue;
        r.privateFlag = 1;
        std::memset(r.owner, 0, sizeof r.owner);
        std::memcpy(r.owner, owner, strnlen(owner, sizeof r.owner));
        EntryRecord old{};
        uint32_t oldLength = sizeof old;
        EntryKey key = r.key;
        ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &old, &oldLength, &key, 0, kNoLock, MainFileTable()), 0);
        uint32_t length = kEntryFilePartSize;
        ASSERT_EQ(UpdateRecord(kEntryFile, &r, &length, &key, 0, MainFileTable()), 0);
    }
    CloseDataFile(kEntryFile, MainFileTable());
}

class ListFolderTest : public records_test::RecordsTest {
 protected:
    static constexpr int kEntries = 60;
    // A fixture that needs a longer list asks for more entries.
    virtual int EntryCount() const { return kEntries; }

    void SetUp() override
    {
        records_test::RecordsTest::SetUp();
        if (HasFatalFailure()) return;
        ResetItemList();
        ClearListStateColumns(CurrentListState);
        ASSERT_EQ(ResetListState(0), 1);
        ParentDataEnabled = 1;
        ASSERT_EQ(FillFixtureFolder(DataPath().c_str(), EntryCount(), 7, &counts, 1, 3), 0);
        SetAddressBookListWindow(&window);
    }
    void TearDown() override
    {
        EndCurrentSearch(1);
        SetAddressBookListWindow(nullptr);
        StartRefresh(0);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        ClearListStateColumns(CurrentListState);
        ResetListState(0);
        records_test::RecordsTest::TearDown();
    }

    // Runs a scan in a combine mode to its end; the rows it built anew.
    int Search(int mode)
    {
        EntryScanBuilder search(&window, mode);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return search.rowsBuilt;
    }

    int PoolCount() const { return CurrentListState->items.count; }
    // Entries a List All shows: every entry but alternate addresses.
    int Listed() const { return counts.entries - counts.alternates; }

    FakeListWindow window;
    FixtureCounts counts;
};

// A list's rows as a set, for results whose order is not what a test checks.
inline std::set<std::string> AsSet(const std::vector<std::string>& rows) { return {rows.begin(), rows.end()}; }

// A fixed-width field's text, up to its first zero.
inline std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace list_test
