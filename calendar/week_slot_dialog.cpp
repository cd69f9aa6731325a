#include "calendar/calendar_dialogs.h"

// Stand-ins until the weekly view's slot screen is built.

void SetWeekSlotSource(WeekSlotSource) {}
int RunWeekSlotDialog(HWND) { return 0; }
int EditWeekSlotAppointment(HWND, HWND, int*) { return 0; }
int DeleteWeekSlotAppointment(HWND, HWND, int*) { return 0; }
