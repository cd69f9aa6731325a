#include "calendar/calendar_dialogs.h"

// Stand-ins until the calendar's small screens are built.

void UpdateCalendarTitle(int) {}
std::string FormatDayViewTitle() { return {}; }
int ChooseShownUser(HWND) { return 0; }
int AskGoToDate(HWND, CalendarDate*) { return 0; }
int RunDeleteAppointmentsDialog(HWND, const CalendarDate&) { return 0; }
int DeleteAppointmentsInRange(const CalendarDate&, const CalendarDate&) { return 0; }
