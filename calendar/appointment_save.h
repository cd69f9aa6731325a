#pragma once
// What every window does with AppointmentBuffer after the appointment screen's
// OK: the record is inserted into, or written over, the calendar it belongs to;
// a new shared appointment is copied to the chosen users, a changed one carried
// into their copies (for a series after the question whether all occurrences
// change), and the other occurrences of a series are written.

#include <cstdint>

#include "calendar/recurrence.h"
#include "core/date_time.h"
#include "platform/ui/window_handle.h"

struct AppointmentSaveRequest {
    HWND owner;                        // owns the questions and busy windows
    bool stored = false;               // the record is the file's current one, read with a lock
    RecurrencePattern pattern;         // as the screen left it
    const char* calendarUser = nullptr;  // whose calendar it is
    CalendarDate dateBefore{};         // a stored record's date and start before the screen
    ClockTime startBefore{};
    int refreshKind = kSeriesRefreshCalendar;
    HWND entryList;                    // the entry task list that shows new rows, if any
};

struct AppointmentSaveResult {
    int status = 0;              // the record manager's status of the record's own write
    std::int32_t position = 0;   // of the record written
    bool seriesWritten = false;  // other occurrences were written: the caller reloads
};

// Failures of the record's own write are reported here.
AppointmentSaveResult SaveAppointmentAfterDialog(const AppointmentSaveRequest& request);
// The part after a stored record's own write, for callers that write it
// themselves (the Hotlist): the question whether all occurrences change, the
// copies and the series. True when a series was written.
bool CarryEditedAppointment(const AppointmentSaveRequest& request);

// Before a stored appointment in AppointmentBuffer is changed outside the screen
// (completed, given a new code): whether the change goes to the other users'
// copies. 0 cancel, 1 only this calendar (also when nobody else holds a copy),
// 2 all copies.
int AskSharedChangeScope(HWND owner);
// After such a change was written: the question whether it goes to the whole
// series, the copies brought in line (scope 2) and the series rewritten. True
// when records other than the appointment's own were written.
bool CarryAppointmentChange(HWND owner, int scope, int refreshKind);
