#pragma once
// The Calendar's daily view: one user's appointments of one day on a grid of
// time slots, with conflict bars, beside the day's tasks.

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

// Creates the daily view window covering the parent's client area (the
// Calendar's view); its day list loads CalendarState's day and user.
HWND CreateDayView(HWND parent);
// Steps the shown day back (backwards non-zero) or forward and reloads.
void StepDayView(int backwards);
// Hides (hide non-zero) or shows the day task pane while the daily view is open.
void ShowDayTaskPane(int hide);
// The daily view's appointment list window, or null when the view is not shown.
HWND DayListWindow();

// -1, 0 or 1 as the first time is before, equal to or after the second.
int CompareTimeValues(int hour1, int minute1, int second1, int hour2, int minute2, int second2);
void StepForwardOneDay(int* day, int* month, int* year);
void StepBackOneDay(int* day, int* month, int* year);
