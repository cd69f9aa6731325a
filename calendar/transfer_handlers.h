#pragma once
// What the transfer event (0x1000) of the Journal, the income and expense
// register and the daily and weekly appointment lists, and the month views'
// transfer command, do: data exchange's transfer of the window's records to
// another folder, installed by the shell. Null: the event is not available there.

#include "platform/ui/window_handle.h"

using CalendarTransferHandler = void (*)(HWND list);
struct CalendarTransferHandlers {
  CalendarTransferHandler journal = nullptr;   // the marked journal notes
  CalendarTransferHandler register_ = nullptr; // every account of the shown month
  CalendarTransferHandler dayList = nullptr;   // the marked appointments of the day
  CalendarTransferHandler weekList = nullptr;  // the appointments of the week's marked rows
  CalendarTransferHandler monthRange = nullptr; // a range of days asked from the shown date
};
void SetCalendarTransferHandlers(const CalendarTransferHandlers& handlers);
const CalendarTransferHandlers& GetCalendarTransferHandlers();
