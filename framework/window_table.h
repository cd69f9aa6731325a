#pragma once
// The window table: the view window of each open window kind (at most one window of
// a kind is open), the view whose list holds the current entry and the view whose
// list the previous-entry and next-entry commands walk. Any part of the program
// reaches, say, the Notes window or the Address Book's list through it.

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Window kinds, each with the command that opens its data window.
enum WindowKind : int {
    kKindAddressBook = 0,     // 32774
    kKindContacts = 1,        // 32775
    kKindUserFields = 2,      // 32773
    kKindNotes = 3,           // 32776
    kKindDocuments = 4,       // 32777
    kKindCalendar = 5,        // 32771
    kKindHotlist = 6,         // 32778
    kKindJournal = 7,         // 32779
    kKindIncomeExpense = 8,   // 32772
    kKindOpportunities = 9,   // 32825
    kKindEmail = 10,          // 34605
    kKindRelatedEntries = 11, // 34156
};
inline constexpr int kWindowKindCount = 12;
inline constexpr int kWindowTableSlots = 14;
inline constexpr int kCurrentEntryViewSlot = 12;
inline constexpr int kMainListViewSlot = 13;

// The command that opens a kind's window; 0 for a number that is no kind.
int WindowKindCommand(int kind);
// The kind a command opens; -1 for any other command.
int WindowKindOfCommand(int command);

// Calendar views (the command that shows each).
inline constexpr int kCalendarMonthly = 33147;
inline constexpr int kCalendarWeekly = 33148;
inline constexpr int kCalendarDaily = 33149;
inline constexpr int kCalendarTwoMonth = 33156;

// Slots 0 to 13; reading another number gives null, writing it does nothing.
HWND GetWindowTableSlot(int slot);
void SetWindowTableSlot(int slot, HWND window);
HWND GetCurrentEntryView();
void SetCurrentEntryView(HWND window);
HWND GetMainListView();
void SetMainListView(HWND window);
// Empties every slot.
void ClearWindowTable();

// The current node of the list of the slot-12 (slot-13) view's list window; null
// when the slot is empty. The caller's current list is kept: pushed and popped
// around the lookup (a failed push reports 32772 and answers null, a failed pop 32773).
ItemNode* GetCurrentEntryItem();
ItemNode* GetMainListItem();

// The list window of an open kind's view: the view's first child; for the Calendar
// and Income/Expense the first child three levels down. Null for kinds above 11 and
// for an empty slot.
HWND GetKindListWindow(int kind);
// The kind whose slot holds the window; -1 when none. The Calendar's view counts
// only in daily or weekly view.
int GetViewWindowKind(HWND window);
// The kind whose list window this is; -1 when none. The Calendar's list counts only
// in daily or weekly view; in daily view the day list (the daily calendar window's
// first child) counts as the Calendar's too.
int GetListWindowKind(HWND list);
// The kind of the active data window's view; -1 when there is none or it is in no
// slot (no exception for the Calendar's view).
int GetActiveWindowKind();
// The kind whose slot holds the window while the main frame exists; -1 otherwise.
int GetWindowKindChecked(HWND window);

// The first child window (creation order), or null.
HWND GetFirstChildWindow(HWND window);
// The view's list window: its first child that is a list window, else its first
// child.
HWND GetViewListChild(HWND view);
