#include "calendar/appointment_conflicts.h"

// Stand-ins until the appointment conflict checks are built: nothing conflicts.

int CheckAppointmentConflicts(int, int16_t, const CalendarDate&, const ClockTime&, const ClockTime&, const char*, int,
                              int) {
    return 0;
}
int CheckAppointmentAndTaskConflicts(const CalendarDate&, const ClockTime&, const ClockTime&, const char*, int, int16_t,
                                     int, int) {
    return 0;
}
int CheckConflictsForListUsers(const CalendarDate&, const ClockTime&, const ClockTime&, int16_t) { return 0; }
int CheckAppointmentDialogConflicts(const AppointmentDialogCheck&, int) { return 0; }
int CheckUserConflictsForDialog(const AppointmentDialogCheck&, const char*) { return 0; }
int PrepareMovedSharedAppointment(const CalendarDate&, const ClockTime&, const CalendarDate&, const ClockTime&,
                                  const ClockTime&, const char*, int16_t*) {
    return 0;
}
int CheckUserFreeTime(int, int) { return 1; }
