#pragma once
// What the two month views share beyond painting: the drag of an appointment
// line to another day (the view scrolls a month every 500 ms while the pointer
// is outside it), the double click that opens an appointment, and the
// calendar commands that reach a month view.

#include <cstdint>
#include <functional>

#include "core/date_time.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

// What the drag asks of the view that runs it.
struct MonthDragView {
    HWND frame;     // the view's frame: its client area is the drag's area
    HWND grids[2];  // the grids that cover it, where the dragged line is drawn
    // The date under a screen point; false on no day.
    std::function<bool(POINT screen, CalendarDate* date)> dateAt;
    // A month back (1) or forward (0).
    std::function<void(int back)> scroll;
    // Back to the month(s) and date the drag started from.
    std::function<void(const CalendarDate& source)> goBack;
    // After a move or copy to the date: the selection there, the grids repainted.
    std::function<void(const CalendarDate& target)> dropped;
};

// Whether the appointment at the position may be dragged: readable, and a
// shared one only while sharing is on.
bool CanDragAppointment(std::int32_t position);
// Starts the drag of the appointment at the position; `capture` takes the mouse
// and gets timer 2; `focus` is the line's rectangle in the frame's coordinates.
// False when the appointment may not be dragged.
bool BeginMonthDrag(HWND capture, std::int32_t position, const RECT& focus, POINT screen, MonthDragView view);
bool IsMonthDragging();
// The capture window's mouse moves, Ctrl changes and timer 2.
void MonthDragMouseMove(POINT screen);
void MonthDragCtrlChanged();
void MonthDragScrollTick();
// The button came up at the screen point, Ctrl held or not (copy): moves or
// copies the appointment to the day there, or goes back.
void EndMonthDrag(POINT screen, bool copy);

// The view goes while a drag runs: the drag ends without a drop, the alarm
// check and the mouse given back.
void AbandonMonthDrag();

// Double click on an appointment line: its screen for the shown user; 1 when
// it was opened.
int OpenMonthAppointment(HWND owner, std::int32_t position);

// The calendar's commands in a month view, on the selected date: 10024, 10069
// and 10176 a new appointment, 10026 delete a range of days, 10041 print,
// 10177 transfer. 1 when the grids must be painted again.
int RunMonthViewCommand(HWND owner, int command, const CalendarDate& date, bool twoMonths);
