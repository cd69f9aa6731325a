#pragma once
// Repeating appointments. A series is stored as one ordinary appointment per
// occurrence, all with the same recurrenceId and the same stored pattern; nothing
// else ties them. Here: the pattern, the series screen (template 211) that the
// appointment screen opens, the date arithmetic of first and next occurrences,
// and the writer that adds or rewrites the occurrences after the first, in the
// owner's calendar and in those of the users the appointment is shared with.

#include <cstdint>

#include "core/date_time.h"
#include "data/appointment_records.h"
#include "platform/ui/window_handle.h"

// The series a repeating appointment is to be written as.
struct RecurrencePattern {
    // -1 none, 0 daily, 1 weekly, 2 monthly by day, 3 monthly by weekday, 4 yearly.
    int16_t kind = -1;
    // Weekly: every (choice1 + 1) weeks. Monthly by day: day choice1 + 1, 31 the
    // last day. Monthly by weekday: the first to fourth (0-3) or the last (4).
    int16_t choice1 = 0;
    // Weekly and monthly by weekday: the weekday, 0 Sunday to 6 Saturday. Monthly
    // by day: 0 calendar days, 1 working days.
    int16_t choice2 = 0;
    int16_t weekdaysOnly = 0;   // daily: Saturdays and Sundays are left out
    int16_t avoidWeekend = 0;   // yearly: Saturday to the Friday before, Sunday to the Monday after
    CalendarDate firstDate{};
    CalendarDate lastDate{};    // required
};

inline constexpr int16_t kRecurrenceNone = -1;
inline constexpr int16_t kRecurrenceDaily = 0;
inline constexpr int16_t kRecurrenceWeekly = 1;
inline constexpr int16_t kRecurrenceMonthlyByDay = 2;
inline constexpr int16_t kRecurrenceMonthlyByWeekday = 3;
inline constexpr int16_t kRecurrenceYearly = 4;

// The series screen on `pattern`. `dateField` is the appointment screen's date
// (the series starts there; after OK it holds the first occurrence). Read-only
// shows a stored series without letting it change. 1 OK, 0 cancel or no screen.
int RunRecurrenceDialog(HWND owner, RecurrencePattern* pattern, CalendarDate* dateField, int readOnly);

// Moves *date to the first occurrence on or after it: 0; 1 when there is none up
// to `lastDate` (the date stays).
int FirstOccurrence(const RecurrencePattern& pattern, CalendarDate* date, const CalendarDate& lastDate);
// Steps *date to the next occurrence: 1 when that lies after `lastDate` (stop),
// else 0. *skip: the date reached is no occurrence and is not written.
// *adjustedDay (yearly): the day of month to go back to once this occurrence is
// written, 0 when none.
int NextOccurrence(const RecurrencePattern& pattern, CalendarDate* date, const CalendarDate& lastDate,
                   int* adjustedDay, int* skip);
CalendarDate GetRecurrenceEnd(const RecurrencePattern& pattern);
// The occurrences of a pattern from its first date through its last one, each of
// which becomes an appointment of its own.
long CountOccurrences(const RecurrencePattern& pattern);
// The pattern a stored occurrence carries.
RecurrencePattern StoredRecurrencePattern(const AppointmentRecord& record);

// The first appointment of `userId` on `date` with `recurrenceId` (the start is
// not compared), read into *record: 1 found, 0 not. With `lock` it is read again
// by position with a lock; a record gone meanwhile shows text 33132, releases the
// file's locks and gives 0; one another user holds locked gives 0 and sets
// *locked when given.
int FindOccurrence(const char* userId, const CalendarDate& date, int16_t recurrenceId, int lock,
                   AppointmentRecord* record, bool* locked = nullptr);

// Where a series writer tells about the records it wrote.
enum SeriesRefresh : int {
    kSeriesRefreshCalendar = 0,
    kSeriesRefreshEntryTaskList = 1,
    kSeriesRefreshHotlist = 2,
    kSeriesRefreshCalendarDialog = 3,
};

// After the caller stored the occurrence in AppointmentBuffer (a new series, or
// one occurrence of a stored one): writes the other occurrences of `pattern`, in
// the owner's calendar and, with a share group, in those of the users of
// AppointmentUserList. `isNew` 0 rewrites the stored occurrences (none is
// created). `startBefore`: the start before the change. 1 when a series was
// written, 0 for kind -1 or when nothing could be begun. AppointmentBuffer is as
// it was afterwards.
int SaveAppointmentForUsers(int refreshKind, int isNew, HWND busyOwner, const RecurrencePattern& pattern,
                            int16_t shareGroup, HWND entryList, const ClockTime& startBefore);
// Deletes every occurrence of the series of another user than the owner that
// starts at `start` and whose user is no longer in AppointmentUserList.
void RemoveSeriesOfDeselectedUsers(const char* ownerId, int16_t recurrenceId, const ClockTime& start);
