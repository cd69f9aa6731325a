#pragma once
// The calendar's print question (template 192 of the resource module): output,
// copies, draft, header, the layout (0 the month picture, 1 the appointments of
// a date range as a list, 2 the same in detail), the range and, for the detail
// layout, whether each linked entry's whole address is printed. The month
// picture goes to the printer only.

#include "core/date_time.h"
#include "printing/list_print_dialogs.h"

inline constexpr UINT kCalendarPrintDialog = 192;
inline constexpr uint16_t kCalendarPrintHelpContext = 51266;

struct CalendarPrintOptions {
  ReportOutput output;
  CalendarDate first{};  // in: the date shown in the calendar
  CalendarDate last{};
  int layout = 0;          // 0 month picture, 1 list, 2 details
  bool addresses = false;  // box 115, offered with the detail layout
};

// Non-zero for OK. Both dates start as options->first.
int RunCalendarPrintDialog(HWND owner, CalendarPrintOptions* options);
