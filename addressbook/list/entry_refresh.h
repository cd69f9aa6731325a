#pragma once
// Keeping Address Book rows up to date: stale rows (built quickly while
// searching, given placeholders after a column change, or whose entry changed)
// are rebuilt one per idle pass; rows are rebuilt at once after the program
// itself changed an entry; an entry is brought into the list on request; and the
// rows that take their mailing address or parent data from a changed record get
// the changed columns merged in.

#include <cstdint>

#include "addressbook/list/entry_list_window.h"
#include "framework/item_list.h"

inline constexpr int kTextRefreshProgress = 2655;

// The Address Book list window (null while it is closed) and the Contacts one.
void SetAddressBookListWindow(EntryListWindow* window);
EntryListWindow* GetAddressBookListWindow();
void SetContactsListWindow(EntryListWindow* window);

struct MarkedRowRefresh {
    ItemNode* next = nullptr;
    int changed = 0;
    int busy = 0;
    int active = 0;
    int progressDots = 1;
    int visited = 0;
};
extern MarkedRowRefresh MarkedRefresh;

// One refresh step; returns whether the refresh is still active.
int StepMarkedEntryRefresh();
void StartMarkedEntryRefresh();
void StartRefresh(int on);
int IsMarkedEntryRefreshActive();
// Marks every row stale (pool, running search's found rows, the window) and
// starts the refresh.
void RefreshAllEntryRows();
void MarkEntryInList(const char* entryId, uint16_t contactNumber);
// Marks the rows with the same entry id as `row` stale, searching from the row
// after it when fromNext; also in the pool.
void MarkEntryRowsStale(ItemNode* row, int fromNext);
// Before the Address Book list (the current item list) is sorted by a column:
// its stale rows are read again at once, so that the sort orders them by their
// entries' values rather than by the blanks they wait with until the idle
// refresh comes to them. window's current row follows its rebuilt row. Nothing
// while a search fills the list, or when the rows from that column on compare
// only by their names and ids.
void LoadStaleRowsForSort(EntryListWindow* window, int column);
// Reads the row's entry again and rebuilds its data (history kept): 1, else 0.
int RereadEntryNode(ItemNode* row);
// Rebuilds the row of the entry in EntryBuffer in the current item list (moving
// *currentRef with it) and merges the new values into the rows of the same id.
// alsoContacts asks for the Contacts list's row as well (through the refresh
// below).
void ReplaceEntryNode(ItemNode** currentRef, int alsoContacts);
// Rebuilds the Contacts list's row of the record in EntryBuffer; the Contacts
// window fills it in while it exists.
void SetContactRowRefresh(bool (*refresh)());
// Rebuilds the buffered entry's row in the Address Book list or in its pool.
int RefreshCurrentEntryNode();

// Rows whose mailing address is the record in EntryBuffer get the columns that
// depend on it from newRow.
void RefreshEntryListRows(const void* newRow, char kind);
void RebuildEntryRows(const void* newRow, EntryListWindow* window, char kind);
// Merges old and new values column by column into out (the end offset).
int BuildEntryRowData(char kind, const struct ColumnDefinition* columns, int count, int start,
                      const uint8_t* oldValues, const uint8_t* oldEnd, const uint8_t* newValues,
                      const uint8_t* newEnd, uint8_t* out, int outSize);

// The buffered entry's row of the current item list: the existing one, one from
// the pool (moved to the end), or a new one (combine mode 4 always builds).
ItemNode* TakeOrAddEntryRow(int combineMode, int reread, int keyNumber, void* keyBuffer);
ItemNode* FindEntryRow(const char* entryId, uint16_t contactNumber);
ItemNode* FindParkedEntryRow();
ItemNode* TakeExistingEntryRow();
