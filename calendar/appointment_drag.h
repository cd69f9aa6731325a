#pragma once
// Moving an appointment by dragging it, or copying it with Ctrl held: the new
// times of a drop, the drop itself (shared copies, the series question, the
// record written), and the drag of the daily and weekly lists, which steps the
// day or week at the list's side edges and scrolls at its top and bottom.

#include <cstdint>
#include <functional>

#include "core/date_time.h"
#include "data/appointment_records.h"
#include "framework/item_list.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

// ---- The drop -------------------------------------------------------------------------

// The appointment's times after it is dropped at `start` on `date`: its
// duration kept but its end never past 23:59 of that day, its alarm at the same
// lead before the new start.
struct DroppedTimes {
    CalendarDate date{};
    ClockTime start{};
    ClockTime end{};
    CalendarDate alarmDate{};
    ClockTime alarmTime{};
};
DroppedTimes ComputeDroppedTimes(const AppointmentRecord& appointment, const CalendarDate& date,
                                 const ClockTime& start);
// Dropped where it already is: the same day and the same hour and minute.
bool IsDropOnOwnSlot(const AppointmentRecord& appointment, const CalendarDate& date, const ClockTime& start);

struct AppointmentDropRequest {
    std::int32_t position = 0;  // of the dragged appointment in the appointments file
    CalendarDate date{};        // the day it is dropped on
    ClockTime start{};          // and the time, unless keepStart (the month views)
    bool keepStart = false;
    bool copy = false;          // Ctrl was held: a copy is inserted, the dragged one stays
    HWND owner;                 // owns the questions
};
enum class DropOutcome {
    kNothing,  // dropped on its own slot: nothing to do
    kWritten,  // moved or copied
    kRefused,  // not written: gone, locked, no right, or a question cancelled
};
// Moves or copies the appointment as the request says, in CalendarUserId's
// calendar, which the logged-in user must be allowed to work on. A copy of a
// shared appointment takes a share group no appointment carries yet, and its
// series is dropped; a move to another day of an occurrence of a series asks
// first and leaves the series. *newPosition (may be null) receives the written
// record's position.
DropOutcome DropAppointment(const AppointmentDropRequest& request, std::int32_t* newPosition = nullptr);

// ---- The drag of the daily and weekly lists -----------------------------------------

// Where the pointer is against the list's area during a drag.
enum class DragZone { kInside, kLeft, kRight, kAbove, kBelow };
// Left and right edges win over top and bottom, as the step of a day or week
// matters more than a scroll.
DragZone ClassifyDragPoint(const RECT& area, POINT point);

// What a list drag asks of its view.
struct ListDragHooks {
    // A day or week back (1) or forward (0), the list reloaded.
    std::function<void(int back)> step;
    // The drop at a client point of the list (the list's rows are current there);
    // copy says whether Ctrl was held.
    std::function<void(POINT client, bool copy)> drop;
    // The drag ended without a drop: the view goes back to where it started.
    std::function<void()> abandon;
};
// Starts the drag on `list` (the mouse button is down and the list has the
// capture): from now until the button is released, the pointer's moves set the
// copy or move cursor, step at the side edges every 500 ms and scroll a line
// every 125 ms above and below. The release inside the list drops; anywhere else
// abandons. The periodic alarm check is held off until then.
void BeginListDrag(HWND list, ListDragHooks hooks);
// Whether a list drag is in progress.
bool IsListDragging();
// Ends a drag in progress as if the button were released at the pointer (tests
// drive the drag through these).
void FeedListDragMove(POINT screen, bool ctrl);
void FeedListDragRelease(POINT screen, bool ctrl);
// The timer's step, for tests that do not wait for it.
void FeedListDragTick();

// The row under a client point of a list window, made its current row; null
// when there is none.
ItemNode* ListRowAtPoint(HWND list, POINT client);

// The list drag handler of the daily view.
void DragDayAppointment(HWND list, int column, ItemNode** current);
