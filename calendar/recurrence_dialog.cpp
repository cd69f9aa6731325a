#include "calendar/recurrence.h"

// Stand-in until the series screen is built.

int RunRecurrenceDialog(HWND, RecurrencePattern*, CalendarDate*, int) { return 0; }
