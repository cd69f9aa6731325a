#pragma once
// What the Hotlist's list events and commands do to its rows: open a row's task,
// add a task, delete the records of marked rows, remove rows from the list,
// complete tasks and appointments and give them a new code. Each re-reads the
// row's record by position with a lock; a record another user holds locked ends
// a run over several rows at that row, and every operation releases its locks.

#include <cstdint>
#include <functional>
#include <string>

#include "core/date_time.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

// Texts and messages of the row operations.
inline constexpr int kRecordGoneMessage = 33519;      // the row's record no longer exists
inline constexpr int kRecordUnreadableMessage = 33520; // it could not be read: the row stays

// What the Hotlist needs of the calendar, which lies above it and fills these in
// at start-up. Until then appointment rows do not open and completing one offers
// no follow-up.
struct HotlistCalendarSeams {
    // The appointment screen on AppointmentBuffer, an appointment stored in the
    // logged-in user's calendar. 1 OK.
    int (*editAppointment)(HWND owner) = nullptr;
    // After the appointment at `position` became completed: the follow-up
    // question, as AskScheduleFollowUpTask asks it for a task. Non-zero when a
    // follow-up was added.
    int (*askFollowUp)(HWND owner, bool several, std::uint32_t position, bool* stop) = nullptr;
    // Appointments of the logged-in user's calendar changed.
    void (*appointmentsChanged)() = nullptr;
    // Task records were added, changed or deleted: the calendar's day task pane
    // loads again.
    void (*tasksChanged)() = nullptr;
    // After editAppointment answered OK and the record was written (the file's
    // current record): the copies of other users and the other occurrences of a
    // series follow the change. `dateBefore` and `startBefore` as at the read.
    // True when records besides this one were written.
    bool (*afterAppointmentEdit)(HWND owner, const CalendarDate& dateBefore, const ClockTime& startBefore) = nullptr;
    // Before an appointment in AppointmentBuffer is completed or given a new
    // code: 0 cancel, 1 this calendar only, 2 the other users' copies as well.
    int (*askChangeScope)(HWND owner) = nullptr;
    // After such a change was written: the copies and the series follow. True
    // when records besides this one were written.
    bool (*carryChange)(HWND owner, int scope) = nullptr;
    // Deletes the appointment in AppointmentBuffer (the file's current record,
    // locked) with its copies or its series as the user chooses: 0 not handled
    // (the caller deletes the record), 1 done, -1 cancelled, -2 cancelled after
    // some were deleted. Rows of deleted records are marked with
    // SetHotlistItemState; *deleted counts them.
    int (*deleteAppointment)(HWND owner, int* deleted) = nullptr;
};
void SetHotlistCalendarSeams(const HotlistCalendarSeams& seams);
const HotlistCalendarSeams& GetHotlistCalendarSeams();

// Event 16 outside the completed column.
int OpenHotlistItem(HWND host, HWND list, ItemNode** current);
// -1 done, 0 when the record was gone or the new row could not be added.
int EditHotlistTask(HWND host, HWND list, ItemNode** current);
int EditHotlistAppointment(HWND host, HWND list, ItemNode** current);
// Events 2 and 64 (a dropped entry): a new task; -1.
int NewHotlistTask(HWND host, HWND list, ItemNode** current, int event);
// Event 4: the delete-scope question, then the marked rows leave the list, with
// their records when the user chose so.
int DeleteHotlistItems(HWND list, ItemNode** current);
// Command 10185: the marked rows leave the list; the records stay.
int RemoveMarkedHotlistRows(HWND list);
// Command 10151 and event 16 in the completed column.
int CompleteHotlistItems(HWND list);
// Command 10150.
int ChangeHotlistItemCode(HWND list, HWND frame);

// Marks the task in TaskBuffer (read with a lock) done, writes it and lets the
// lock go; the Hotlist, the entry task list and the day task pane complete a task
// so. Its entry's change date moves, and a task done only now loses its alarm and
// leaves a history note under `noteText` (the task's text when null). True when
// it was not done before.
bool CompleteTaskBuffer(const char* noteText = nullptr);
// Deletes the task in TaskBuffer (read with a lock); its entry's change date
// moves.
void DeleteTaskBuffer();
// The same for the appointment in AppointmentBuffer; its history note tells of
// the row the user completed: its text, entry, contact, date and time.
bool CompleteAppointmentBuffer(const char* text, const char* entryId, std::uint16_t contact, CalendarDate date,
                               ClockTime time);

// Deletes the field value a reminder row was made from when it still holds the
// row's day (for an annual field its month and day in the row's year). 0 when
// deleted.
struct HotlistItem;
int DeleteReminderFieldValue(const HotlistItem& row);
// Whether the logged-in user's task options (rights word 2, flag 8) delete a
// reminder's field value with its task.
bool DeletesReminderFieldValues();
// Calls `each` with every field definition whose dates are reminded of (role 1,
// in key 2 order) and whether its dates come back every year, while `each`
// answers true. The definition file is open.
struct DefinitionRecord;
void ForEachReminderField(const std::function<bool(const DefinitionRecord& definition, bool annual)>& each);

// The code screen (167): 1 OK with the code (at most three characters, upper
// case). Tests put their own answer here; null runs the screen.
using TaskCodeAsker = int (*)(HWND owner, std::string* code);
void SetTaskCodeAsker(TaskCodeAsker asker);
int AskTaskCode(HWND owner, std::string* code);

// The delete-scope screen (291): 0 cancelled, 1 only remove the rows, 2 also
// delete the records. The entry task list asks it too. Tests put their own answer
// here.
using DeleteScopeAsker = int (*)(HWND owner);
void SetDeleteScopeAsker(DeleteScopeAsker asker);
int AskDeleteScope(HWND owner);
