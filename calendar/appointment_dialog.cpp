// Placeholder of the appointment screen until it lands: always cancelled.
#include "calendar/appointment_dialog.h"

int RunAppointmentDialog(HWND, int, int, int, RecurrencePattern* pattern, const char*, int, int) {
    if (pattern) pattern->kind = -1;
    return 0;
}
