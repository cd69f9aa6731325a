#pragma once
// Printing the daily view: the day list as it looks on the screen, under the
// title of the daily calendar and the shown day.

#include <string>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kDayPrintTitleText = 355;

// List event 512: asks the layout, output and copies, then prints the list (with
// the task pane's rows while the view shows the pane) or, in the second layout,
// every appointment and task in detail. 0 when printed
// (or the question was cancelled), non-zero when a job failed.
int PrintDayList(HWND list);

// The text of one cell of a day row for the list printing; lines out is the
// number of print lines the row takes (more while appointments run through it),
// indent out is set for a one-digit hour. 0.
int DayRowPrintText(ItemNode* node, int* lines, std::string* text, int column, int* indent);
