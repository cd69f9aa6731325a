#pragma once
// Copies of shared appointments in other users' calendars: made, found, kept in
// step, removed and deleted; the question whether a change goes to all copies,
// and the answer a user gives to an appointment another user placed in his
// calendar (an answer request: a copy whose alarm state is 2, its alarm moment
// 999 weeks before its start). Sharing works only while the logged-in user's
// calendar setting ShareAppointmentsEnabled is on.

#include <cstdint>

#include "calendar/calendar_settings.h"
#include "core/date_time.h"
#include "data/appointment_records.h"
#include "platform/ui/window_handle.h"

// A share group or series number no appointment of the file carries yet: drawn
// at random, never 0, and drawn again while taken. `field` picks which of the
// two numbers is probed.
enum class AppointmentNumber { kShareGroup, kRecurrenceId };
int16_t DrawUnusedAppointmentNumber(AppointmentNumber field);
// Where the drawn numbers come from; tests give their own sequence (null: a
// random generator).
using AppointmentNumberSource = int (*)();
void SetAppointmentNumberSource(AppointmentNumberSource source);

// The copy of `userId` at (date, start, group): 1 found (read into *record), 0
// not found (group 0 never finds one), -1 another user holds it locked. With
// `lock` it is read again by position with a lock; gone meanwhile: text 33132.
int FindSharedAppointmentCopy(const char* userId, const CalendarDate& date, const ClockTime& start,
                              int16_t shareGroup, int lock, AppointmentRecord* record, int16_t* response = nullptr);
// 1 when a user other than `userId` holds a copy.
int HasCopiesForOtherUsers(const char* userId, const CalendarDate& date, const ClockTime& start, int16_t shareGroup);
// AppointmentUserList := every other user holding a copy (asks whether to
// notify while a drag copies).
void CollectAppointmentUsers(const char* userId, const CalendarDate& date, const ClockTime& start,
                             int16_t shareGroup);

// After a new shared appointment was inserted for its owner: a copy of
// AppointmentBuffer for every user of AppointmentUserList. The buffer's owner is
// the last user afterwards; callers set it back.
void CopyAppointmentToUsers(HWND busyOwner, HWND entryList);
// After a stored shared appointment changed: AppointmentBuffer into every listed
// user's copy found at the date and start before the change (a user without one
// gets one) when CopyToAllUsers is set. `series` 0: new copies get no series.
void UpdateAppointmentCopies(HWND busyOwner, const CalendarDate& dateBefore, const ClockTime& startBefore,
                             const char* ownerId, int series);
// Deletes, after one confirmation (34632), the copies of users no longer in
// AppointmentUserList.
void RemoveCopiesOfDeselectedUsers(const char* ownerId, const CalendarDate& date, const ClockTime& start,
                                   int16_t shareGroup);

// How the caller of DeleteAppointmentWithCopies shows its busy window.
enum DeleteBusyMode : int {
    kDeleteBusyCounter = 0,    // a busy window with a found counter
    kDeleteBusyList = 1,       // a list busy window (the entry task list)
    kDeleteBusyHotlist = 2,    // a busy window with a found counter (the Hotlist)
    kDeleteBusyNone = 3,
};
// Deletes the record (current in the file, in *record) with its copies or its
// series as the user chooses: 0 not handled (neither shared nor repeating, or
// only this one: the caller deletes it), 1 done, -1 cancelled, -2 cancelled
// after some were deleted. *deleted counts the records deleted.
int DeleteAppointmentWithCopies(const char* userId, HWND busyWindow, HWND busyOwner, int busyMode, int* deleted,
                                AppointmentRecord* record);

// Dialog 217: 0 cancel, 1 only this calendar, 2 all copies (sets CopyToAllUsers).
int AskCopyToOtherUsers(HWND owner, int restricted);
// Dialog 353: 0 cancel, 1 this occurrence, 2 the whole series. *alsoCopies (may
// be null: the box is not offered) in and out.
int AskDeleteOccurrence(HWND owner, const char* text, const CalendarDate& date, const ClockTime& start,
                        int* alsoCopies);
// Dialog 354 on the answer request in AppointmentBuffer (the file's current
// record): 1 when an answer was stored.
int AnswerSharedAppointment(HWND owner);
// Dialog 355: whether a change of one occurrence goes to the whole series. 1 yes.
int ConfirmSharedAppointmentChange(HWND owner, int* answer);

// Tests answer the sharing screens here, as the screens would (the copy question
// also sets or clears CopyToAllUsers); a null member runs the screen.
struct SharingScreenAnswers {
    int (*askCopyToOtherUsers)(HWND owner, int restricted) = nullptr;
    int (*askDeleteOccurrence)(HWND owner, const char* text, const CalendarDate& date, const ClockTime& start,
                               int* alsoCopies) = nullptr;
    int (*confirmSharedAppointmentChange)(HWND owner, int* answer) = nullptr;
};
void SetSharingScreenAnswers(const SharingScreenAnswers& answers);
// The screens above, or the tests' answers.
int AskCopyScope(HWND owner, int restricted);
int AskDeleteOccurrenceScope(HWND owner, const char* text, const CalendarDate& date, const ClockTime& start,
                             int* alsoCopies);
int ConfirmSeriesChange(HWND owner, int* answer);
