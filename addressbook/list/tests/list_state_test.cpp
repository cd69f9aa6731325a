/*
 * Checks how the Address Book list state is reset, cleared, stacked and searched for fields.
 * RowTest empties the columns before each test, so a test starts from what it sets itself. The
 * state shares its item list with the current one through StoreItemListState and
 * LoadItemListState, and a combined column holds a block of sub-fields that clearing must release.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "addressbook/list/list_state.h"
#include "addressbook/list/tests/row_fixture.h"
#include "core/memory.h"

namespace list_test {
namespace {

using ListStateTest = RowTest;

TEST_F(ListStateTest, ResetKeepingItemsDefinesExactlyTheFourDefaultColumns)
{
    ListState& state = *CurrentListState;
    AppendItem("parked", nullptr);
    StoreItemListState(&state.items);
    // Seven columns with a width in the last one dirty the places past the four defaults, so the
    // byte compare below fails if the reset leaves them.
    state.columnCount = 7;
    state.columns[6].width = 99;
    ASSERT_EQ(ResetListState(1), 1);
    EXPECT_EQ(state.items.count, 1);
    EXPECT_EQ(state.columnCount, 4);
    EXPECT_EQ(state.setupNumber, 0);
    EXPECT_EQ(state.allFieldFlags, 260u);
    EXPECT_EQ(state.firstLineFlags, 260u);
    EXPECT_EQ(state.columns[0].field, nullptr);
    EXPECT_EQ(state.columns[0].flags, 0x1008u);
    EXPECT_EQ(ColumnFieldOffset(state.columns[1]), 1222);
    EXPECT_EQ(ColumnFieldOffset(state.columns[2]), 1302);
    EXPECT_EQ(ColumnFieldOffset(state.columns[3]), 1462);
    EXPECT_EQ(state.columns[3].length, 20u);
    ColumnDefinition zero{};
    for (int i = 4; i < kMaxListColumns; ++i)
        EXPECT_EQ(std::memcmp(&state.columns[i], &zero, sizeof zero), 0) << i;
    ASSERT_NE(EntryRowBuffer, nullptr);
    // Makes the kept items the current list again, as TearDown frees rows through the current
    // list.
    LoadItemListState(&state.items);
}

TEST_F(ListStateTest, ClearingColumnsFreesACombinedColumnsFieldsOnce)
{
    ListState& state = *CurrentListState;
    state.columnCount = 4;
    state.columns[1].source = kSourceCombined;
    state.columns[1].subFields =
        static_cast<CombinedColumnFields*>(AllocateMemory(sizeof(CombinedColumnFields)));
    ClearListStateColumns(&state);
    EXPECT_EQ(state.columns[1].subFields, nullptr);
    EXPECT_EQ(state.columnCount, 4);  // the count stays
    ClearListStateColumns(&state);    // a second call finds nothing to free
    EXPECT_EQ(state.columns[1].subFields, nullptr);
}

TEST_F(ListStateTest, StackKeepsTenStatesAndTheOuterOneIsTheFirstPushed)
{
    ListState out{};
    out.setupNumber = 77;
    GetOuterListState(&out);
    EXPECT_EQ(out.setupNumber, 77);  // empty stack: untouched

    ListState& state = *CurrentListState;
    state.setupNumber = 1;
    // Each push saves the number set the pass before: 1 first, then 2, and so on, so every saved
    // state can be told apart.
    for (int i = 0; i < kListStateStackDepth; ++i) {
        ASSERT_EQ(PushListState(&state), 1);
        state.setupNumber = static_cast<int16_t>(i + 2);
    }
    EXPECT_EQ(PushListState(&state), 0);
    GetOuterListState(&out);
    EXPECT_EQ(out.setupNumber, 1);
    // Popping runs back down to the first state pushed, which leaves number 1.
    for (int i = kListStateStackDepth; i > 0; --i) ASSERT_EQ(PopListState(&state), 1);
    EXPECT_EQ(state.setupNumber, 1);
    EXPECT_EQ(PopListState(&state), 0);
}

TEST_F(ListStateTest, ColumnFlagsAndUserFieldsLookInsideCombinedColumns)
{
    CombinedColumnFields fields{};
    fields.count = 3;
    fields.fields[0].source = kSourceEntryField;
    fields.fields[1].source = kSourceEntryField;
    fields.fields[2].source = kSourceUserField;
    fields.fields[2].fieldNumber = 12;
    ColumnDefinition columns[2]{};
    columns[0].source = kSourceCombined;
    columns[0].subFields = &fields;
    columns[1].source = kSourceEntryName;
    // The sub-fields alone give 3; counting the second column adds 4 and gives 7.
    EXPECT_EQ(CollectColumnFlags(columns, 1), 3u);
    EXPECT_EQ(CollectColumnFlags(columns, 2), 7u);
    EXPECT_EQ(ColumnsShowUserField(columns, 2, 12), 1);
    EXPECT_EQ(ColumnsShowUserField(columns, 2, 13), 0);
}

}  // namespace
}  // namespace list_test
