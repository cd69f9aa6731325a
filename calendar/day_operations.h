#pragma once
// What the daily view's list events do to appointments: add one at a row, edit
// a row's, delete and complete the marked ones, offer a follow-up after a
// completion. Each reads the row's record by position with a lock, releases every
// lock of the appointments file when it ends, and refuses (event sound 4 and a
// message, nothing changed) when the shown calendar is another user's that the
// logged-in user may not work on, however the operation was reached.

#include <cstdint>
#include <vector>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

struct RecurrencePattern;


// False (after the sound and the message) when the logged-in user may not change
// the shown calendar.
bool MayChangeShownCalendar();

// The appointment dialog on AppointmentBuffer for the shown user.
int RunDayAppointmentDialog(HWND owner, int stored, int entryType, RecurrencePattern* pattern);

// Events 2 and 64: a new appointment at the current row. 1 when one was added.
int NewAppointmentAtRow(HWND list, ItemNode** current, int entryType);
// Event 16: the current row's appointment, or a new one at an empty row. Non-zero
// when the day must be reloaded.
int EditDayRowAppointment(HWND list, ItemNode** current);
// Event 4: after question 446, the marked rows' appointments are deleted. 1 when
// any was.
int DeleteMarkedAppointments(HWND list);
// The appointments at the positions of the shown calendar, each with its copies
// or its series as the user chooses, under a busy window that counts them; its
// Cancel stops before the next one. 1 when any was deleted.
int DeleteAppointmentsAt(HWND list, const std::vector<std::int32_t>& positions);
// The marked rows' appointments (the current row's when none is marked) become
// completed, each with its history note and the follow-up question.
int CompleteMarkedAppointments(HWND list);
// After a completion: offers a follow-up appointment for the one at the position.
// answerMemory (may be null) keeps a "no to all". 1 when one was created.
int AskScheduleFollowUp(HWND owner, HWND list, int several, std::int32_t position, int* answerMemory);
// The same for the task lists' seams (the Hotlist's, an entry's), whose *stop is
// that "no to all".
int AskFollowUpForTaskList(HWND owner, bool several, std::uint32_t position, bool* stop);
// After an Address Book entry changed: the day rows of the entry (node's, else
// entryKey) read its names again. -1.
int RefreshCalendarEntryItems(const ItemNode* node, const char* entryKey);
