/*
 * Drags an appointment to another slot or day, moving it or, with Ctrl, copying it.
 * DragDayAppointment checks the row and hands BeginListDrag a set of hooks; the one ListDrag in
 * progress then turns pointer positions into day steps, scrolling and finally a drop or an
 * abandon. The drop hook finds the row under the pointer and calls DropAppointment, which locks
 * and reads the record, works out the new times, settles sharing and series, and inserts or
 * updates. AppointmentBuffer, the shown date and the copy mode in Calendar() are shared state that
 * these steps change.
 */
#include "calendar/appointment_drag.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>

#include <cstring>
#include <memory>

#include "addressbook/windows/history_notes.h"
#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/day_rows.h"
#include "calendar/day_view.h"
#include "core/text_store.h"
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "data/record_calls.h"
#include "framework/list_window.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/alarm_lead.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_upkeep.h"

namespace {

constexpr int kLeaveSeriesQuestion = 5942;
// Milliseconds between repeats while the pointer stays outside the list: two steps a second at the
// sides, eight scrolled lines a second above or below.
constexpr int kStepPauseMs = 500;
constexpr int kScrollPauseMs = 125;

// Changes the record in memory; the caller has to write it. A recurrenceId of 0 is what
// DropAppointment takes as "not in a series".
void DropSeries(AppointmentRecord* a)
{
    a->recurrenceId = a->recurrenceKind = a->recurrenceChoice1 = a->recurrenceChoice2 = 0;
    a->weekdaysOnly = a->avoidWeekend = 0;
    a->seriesFirstDate = a->seriesLastDate = StoredDate{};
}

bool LinksEntry(const AppointmentRecord& a) { return a.entry.IDentification[0] != '\0'; }

HCURSOR DragCursor(const char* name) { return LoadCursorResource(GetResourceModule(), ResourceId::Named(name)); }

}  // namespace

// Keeps the length and the alarm lead and replaces the start. An appointment from 9:00 to 10:30
// dropped on 14:00 ends at 15:30, and an alarm 15 minutes ahead becomes 13:45.
DroppedTimes ComputeDroppedTimes(const AppointmentRecord& appointment, const CalendarDate& date,
                                 const ClockTime& start)
{
    CalendarDate oldDate = appointment.startDateValue;
    CalendarDate oldAlarmDate = appointment.alarmDateValue;
    const ClockTime oldStart = appointment.startTimeValue;
    CalendarDate endDate = appointment.endDateValue;
    // Without an end date the appointment counts as ending on its start day.
    if (IsNoDate(endDate)) endDate = oldDate;
    // An end before the start would give a negative length; it becomes 0, so the dropped
    // appointment never runs backwards.
    const int32_t duration = std::max<int32_t>(0, MinutesBetween(oldDate, oldStart, endDate, appointment.endTimeValue));
    int32_t unit = kLeadMinutes;
    int32_t number = 0;
    GetAlarmLeadTime(&unit, &number, &oldDate, &oldAlarmDate, oldStart, appointment.alarmTimeValue, false);

    DroppedTimes times;
    times.date = date;
    times.start = ClockTime{start.hour, start.minute, 0};
    ComputeAlarmTime(number, unit, times.date, &times.alarmDate, times.start, &times.alarmTime);
    // AddMinutes takes the date by pointer, so it works on a copy and times.date stays the day of
    // the drop.
    CalendarDate sameDay = times.date;
    times.end = times.start;
    AddMinutes(&sameDay, &times.end, duration, true);
    times.end.second = 0;
    return times;
}

// Seconds are ignored, so a stored start of 9:00:30 still matches the 9:00 slot.
bool IsDropOnOwnSlot(const AppointmentRecord& appointment, const CalendarDate& date, const ClockTime& start)
{
    return CompareDates(appointment.startDateValue, date) == 0 && appointment.startTimeValue.hour == start.hour &&
           appointment.startTimeValue.minute == start.minute;
}

// Returns kWritten only once the record itself has been inserted or updated. *newPosition is 0 for
// every other outcome; after a move it is the old position, after a copy that of the new record.
DropOutcome DropAppointment(const AppointmentDropRequest& request, std::int32_t* newPosition)
{
    if (newPosition) *newPosition = 0;
    if (!request.position || !MayChangeShownCalendar()) return DropOutcome::kRefused;
    // The record stays locked from this read to the end.
    struct Unlock {
        // Runs on every return from here on, including those after a failed read.
        ~Unlock() { UnlockAppointments(); }
    } unlock;
    AppointmentRecord& a = AppointmentBuffer;
    const int status = ReadAppointmentAt(request.position, kLockNoWait);
    if (IsAppointmentGone(status)) {
        ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
        return DropOutcome::kRefused;
    }
    if (status != 0) return DropOutcome::kRefused;
    // With keepStart only the date changes, so such a drop on the appointment's own day ends as
    // kNothing in the next line.
    const ClockTime start = request.keepStart ? a.startTimeValue : request.start;
    if (IsDropOnOwnSlot(a, request.date, start)) return DropOutcome::kNothing;

    // Taken before the buffer is overwritten: the sharing calls below need both the old and the
    // new times.
    const CalendarDate oldDate = a.startDateValue;
    const ClockTime oldStart = a.startTimeValue;
    const bool sameDay = CompareDates(oldDate, request.date) == 0;
    const DroppedTimes times = ComputeDroppedTimes(a, request.date, start);
    a.startDateValue = times.date;
    a.startTimeValue = times.start;
    a.endDateValue = times.date;
    a.endTimeValue = times.end;
    a.alarmDateValue = times.alarmDate;
    a.alarmTimeValue = times.alarmTime;

    // The copy mode is on just for this call and is cleared before the result is tested, so a
    // cancel does not leave it set.
    Calendar().appointmentCopyMode = request.copy ? 1 : 0;
    // The call wants a signed 16-bit number and the field is unsigned. The casts keep the bits:
    // 40000 goes in as -25536 and, if unchanged, comes back as 40000.
    int16_t group = static_cast<int16_t>(a.shareGroup);
    const int cancelled = PrepareMovedSharedAppointment(oldDate, oldStart, times.date, times.start, times.end,
                                                        Calendar().userId, &group);
    Calendar().appointmentCopyMode = 0;
    if (cancelled) return DropOutcome::kRefused;
    a.shareGroup = static_cast<uint16_t>(group);
    // A copy leaves the series without asking, so the question below comes up for moves alone, and
    // then just when the day changes. A new time on the same day keeps the series.
    if (request.copy) DropSeries(&a);
    if (a.recurrenceId != 0 && !sameDay) {
        // The second button is the default, and any answer but 1 refuses the drop before anything
        // is written here.
        if (AskYesNo(kLeaveSeriesQuestion, MB_DEFBUTTON2) != 1) return DropOutcome::kRefused;
        DropSeries(&a);
    }

    std::int32_t written = 0;
    if (request.copy) {
        if (a.shareGroup != 0) {
            // The copy and its copies for the other users form a group of their
            // own: the dragged appointment's copies keep theirs.
            a.shareGroup = static_cast<uint16_t>(DrawUnusedAppointmentNumber(AppointmentNumber::kShareGroup));
            a.response = 0;
            CopyAppointmentToUsers(HWND(), HWND());
            ClearAppointmentUserList();
        }
        // Set after the other users' copies are made, which start from response 0. The record
        // inserted here belongs to the shown calendar and carries response 1.
        CopyTextField(a.owner, kOwnerFieldSize, Calendar().userId);
        a.response = 1;
        a.completed = 0;
        if (InsertAppointment(&a, &written) != 0) return DropOutcome::kRefused;
        EntryDisplayNames names;
        if (LinksEntry(a)) GetEntryDisplayNamesKeepingPlace(a.entry, &names);
        AddHistoryNote(kHistoryAppointmentSaved, a.text, a.entry.IDentification, a.entry.Contact_Number,
                       names.name.c_str(), a.startDateValue, a.startTimeValue, 0, nullptr);
    } else {
        if (UpdateAppointment(&a) != 0) return DropOutcome::kRefused;
        written = request.position;
        UpdateHotlistAppointment(kHotlistRowRebuild, written);
        if (a.shareGroup != 0) {
            // The buffer already holds the new times, so the old date and start are passed along.
            // This runs only after the appointment's own update has succeeded.
            UpdateAppointmentCopies(HWND(), oldDate, oldStart, Calendar().userId, 0);
            ClearAppointmentUserList();
        }
    }
    if (newPosition) *newPosition = written;
    return DropOutcome::kWritten;
}

// The sides are tested first, so a corner counts as left or right. The borders themselves are
// outside: in an area of 200 by 100, (0, 0) is kLeft, (100, 0) is kAbove, and (1, 1) and (199, 99)
// are inside.
DragZone ClassifyDragPoint(const RECT& area, POINT point)
{
    if (point.x <= area.left) return DragZone::kLeft;
    if (point.x >= area.right) return DragZone::kRight;
    if (point.y <= area.top) return DragZone::kAbove;
    if (point.y >= area.bottom) return DragZone::kBelow;
    return DragZone::kInside;
}

// ---- The list drag ----------------------------------------------------------------------

namespace {

// The drag in progress: it follows the application's mouse and key events until
// the left button comes up, and steps or scrolls on its timer while the pointer
// stays outside the list.
class ListDrag : public QObject {
 public:
    ListDrag(HWND list, ListDragHooks hooks) : list_(list), hooks_(std::move(hooks))
    {
        timer_.setSingleShot(false);
        // The timer is a member, so it cannot fire into a drag that has been destroyed.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    // The filter sits on the application, so the drag also sees events delivered to other windows
    // of the program.
    void Start(bool ctrl)
    {
        copy_ = ctrl;
        SetCursor(DragCursor(copy_ ? "COPYAPPT" : "MOVE"));
        if (qApp) qApp->installEventFilter(this);
    }

    // Takes screen coordinates. Ctrl is taken over only inside the list; outside, the cursor shows
    // a direction instead of copy or move.
    void Move(POINT screen, bool ctrl)
    {
        POINT client = screen;
        ScreenToClient(list_, &client);
        RECT area{};
        GetClientRect(list_, &area);
        const DragZone zone = ClassifyDragPoint(area, client);
        if (zone == DragZone::kInside) {
            timer_.stop();
            zone_ = zone;
            copy_ = ctrl;
            SetCursor(DragCursor(copy_ ? "COPYAPPT" : "MOVE"));
            return;
        }
        // Without this, every small mouse movement outside the list would step or scroll once
        // more, on top of the timer.
        if (zone == zone_ && timer_.isActive()) return;
        zone_ = zone;
        // The first step comes at once and the timer does the repeats. zone_ must be set before,
        // because Tick acts on it; start() also replaces the interval when the pointer goes from
        // one zone to another.
        Tick();
        timer_.start(zone == DragZone::kLeft || zone == DragZone::kRight ? kStepPauseMs : kScrollPauseMs);
    }

    void Tick()
    {
        switch (zone_) {
        case DragZone::kLeft:
        case DragZone::kRight:
            SetCursor(DragCursor(zone_ == DragZone::kLeft ? "LEFT" : "RIGHT"));
            // The hook's argument is 1 for back and 0 for forward.
            if (hooks_.step) hooks_.step(zone_ == DragZone::kLeft ? 1 : 0);
            UpdateWindow(list_);
            break;
        case DragZone::kAbove:
        case DragZone::kBelow:
            SetCursor(DragCursor(zone_ == DragZone::kAbove ? "UP" : "DOWN"));
            SendMessage(list_, WM_VSCROLL, zone_ == DragZone::kAbove ? SB_LINEUP : SB_LINEDOWN, 0);
            break;
        case DragZone::kInside: timer_.stop(); break;
        }
    }

    // The list's own button-up ends its drag first; the drop runs after it, so
    // that its questions do not come up while the list still holds the mouse.
    void Release(POINT screen, bool ctrl)
    {
        timer_.stop();
        // Removed before the drop, so that the same button-up delivered to a further object, or
        // events during the drop's questions, do not reach this drag again.
        if (qApp) qApp->removeEventFilter(this);
        SetCursor(nullptr);
        POINT client = screen;
        ScreenToClient(list_, &client);
        RECT area{};
        GetClientRect(list_, &area);
        const bool drop = ClassifyDragPoint(area, client) == DragZone::kInside;

        const bool copy = ctrl;
        // The lambda holds its own copy of the hooks and nothing of this object, which may be gone
        // when a deferred drop runs.
        ListDragHooks hooks = hooks_;
        auto finish = [hooks, drop, client, copy] {
            // A release inside the list without a drop hook also ends in abandon.
            if (drop && hooks.drop) hooks.drop(client, copy);
            else if (hooks.abandon) hooks.abandon();
            Calendar().appointmentCopyMode = 0;
        };
        released_ = true;
        if (deferDrop_) QTimer::singleShot(0, finish);
        else finish();
    }

    bool released() const { return released_; }
    void SetDeferDrop(bool defer) { deferDrop_ = defer; }

 protected:
    // Mouse events are passed on, so the list still handles its own button-up; key events are
    // swallowed until the drag ends.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            Move(GetCursorPos(), (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0);
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                Release(GetCursorPos(), (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0);
                Finished();
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Ctrl switches between copy and move; keys do nothing else meanwhile.
            const bool ctrl = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
            if (zone_ == DragZone::kInside && ctrl != copy_) {
                copy_ = ctrl;
                SetCursor(DragCursor(copy_ ? "COPYAPPT" : "MOVE"));
            }
            return true;
        }
        default: return false;
        }
    }

 private:
    void Finished();

    HWND list_;
    ListDragHooks hooks_;
    QTimer timer_;
    DragZone zone_ = DragZone::kInside;
    bool copy_ = false;
    bool released_ = false;
    // True for real mouse events; FeedListDragRelease turns it off so that the drop is finished
    // when it returns.
    bool deferDrop_ = true;
    // Held for as long as the drag object exists.
    AlarmCheckHold hold_;
};

// The single slot for a drag; empty means that none is running.
std::unique_ptr<ListDrag>& CurrentDrag()
{
    static std::unique_ptr<ListDrag> drag;
    return drag;
}

// Empties the slot at once, so a new drag can begin, but leaves the object alive: a plain reset
// would destroy it while its eventFilter is still running.
void ListDrag::Finished()
{
    // Deleted after the event that ended it has been handled.
    ListDrag* self = CurrentDrag().release();
    if (self) self->deleteLater();
}

}  // namespace

void BeginListDrag(HWND list, ListDragHooks hooks)
{
    // A second drag is ignored while one is running, and its hooks are never called.
    if (CurrentDrag()) return;
    CurrentDrag() = std::make_unique<ListDrag>(list, std::move(hooks));
    const bool ctrl = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    Calendar().appointmentCopyMode = ctrl ? 1 : 0;
    CurrentDrag()->Start(ctrl);
}

bool IsListDragging() { return CurrentDrag() != nullptr; }

void FeedListDragMove(POINT screen, bool ctrl)
{
    if (CurrentDrag()) CurrentDrag()->Move(screen, ctrl);
}

// Takes the drag out of the slot first, so IsListDragging() is already false while the hooks run.
// The object is destroyed on return, after the drop.
void FeedListDragRelease(POINT screen, bool ctrl)
{
    std::unique_ptr<ListDrag> drag = std::move(CurrentDrag());
    if (!drag) return;
    drag->SetDeferDrop(false);
    drag->Release(screen, ctrl);
}

void FeedListDragTick()
{
    if (CurrentDrag()) CurrentDrag()->Tick();
}

// ---- The daily view's drag ------------------------------------------------------------

namespace {

}  // namespace

// Null when the point lies past the last row. A row that is found also becomes the list's current
// node.
ItemNode* ListRowAtPoint(HWND list, POINT client)
{
    ListWindowData* data = GetListWindowData(list);
    // Negative y must be refused here: -5 / 20 is 0 in integer division and would hit the top row.
    // The height test prevents a division by zero.
    if (!data || data->rowHeight <= 0 || client.y < 0 || client.x < 0) return nullptr;
    // The list's first node from any node the window knows (its end pointers
    // are only hints), then one node a row from the top row's position.
    ItemNode* node = nullptr;
    for (ItemNode* known : {data->topNode, data->current, data->list.head, data->list.tail})
        if (known) {
            node = known;
            break;
        }
    while (node && node->previous) node = node->previous;
    // With top 3, a row height of 20 and y 45, the row is 3 + 2 = 5, five steps on from the first
    // node.
    for (int row = data->top + client.y / data->rowHeight; node && row > 0; --row) node = node->next;
    if (node) data->current = node;
    return node;
}

// Takes the drag item, or the current row when there is none. Rows without a record position do
// not start a drag, nor do shared appointments while sharing is off.
void DragDayAppointment(HWND list, int, ItemNode** current)
{
    ItemNode* dragged = GetDragItem();
    const DayRow* row = DayRowOf(dragged ? dragged : current ? *current : nullptr);
    if (!row || !row->position) return;
    AppointmentRecord record{};
    if (ReadAppointmentAt(row->position, kNoLock, &record) != 0) return;
    if (record.shareGroup != 0 && !ShareAppointmentsEnabled()) return;
    // The hooks keep the position and not the row, since stepping to another day during the drag
    // reloads the view.
    const std::int32_t position = row->position;
    const CalendarDate startDay = Calendar().currentDate;
    // Returns to the day on which the drag began; on that day itself it does nothing, which spares
    // a reload.
    auto backToStart = [startDay] {
        if (CompareDates(Calendar().currentDate, startDay) == 0) return;
        Calendar().currentDate = startDay;
        ReloadDayView();
    };
    ListDragHooks hooks;
    hooks.step = [](int back) { StepDayView(back); };
    hooks.abandon = backToStart;
    hooks.drop = [list, position, backToStart](POINT client, bool copy) {
        const DayRow* target = DayRowOf(ListRowAtPoint(list, client));

        if (!target) {
            backToStart();
            return;
        }
        AppointmentDropRequest request;
        request.position = position;
        // The date comes from the row under the pointer, so after two steps forward the
        // appointment lands on the day then shown.
        request.date = CalendarDate{target->year, target->month, target->day};
        request.start = ClockTime{target->hour, target->minute, 0};
        request.copy = copy;
        request.owner = list;
        const DropOutcome outcome = DropAppointment(request);
        // After a successful drop the view stays on the target day; kNothing and kRefused both
        // lead back to the first day.
        if (outcome == DropOutcome::kWritten) ReloadDayView();
        else backToStart();
    };
    BeginListDrag(list, std::move(hooks));
}
