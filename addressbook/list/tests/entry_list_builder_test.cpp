#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/tests/list_folder_fixture.h"

namespace list_test {
namespace {

using EntryListBuilderTest = ListFolderTest;

std::set<std::string> AsSet(const std::vector<std::string>& rows) { return {rows.begin(), rows.end()}; }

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

struct CombineCase {
    const char* label;
    int mode;
    std::vector<int> marked;  // places marked before the search
    int shownAfter;           // -1: every entry
    int poolAfter;            // -1: every entry not shown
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
        EndCurrentSearch(1);
        FreeSavedItemList(&window.list);
        FreeSavedItemList(&CurrentListState->items);
        window.current = nullptr;
        ASSERT_EQ(Search(kCombineNewList), Listed());
        const auto before = window.Rows();
        window.Mark(c.marked);
        const int built = Search(c.mode);
        const auto after = window.Rows();
        const int shown = c.shownAfter < 0 ? Listed() : c.shownAfter;
        EXPECT_EQ(static_cast<int>(after.size()), shown);
        EXPECT_EQ(PoolCount(), c.poolAfter < 0 ? Listed() - shown : c.poolAfter);
        EXPECT_EQ(built, c.rebuilds ? Listed() : 0);
        if (c.mode == kCombineWithin) {
            std::set<std::string> expected{before[1], before[4]};
            EXPECT_EQ(AsSet(after), expected);
        }
    }
}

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
    window.Mark({0});
    Search(kCombineWithin);
    ASSERT_EQ(static_cast<int>(window.Rows().size()), 1);
    const int parked = Listed() - 1;
    for (int further = 1; further <= 8; ++further) {
        window.Mark({0});
        Search(kCombineWithin);
        EXPECT_EQ(PoolCount(), further < 8 ? parked : 0) << "search " << further << " after parking";
    }
}

TEST_F(EntryListBuilderTest, SevenSearchesAreUndoneOneAfterAnother)
{
    Search(kCombineNewList);
    std::vector<std::set<std::string>> states{AsSet(window.Rows())};
    for (int k = 0; k < 7; ++k) {
        std::vector<int> keep;
        for (int i = 0; i < 40 - 5 * k; ++i) keep.push_back(i);
        window.Mark(keep);
        Search(kCombineWithin);
        states.push_back(AsSet(window.Rows()));
        ASSERT_EQ(states.back().size(), size_t(40 - 5 * k));
    }
    for (int k = 7; k > 0; --k) {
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
    EXPECT_LE(search.stepCount - 18, 2);
    EXPECT_GE(static_cast<int>(window.Rows().size()), 1);
    EXPECT_NE(window.current, nullptr);
    search.Finish(1);
}

// Regression: after the sort that ends a long search the current row was kept
// but the list stayed where it was, so the row was out of view.
TEST_F(EntryListBuilderTest, TheClosingSortKeepsTheCurrentRowInView)
{
    window.pageRows = 5;
    EntryScanBuilder search(&window, kCombineNewList);
    search.Run(0);
    while (search.Step(4) == kStatusRunning) {
    }
    ASSERT_EQ(search.firstBatch, 0) << "the first page was shown before the end";
    search.Finish(0);
    ASSERT_NE(window.current, nullptr);
    ASSERT_FALSE(window.resetTops.empty());
    EXPECT_EQ(window.resetTops.back(), window.current);
}

TEST_F(EntryListBuilderTest, EndingEarlyDropsRowsFoundSinceTheLastBatch)
{
    auto* search = new EntryScanBuilder(&window, kCombineNewList);
    CurrentSearch = search;
    search->batchSteps = 3;
    search->Run(0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StepCurrentSearch(1), 1);
    const auto moved = window.Rows();
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(StepCurrentSearch(1), 1);
    EXPECT_GT(search->foundList.count, 0);
    EndCurrentSearch(1);
    EXPECT_EQ(CurrentSearch, nullptr);
    EXPECT_EQ(window.Rows(), moved);
}

TEST_F(EntryListBuilderTest, StepCodesFollowTheStageAndWaitingInput)
{
    EntryScanBuilder search(&window, kCombineNewList);
    struct Case {
        int stage, keyed, pending;
        uint16_t rejects, records;
    } cases[] = {{0, 1, 1, 2, 1}, {1, 0, 1, 2, 1}, {2, 1, 1, 2, 2}, {2, 0, 1, 3, 3},
                 {3, 0, 0, 4, 4}, {4, 1, 1, 2, 4}, {4, 1, 0, 2, 5}, {4, 0, 1, 5, 9},
                 {4, 0, 0, 5, 10}};
    for (const Case& c : cases) {
        uint16_t out[2] = {};
        search.firstRecordPending = c.pending;
        search.GetStepCodes(c.stage, out, c.keyed);
        EXPECT_EQ(out[0], c.rejects) << c.stage;
        EXPECT_EQ(out[1], c.records) << c.stage;
    }
    SetInputWaitingTest([] { return true; });
    uint16_t out[2] = {};
    search.GetStepCodes(4, out, 0);
    SetInputWaitingTest(nullptr);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
}

}  // namespace
}  // namespace list_test
