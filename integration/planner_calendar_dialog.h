#pragma once
// The calendar export to the planner (dialog 285, command 10252 of the Calendar
// and the Hotlist): a page format and a style, a date range, two options; the
// choices are kept in the planner's settings file, and OK hands the range's
// appointments to the planner link.

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

// The range of a choice (0 today, 1 tomorrow, 2 yesterday, 3 this week from its
// Monday, 4 next week, 5 this month, 6 next month) around today; 7 and other
// values leave the dates as they are.
void ApplyPlannerDateRange(int choice, CalendarDate today, CalendarDate* from, CalendarDate* to);

// Runs dialog 285; 1 when the settings were saved and the export started.
int ShowPlannerExportDialog(HWND owner);
