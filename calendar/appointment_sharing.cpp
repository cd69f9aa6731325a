#include "calendar/appointment_sharing.h"

// Stand-ins until sharing is built: no copies exist and none are made.

int16_t DrawUnusedAppointmentNumber(AppointmentNumber) { return 0; }
int FindSharedAppointmentCopy(const char*, const CalendarDate&, const ClockTime&, int16_t, int, AppointmentRecord*,
                              int16_t*) {
    return 0;
}
int HasCopiesForOtherUsers(const char*, const CalendarDate&, const ClockTime&, int16_t) { return 0; }
void CollectAppointmentUsers(const char*, const CalendarDate&, const ClockTime&, int16_t) {}
void CopyAppointmentToUsers(HWND, HWND) {}
void UpdateAppointmentCopies(HWND, const CalendarDate&, const ClockTime&, const char*, int) {}
void RemoveCopiesOfDeselectedUsers(const char*, const CalendarDate&, const ClockTime&, int16_t) {}
int DeleteAppointmentWithCopies(const char*, HWND, HWND, int, int*, AppointmentRecord*) { return 0; }
