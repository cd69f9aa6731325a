#include "calendar/recurrence.h"

// Stand-ins until the series arithmetic and writer are built: no series is
// written.

int FirstOccurrence(const RecurrencePattern&, CalendarDate*, const CalendarDate&) { return 1; }
int NextOccurrence(const RecurrencePattern&, CalendarDate*, const CalendarDate&, int* adjustedDay, int* skip) {
    if (adjustedDay) *adjustedDay = 0;
    if (skip) *skip = 0;
    return 1;
}
CalendarDate GetRecurrenceEnd(const RecurrencePattern& pattern) { return pattern.lastDate; }
RecurrencePattern StoredRecurrencePattern(const AppointmentRecord&) { return RecurrencePattern{}; }
int FindOccurrence(const char*, const CalendarDate&, int16_t, int, AppointmentRecord*, bool*) { return 0; }
int SaveAppointmentForUsers(int, int, HWND, const RecurrencePattern&, int16_t, HWND, const ClockTime&) { return 0; }
void RemoveSeriesOfDeselectedUsers(const char*, int16_t, const ClockTime&) {}
