/*
 * Narrows a sorted list to the rows whose value in the sorting column equals a neighbour's.
 * FindDuplicateEntries lets MergeFoundEntries set aside the rows that take no part, marks equal
 * neighbours by CompareDuplicateKey and parks the unmarked rest in the pool. It relies on the list
 * being sorted by that column, and on the window's list being loaded before and stored after each
 * stretch of work on it.
 */
#include "addressbook/search/duplicate_entries.h"

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "core/error_report.h"

#include <cstring>

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

bool BlankValue(const ItemNode* row, int index)
{
    const ColumnDefinition& column = CurrentListState->columns[index];
    if (column.flags & kColumnNoValue)
        return (column.flags & kColumnSortsByName) ? !row->name[0] : !RowHasEntryId(row->data);
    return IsBlankColumnValue(row->data, index);
}

bool IsAmountColumn(int index)
{
    const ColumnDefinition& column = CurrentListState->columns[index];
    return !(column.flags & kColumnNoValue) && (column.flags & kValueKindMask) == kValueAmount;
}

}  // namespace

// A sorting column outside the list's columns falls back to column 0. Blank values give -1, so a
// run of empty fields is not taken for duplicates; amounts skip that test and are compared as they
// are.
int CompareDuplicateKey(const ItemNode* a, const ItemNode* b)
{
    if (!a->data || !b->data || CurrentListState->columnCount <= 0) return -1;
    int index = GetItemSortColumn();
    if (index < 0 || index >= CurrentListState->columnCount) index = 0;
    if (!IsAmountColumn(index) && (BlankValue(a, index) || BlankValue(b, index))) return -1;
    return CompareEntryColumn(a, b, index);
}

void FindDuplicateEntries(EntryListWindow& window)
{
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadItemListState(&window.List());
    const bool marked = HasMarkedItems();
    StoreItemListState(&window.List());
    // Keeping the marked rows ages the pool and, when rows are marked, parks the
    // others: only the marked rows take part.
    MergeFoundEntries(window, nullptr, kCombineKeepMarked);
    LoadItemListState(&window.List());
    // From here the mark means duplicate, so the user's marks must go first; marked remembers that
    // there were some. For the values A, A, B, C, C the loop marks both A and both C, and B is
    // parked.
    UnmarkAllItems();

    // An entry's own contact that shows the same value is a duplicate too.
    for (ItemNode* row = GetFirstItem(); row && row->next; row = row->next)
        if (CompareDuplicateKey(row, row->next) == 0) {
            row->flags |= kItemMarked;
            row->next->flags |= kItemMarked;
        }

    ItemListState& pool = CurrentListState->items;
    for (ItemNode* row = GetFirstItem(); row;) {
        // The successor is taken first, because moving the row to the pool relinks it.
        ItemNode* next = row->next;
        if (!(row->flags & kItemMarked)) {
            // A marked row that is no duplicate stays marked in the pool.
            if (marked) row->flags |= kItemMarked;
            MoveItemToSavedList(row, &pool);
        }
        row = next;
    }
    if (!marked) UnmarkAllItems();
    ItemNode* first = GetFirstItem();
    window.SetCurrentRow(first);
    StoreItemListState(&window.List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    window.ResetView(first);
    window.UpdateCountsTitle();
}
