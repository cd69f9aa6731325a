/*
 * Carries out the month views' appointment actions: dragging a line to another day, opening it by
 * double click, and running calendar commands. A drag is a single shared state that BeginMonthDrag
 * creates, mouse moves, Ctrl changes and timer ticks update, and EndMonthDrag or AbandonMonthDrag
 * removes. The view takes part through the callbacks in MonthDragView. Opening and creating both
 * work in the shared AppointmentBuffer, which the dialog edits and the save then writes.
 */
#include "calendar/month_drag.h"

#include <QGuiApplication>

#include <memory>
#include <optional>

#include "calendar/appointment_dialog.h"
#include "calendar/appointment_drag.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_print.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/month_view.h"
#include "calendar/recurrence.h"
#include "calendar/transfer_handlers.h"
#include "core/text_store.h"
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "data/record_calls.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"

namespace {

constexpr std::uintptr_t kScrollTimer = 2;
constexpr UINT kScrollPauseMs = 500;
constexpr int kEditEntryType = 16;

bool CtrlHeld() { return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0; }

HCURSOR Cursor(const char* name) { return LoadCursorResource(GetResourceModule(), ResourceId::Named(name)); }

// Everything one drag needs between its start and its end. The capture window also owns the scroll
// timer, and the offset stays fixed so that the line keeps its place under the cursor.
struct MonthDrag {
    HWND capture;
    MonthDragView view;
    std::int32_t position = 0;
    CalendarDate source{};
    RECT focus{};       // where the rectangle is now, frame coordinates
    bool drawn = false;
    POINT offset{};     // the rectangle's top left minus the cursor at the start
    bool back = false;  // the scroll's direction
    bool timerRunning = false;
    // Holds back the alarm check for as long as this object lives.
    std::unique_ptr<AlarmCheckHold> hold;
};

// Holds a value exactly while a drag runs, so the other functions test it before they do anything.
std::optional<MonthDrag>& Drag()
{
    static std::optional<MonthDrag> drag;
    return drag;
}

// The rectangle lives in the frame's coordinates; it is drawn into each grid
// over which it lies, as the grids cover the frame.
void ToggleFocus(MonthDrag& d)
{
    for (HWND grid : d.view.grids) {
        if (!grid) continue;
        // Converts through the screen: if the grid starts at x 200 in the frame, a rectangle at
        // frame x 250 is drawn at x 50 of the grid.
        RECT placed{};
        GetWindowRect(grid, &placed);
        POINT origin{placed.left, placed.top};
        ScreenToClient(d.view.frame, &origin);
        RECT local{d.focus.left - origin.x, d.focus.top - origin.y, d.focus.right - origin.x,
                   d.focus.bottom - origin.y};
        HDC dc = GetDC(grid);
        if (!dc) continue;
        // DrawFocusRect inverts pixels, so the same call at the same place removes the rectangle
        // again. Hence one function both draws and erases, and the drawn flag must follow each
        // pass.
        DrawFocusRect(dc, &local);
        ReleaseDC(grid, dc);
    }
    d.drawn = !d.drawn;
}

void EraseFocus(MonthDrag& d)
{
    if (d.drawn) ToggleFocus(d);
}

void MoveFocusTo(MonthDrag& d, POINT screen)
{
    POINT client = screen;
    ScreenToClient(d.view.frame, &client);
    const int width = d.focus.right - d.focus.left;
    const int height = d.focus.bottom - d.focus.top;
    // The offset keeps the grip: a line at x 100 taken at x 130 has offset -30, so a cursor at 180
    // puts it at 150.
    const RECT next{client.x + d.offset.x, client.y + d.offset.y, client.x + d.offset.x + width,
                    client.y + d.offset.y + height};
    // Skipping an unchanged position avoids flicker.
    if (d.drawn && next.left == d.focus.left && next.top == d.focus.top) return;
    // The old rectangle must go before d.focus changes, since erasing means drawing once more at
    // the old place.
    EraseFocus(d);
    d.focus = next;
    ToggleFocus(d);
}

void StopTimer(MonthDrag& d)
{
    if (!d.timerRunning) return;
    KillTimer(d.capture, kScrollTimer);
    d.timerRunning = false;
}

}  // namespace

bool CanDragAppointment(std::int32_t position)
{
    if (position <= 0) return false;
    AppointmentRecord record{};
    // Reads without a lock into a local record, so testing a line does not hold it against other
    // users.
    if (ReadAppointmentAt(position, kNoLock, &record) != 0) return false;
    return record.shareGroup == 0 || ShareAppointmentsEnabled();
}

bool BeginMonthDrag(HWND capture, std::int32_t position, const RECT& focus, POINT screen, MonthDragView view)
{
    // Only one drag can run; a second start is refused and leaves the first untouched.
    if (Drag() || !CanDragAppointment(position)) return false;
    MonthDrag& d = Drag().emplace();
    d.capture = capture;
    d.view = std::move(view);
    d.position = position;
    // The date at the start decides later whether a drop changes the day, and it is where goBack
    // returns to.
    d.source = Calendar().currentDate;
    d.focus = focus;
    POINT client = screen;
    ScreenToClient(d.view.frame, &client);
    d.offset = POINT{focus.left - client.x, focus.top - client.y};
    d.hold = std::make_unique<AlarmCheckHold>();
    Calendar().appointmentCopyMode = CtrlHeld() ? 1 : 0;
    SetCursor(Cursor(Calendar().appointmentCopyMode ? "COPYAPPT" : "MOVE"));
    ToggleFocus(d);
    SetCapture(capture);
    return true;
}

bool IsMonthDragging() { return Drag().has_value(); }

// Outside the frame the pointer sets the scroll direction and starts the timer; inside, it stops
// the timer and shows the move or copy cursor. The sides are tested before top and bottom, so a
// corner on the left gives "LEFT".
void MonthDragMouseMove(POINT screen)
{
    if (!Drag()) return;
    MonthDrag& d = *Drag();
    POINT client = screen;
    ScreenToClient(d.view.frame, &client);
    RECT area{};
    GetClientRect(d.view.frame, &area);
    const char* cursor = nullptr;
    if (client.x < area.left) {
        cursor = "LEFT";
        d.back = true;
    } else if (client.y < area.top) {
        cursor = "UP";
        // The right and bottom edges lie outside the area: in a frame 700 wide, x 699 is inside
        // and x 700 scrolls.
        d.back = true;
    } else if (client.x >= area.right) {
        cursor = "RIGHT";
        d.back = false;
    } else if (client.y >= area.bottom) {
        cursor = "DOWN";
        d.back = false;
    }
    if (cursor) {
        SetCursor(Cursor(cursor));
        // Setting a running timer again would restart its 500 ms, and a pointer that kept moving
        // would then never scroll.
        if (!d.timerRunning) {
            SetTimer(d.capture, kScrollTimer, kScrollPauseMs);
            d.timerRunning = true;
        }
    } else {
        // The timer has to stop first, because MonthDragCtrlChanged leaves the cursor alone while
        // it runs.
        StopTimer(d);
        MonthDragCtrlChanged();
    }
    MoveFocusTo(d, screen);
}

void MonthDragCtrlChanged()
{
    if (!Drag()) return;
    Calendar().appointmentCopyMode = CtrlHeld() ? 1 : 0;
    if (!Drag()->timerRunning) SetCursor(Cursor(Calendar().appointmentCopyMode ? "COPYAPPT" : "MOVE"));
}

void MonthDragScrollTick()
{
    if (!Drag()) return;
    MonthDrag& d = *Drag();
    // The rectangle is taken off before the months change and put back after the frame has
    // painted. Inverting over freshly painted cells would otherwise leave traces of it.
    EraseFocus(d);
    if (d.view.scroll) d.view.scroll(d.back ? 1 : 0);
    UpdateWindow(d.view.frame);
    ToggleFocus(d);
}

void EndMonthDrag(POINT screen, bool copy)
{
    if (!Drag()) return;
    copy = copy || CtrlHeld();
    // The state is moved out and cleared before the capture is released and the drop runs, so
    // messages arriving meanwhile find no drag in progress.
    MonthDrag d = std::move(*Drag());
    Drag().reset();
    // The alarm check resumes before the drop is carried out.
    d.hold.reset();
    ReleaseCapture();
    SetCursor(nullptr);
    StopTimer(d);
    EraseFocus(d);
    CalendarDate target{};
    const bool onDay = d.view.dateAt && d.view.dateAt(screen, &target);
    // A drop on the starting day writes nothing and leaves the view as it is.
    if (onDay && CompareDates(target, d.source) != 0) {
        AppointmentDropRequest request;
        request.position = d.position;
        request.date = target;
        request.keepStart = true;
        request.copy = copy;
        request.owner = d.view.frame;
        if (DropAppointment(request) == DropOutcome::kWritten) {
            Calendar().currentDate = target;
            if (d.view.dropped) d.view.dropped(target);
        } else if (d.view.goBack) {
            d.view.goBack(d.source);
        }
    } else if (!onDay && (Calendar().currentDate.year != d.source.year ||
                          Calendar().currentDate.month != d.source.month)) {
        if (d.view.goBack) d.view.goBack(d.source);
    }
    Calendar().appointmentCopyMode = 0;
}

void AbandonMonthDrag()
{
    if (!Drag()) return;
    StopTimer(*Drag());
    // Destroying the drag also destroys its hold on the alarm check.
    Drag().reset();
    ReleaseCapture();
    SetCursor(nullptr);
    Calendar().appointmentCopyMode = 0;
}

// Reads the appointment with a lock into AppointmentBuffer and keeps the lock through dialog and
// save, so each way out after the read has to release it.
int OpenMonthAppointment(HWND owner, std::int32_t position)
{
    if (position <= 0 || !MayChangeShownCalendar()) return 0;
    const int status = ReadAppointmentAt(position, kLockNoWait);
    if (IsAppointmentGone(status)) {
        ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
        return 0;
    }
    // Any other failure to read or lock opens nothing; the view is asked to reload in case its
    // lines are out of date.
    if (status != 0) {
        UnlockAppointments();
        PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
        return 0;
    }
    // This and the date and time below must be taken before the dialog, which changes the same
    // buffer.
    const bool wasCompleted = AppointmentBuffer.completed != 0;
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = true;
    request.calendarUser = Calendar().userId;
    request.dateBefore = AppointmentBuffer.startDateValue;
    request.startBefore = AppointmentBuffer.startTimeValue;
    // A cancelled dialog or an empty text saves nothing, but the appointment was opened, so the
    // result is still 1.
    if (RunDayAppointmentDialog(owner, 1, kEditEntryType, &request.pattern) != 1 || !AppointmentBuffer.text[0]) {
        UnlockAppointments();
        return 1;
    }
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    UnlockAppointments();
    bool others = saved.seriesWritten;
    if (saved.status == 0) {
        UpdateHotlistAppointment(kHotlistRowRebuild, saved.position);
        // The follow-up is offered only when this edit completed the appointment; one that was
        // already complete does not ask again.
        if (!wasCompleted && AppointmentBuffer.completed &&
            AskScheduleFollowUp(owner, HWND(), 0, saved.position, nullptr))
            others = true;
    }
    // A written series or a follow-up can touch other days, so the whole view reloads.
    if (others) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    return 1;
}

int RunMonthViewCommand(HWND owner, int command, const CalendarDate& date, bool twoMonths)
{
    switch (command) {
    case 10024:
    case 10069:
    case 10176: {
        if (!MayChangeShownCalendar()) return 0;
        InitAppointmentRecord(&AppointmentBuffer);
        AppointmentBuffer.startDateValue = date;
        AppointmentBuffer.startTimeValue = DefaultStartTime();
        AppointmentBuffer.endTimeValue = ClockTime{};
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
        AppointmentSaveRequest request;
        request.owner = owner;
        request.calendarUser = Calendar().userId;
        // An appointment without text is not saved, even when the dialog was confirmed.
        if (RunDayAppointmentDialog(owner, 0, command, &request.pattern) == 1 && AppointmentBuffer.text[0])
            SaveAppointmentAfterDialog(request);
        UnlockAppointments();
        return 1;
    }
    case 10026:
        RunDeleteAppointmentsDialog(owner, date);
        return 1;
    case 10041:
        // Printing and transferring leave the grids as they are, hence the 0.
        PrintCalendar(owner, Calendar().userId, twoMonths ? 1 : 0);
        return 0;
    case 10177:
        if (const CalendarTransferHandler transfer = GetCalendarTransferHandlers().monthRange) transfer(owner);
        return 0;
    default: return 0;
    }
}
