#pragma once
// The task list of one Address Book entry: the logged-in user's tasks of the
// entry (for a company also those of its contacts), the entry's appointments he
// may see and the reminder dates of its user-defined date fields. Its rows are
// EntryTaskNode blocks; the day task pane of the calendar uses the same rows.
//
// The functions that fill and change rows work on the current item list: the
// caller makes the list's rows current (PushItemList and LoadListWindowList)
// around them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/record_heads.h"
#include "data/task_records.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Row kinds: an appointment; every other value is the task's own kind.
inline constexpr int kEntryTaskAppointmentKind = 2;
inline constexpr int kEntryTaskReminderKind = 3;

// Row states of the shared-appointment writers.
inline constexpr int kEntryTaskStateShown = 0;
inline constexpr int kEntryTaskStateRebuild = 1;
inline constexpr int kEntryTaskStateRemove = 2;

inline constexpr int kEntryTaskColumnCount = 9;
inline constexpr int kEntryTaskDoneColumn = 7;
inline constexpr int kEntryTaskOwnerColumn = 8;

struct EntryTaskNode {
    char owner[12];
    char entryId[25];
    std::uint16_t contactNumber;
    std::int32_t kind;
    CalendarDate date;
    ClockTime time;
    CalendarDate secondDate;   // left empty here; a task rebuilt from the row takes it
    ClockTime secondTime;
    char code[4];
    std::int32_t done;
    std::uint16_t fieldNumber;  // a reminder's field definition
    std::int32_t position;      // in the task or appointment file; 0 for a reminder not stored
    std::int32_t alarm;
    std::int32_t icon;          // activity icon 1-9, 0 none
    std::uint16_t typeValue;
    char nameLine[110];
    char companyLine[110];
    char contactLine[25];
    std::uint16_t shareGroup;   // of an appointment; 0 for tasks
    std::int32_t state;
    char text[120];
};

inline EntryTaskNode* EntryTaskRow(const ItemNode* node)
{
    return node ? static_cast<EntryTaskNode*>(node->data) : nullptr;
}

// Fills `node` (a new zeroed block when null; null when memory is exhausted)
// from AppointmentBuffer for kind 2, else from TaskBuffer; the task's record
// position (the task file's current record) only with `takePosition`, an
// appointment's always. The entry's display lines are read when it has one.
EntryTaskNode* MakeEntryTaskNode(EntryTaskNode* node, int kind, bool takePosition);
// Appends the row under its name line; null (the block freed) when it fails.
ItemNode* AppendEntryTaskRow(EntryTaskNode* row);

// Whether the current list has a row of the task in TaskBuffer: same kind,
// field, entry and contact, and its date or second date the task's date.
bool EntryTaskListHasTask();

// Whether the logged-in user may see an appointment of `owner`: his own, or
// another user's whose calendar setting opens it to everyone, or to MASTER when
// he is MASTER. The logged-in user's record stays in the shared user buffer.
bool CanSeeUsersAppointments(const char* owner);

// The entry whose list is shown. `company`: the entry is a company, whose list
// takes in its contacts' tasks and appointments.
struct EntryTaskSubject {
    EntryKey entry{};
    bool company = false;
    std::string name;
};

// Appends the subject's rows to the current list (today decides which
// occurrence of an annual date is shown) and sorts it. The number of rows.
int LoadEntryTaskItems(const EntryTaskSubject& subject, CalendarDate today);

// Order of the rows: by `column` (0 date, 1 time, 2 code, 3 text, 4 name,
// 5 company, 6 contact, 7 not done first, 8 owner), ties by date, time, then
// record position.
int CompareEntryTaskRows(const ItemNode* a, const ItemNode* b, int column);
int CompareEntryTaskItems(const ItemNode* a, const ItemNode* b);
// The text a column shows and prints; 7 is "X" when done.
std::string EntryTaskCellText(const ItemNode* node, int column);

// The columns' right edges in characters: dates take 11 characters in the
// compact date form, else 21. In a folder of one user the owner column (the
// last) has no width.
void EntryTaskColumnEdges(bool compactDate, bool severalUsers, int edges[kEntryTaskColumnCount]);

// The marks of the shared-appointment writers on the open list (when there is
// one): every row of the non-zero position takes the state; applying rebuilds
// rows of state 1 from their records and removes those of state 2. True when a
// row changed.
void SetEntryTaskItemState(int state, std::int32_t position);
bool ApplyEntryTaskItemStates();
// Another window changed the record at `position`: its rows are read again.
void RefreshEntryTaskItems(std::int32_t position);
// With the user's setting to carry changes into copies on: every row of the
// same share group as AppointmentBuffer at another position is read again.
bool RefreshSharedAppointmentRows(std::int32_t position);

// What the entry task list needs of the calendar, which lies above it and fills
// this in at start-up. Until then appointment rows neither open nor go with
// their copies.
struct EntryTaskCalendarSeams {
    // The appointment screen on AppointmentBuffer, a stored appointment of
    // `userId`'s calendar; 1 OK, and the record written with its copies and
    // series (the file's current record, locked).
    int (*editAppointment)(HWND owner, const char* userId) = nullptr;
    // Before an appointment in AppointmentBuffer is completed: 0 cancel, 1 this
    // calendar, 2 the copies as well. After it was written: the copies follow.
    int (*askChangeScope)(HWND owner) = nullptr;
    bool (*carryChange)(HWND owner, int scope) = nullptr;
    // Deletes AppointmentBuffer's record with its copies or series (as
    // HotlistCalendarSeams::deleteAppointment); rows of deleted records are marked
    // with SetEntryTaskItemState.
    int (*deleteAppointment)(HWND owner, const char* userId, int* deleted) = nullptr;
    // The follow-up question after an appointment became done.
    int (*askFollowUp)(HWND owner, bool several, std::uint32_t position, bool* stop) = nullptr;
    // Whether the logged-in user may change appointments of `userId`'s calendar;
    // a refusal is told to the user.
    bool (*mayChangeCalendarOf)(const char* userId) = nullptr;
    // Tasks or appointments changed: the calendar's view and its task pane reload.
    void (*calendarChanged)() = nullptr;
    // When the active view is the daily calendar with one of its lists focused:
    // 1 with the entry of that list's current row (empty for a row of no entry),
    // 0 when there is no row or the user may not open its entry. -1 when the
    // calendar does not hold the active view.
    int (*activeViewEntry)(EntryKey* entry) = nullptr;
};
void SetEntryTaskCalendarSeams(const EntryTaskCalendarSeams& seams);
const EntryTaskCalendarSeams& GetEntryTaskCalendarSeams();

// The column store of the program's lists, kept by the shell above: the list
// inside `host` keeps its row height and column edges under the sub-key named
// by text `subKeyText`. Until the shell fills it in, the list opens with its
// default columns and forgets the user's.
struct EntryTaskColumnStore {
    int (*save)(HWND host, int subKeyText, int mark) = nullptr;
    int (*load)(HWND host, int subKeyText, int mark, int layoutOnLast) = nullptr;
};
void SetEntryTaskColumnStore(const EntryTaskColumnStore& store);
const EntryTaskColumnStore& GetEntryTaskColumnStore();

// The row operations on `rows` (the marked rows, else the current one), which
// must be nodes of the current list. Each answers whether a record changed.
// Marking done: a done row stays as it is.
bool CompleteEntryTaskRows(HWND owner, const std::vector<ItemNode*>& rows);
// scope 1 removes the rows only, 2 deletes their records too. Rows that were
// handled leave the list.
bool DeleteEntryTaskRows(HWND owner, const std::vector<ItemNode*>& rows, int scope);
// Deletes the field value a reminder row was made from, by the Hotlist's rule:
// only while it still gives the row's day. 0 when deleted.
int DeleteEntryReminderFieldValue(const EntryTaskNode& row);
// Opens the row's task or appointment (or stores a reminder's task first).
bool EditEntryTaskRow(HWND owner, ItemNode* row);
// A new task for the subject; its row, or null when none was added.
ItemNode* NewEntryTask(HWND owner, const EntryTaskSubject& subject);

// The list's screen (288), modeless, the main frame disabled while it is up; one
// at a time. ShowEntryTaskList takes the entry of the active daily calendar's
// focused row (a row of no entry: the list of tasks of no entry), else of the
// current-entry list's current row (none: the refused-action sound). EntryTaskDialog opens it for the
// given entry; 0.
int ShowEntryTaskList(HWND frame);
int EntryTaskDialog(HWND frame, const EntryTaskSubject& subject);
// The open screen's window, or null.
HWND EntryTaskListWindow();
// Prints the list's rows: its columns, or each row's details.
int PrintEntryTaskList(HWND list);
