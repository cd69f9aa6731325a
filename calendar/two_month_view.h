#pragma once
// The Calendar's two-month view: two consecutive months side by side, each a
// month grid as in the single-month view. The focused grid's selected day is the
// calendar's current date; the keys move the selection across both grids.

#include "calendar/month_grid.h"
#include "platform/ui/window_handle.h"

// The frame (control 10012) with its grids (controls 3 and 2) over the parent.
HWND CreateTwoMonthView(HWND parent);
// Both months back (1) or forward (0), the focused grid focused.
void StepTwoMonths(int back);
// The months and selection shown; the grids (0 first, 1 second), null while the
// view is not shown.
TwoMonthState TwoMonthViewState();
HWND TwoMonthGrid(int which);
