#pragma once
// The appointment screen (template 215), which every window that adds or edits an
// appointment opens on AppointmentBuffer. It does not write the appointments
// file: on OK the caller inserts or updates the record. Also the command layer's
// insert of an appointment.

#include <cstdint>

#include "calendar/recurrence.h"
#include "core/date_time.h"
#include "platform/ui/window_handle.h"
#include "tasks/task_dialog.h"

// Entry types that open the screen with "no link" chosen; every other type
// starts linked to the current entry.
inline constexpr int kAppointmentEntryNew = 2;
inline constexpr int kAppointmentEntryEdit = 16;
inline constexpr int kAppointmentEntryNewCommand = 10024;
// A new appointment for a given (dropped or linked) entry.
inline constexpr int kAppointmentEntryForEntry = 64;

// 1 OK, 0 cancelled, refused or the screen could not be made. AppointmentBuffer
// holds the appointment (a new one: a cleared record with date, start and owner;
// an end of 0:00 takes one time slot). `restricted`: opened from an alarm or the
// in/out board, the users of a shared appointment stay. `stored`: the record is
// in the appointments file. `userId`: whose calendar it is; a calendar the
// logged-in user may not work on is refused before the screen opens.
// `noNotes`: no line for the open notes. `fixedLink`: the link cannot change.
// On OK the buffer holds the edited appointment and *pattern the series to write
// (kind -1 for none, also when only the answer of a shared copy changed); on
// cancel the buffer is as it was.
int RunAppointmentDialog(HWND owner, int restricted, int stored, int entryType, RecurrencePattern* pattern,
                         const char* userId, int noNotes, int fixedLink);

// The "InsertAppointment" command's arguments as the command layer read them:
// 1 date, 2 start, 3 end, 4 alarm state, 5 lead in minutes, 6 text, 7 code,
// 8 completed, 9 icon, 10 link flag (1 when absent: linked to the conversation's
// entry). They come in the shape of the insert-task command's.
using AppointmentCommandArguments = TaskCommandArguments;
inline constexpr int kAppointmentCommandBadDate = -100;
inline constexpr int kAppointmentCommandBadStart = -101;
inline constexpr int kAppointmentCommandEmptyText = -105;
// Inserts the appointment into the logged-in user's calendar: 0, the record
// manager's status of the insert, or one of the three above. Without a lead the
// user's default lead is taken, and no lead is longer than 31,680 minutes.
int SaveAppointmentFromScreen(const AppointmentCommandArguments& command);
