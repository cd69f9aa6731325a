#pragma once
// Printing the daily view: the day list as it looks on the screen, under the
// title of the daily calendar and the shown day.

#include <functional>
#include <string>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"
#include "printing/print_job.h"

struct PrintCopiesOptions;

inline constexpr int kDayPrintTitleText = 355;

// List event 512: asks the layout, output and copies, then prints the list (with
// the task pane's rows while the view shows the pane) or, in the second layout,
// every appointment and task in detail. 0 when printed
// (or the question was cancelled), non-zero when a job failed.
int PrintDayList(HWND list);

// The copies the list print dialog asked for, each a job under the title text
// titleText (with " - " and the shown user when that is not the logged-in user)
// and the subtitle, whose body `fill` sets. 0, or the first failure.
int PrintCalendarListCopies(HWND list, const PrintCopiesOptions& options, int titleText, const std::string& subtitle,
                            const std::function<void(PrintJobRequest&)>& fill);

// The text of one cell of a day row for the list printing; lines out is the
// number of print lines the row takes (more while appointments run through it),
// indent out is set for a one-digit hour. 0.
int DayRowPrintText(ItemNode* node, int* lines, std::string* text, int column, int* indent);
