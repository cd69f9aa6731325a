#pragma once
// The Journal's list window and what its rows do: a new entry, changing the
// current one, deleting the marked ones and printing them. Journal notes are read
// and written through the program's table (files 6 and 9 are opened with the
// window and closed with its list) into a note buffer of the Journal's own; every
// operation releases its locks of file 6 when it ends.

#include "data/note_records.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kJournalListId = 10014;
inline constexpr int kJournalPrintEvent = 512;
inline constexpr int kJournalTransferEvent = 0x1000;

// Makes the list window in the host (null when it cannot be made); its destroy
// handler closes the Journal's files.
HWND CreateJournalList(HWND host);

// The list's event procedure: 2 new, 4 delete the marked rows, 16 change the
// current row, 512 print; any other event is not available in the Journal.
int JournalListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*);

// The operations, each on the list window: 1 when a note was written or deleted.
int NewJournalEntry(HWND list);
int EditJournalEntry(HWND list);
int DeleteJournalEntries(HWND list);
// 0 printed, non-zero cancelled or failed.
int PrintJournal(HWND list);

// The Journal's note buffer (what the entry screen edits).
NoteRecord& JournalNote();

// The entry screen the operations run; tests put their own answer here (null
// runs screen 209): 1 OK, 0 cancelled, -1 not made.
using JournalEntryRunner = int (*)(HWND owner, NoteRecord* note);
void SetJournalEntryRunner(JournalEntryRunner runner);
