#include "calendar/appointment_sharing.h"

// Stand-ins until the sharing screens are built: nothing is shared, so no question is asked.

int AskCopyToOtherUsers(HWND, int) { return 1; }
int AskDeleteOccurrence(HWND, const char*, const CalendarDate&, const ClockTime&, int*) { return 0; }
int AnswerSharedAppointment(HWND) { return 0; }
int ConfirmSharedAppointmentChange(HWND, int*) { return 0; }
