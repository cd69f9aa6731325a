/*
 * Runs two month grids inside one frame, all three windows being of one class whose procedure
 * tells them apart by control id. A single static state holds the windows, the shown months with a
 * selected day each, and the hit-test tables. Mouse, key and drop messages reach a grid, change
 * the months, copy the focused grid's date to the calendar's current date and then repaint both
 * grids, in that order, because painting takes the selection from the current date. Painting in
 * turn is handed the tables that later clicks look appointments up in.
 */
#include "calendar/two_month_view.h"

#include "addressbook/windows/list_popup_menu.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/month_drag.h"
#include "calendar/month_view.h"
#include "core/text_store.h"
#include "core/fields/list_appearance.h"
#include "framework/data_window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr const char* kTwoMonthClass = "MonthCalClass";
// The ids pick the window procedure in TwoMonthProc and the array index in GridIndex: 3 is index
// 0, 2 is index 1.
constexpr int kFirstGridId = 3;
constexpr int kSecondGridId = 2;
constexpr int kEveryListSetting = 0xFFFF;
constexpr UINT kSelectDay = 1049;
constexpr int kScheduleCommand = 10069;

struct TwoMonthViewData {
    HWND frame;
    HWND grids[2];
    TwoMonthState months;
    // Size of the first grid; it serves both, as the frame gives them the same width and height.
    int gridWidth = 0, gridHeight = 0;
    // Set by a double click that hits no appointment; the button release after it opens the daily
    // view.
    bool doubleClickPending = false;
    // PaintGrid passes these tables to the painter, and SlotAt reads them back to turn a point
    // into an appointment's position.
    MonthDaySlots daySlots[2]{};
    MonthLineMetrics metrics[2];
};

// One state for the whole process, so the code serves one view at a time; the frame's WM_DESTROY
// puts it back to its defaults.
TwoMonthViewData& State()
{
    static TwoMonthViewData state;
    return state;
}

int GridIndex(HWND grid) { return GetDlgCtrlID(grid) == kSecondGridId ? 1 : 0; }

void GridMonth(int which, int* year, int* month)
{
    const TwoMonthState& m = State().months;
    *year = which ? m.year2 : m.year1;
    *month = which ? m.month2 : m.month1;
}

// UpdateWindow paints at once instead of waiting for the queue, so code after this call works with
// the tables of the new picture.
void RepaintBoth()
{
    for (HWND grid : State().grids)
        if (grid) {
            InvalidateRect(grid, nullptr, false);
            UpdateWindow(grid);
        }
}

// Must run after a change to the months and before RepaintBoth, since PaintGrid marks the day from
// the current date.
void FollowFocusedGrid() { Calendar().currentDate = State().months.FocusedDate(); }

// 0 when the point lies on no day of the grid's month.
int DayAt(int which, POINT client)
{
    int year = 0, month = 0;
    GridMonth(which, &year, &month);
    return MonthDayAtPoint(year, month, FirstDayOfWeek(), MonthGridFor(State().gridWidth, State().gridHeight),
                           client.x, client.y);
}

// -1 off the days and off the appointment lines; callers take only values above 0 for an
// appointment.
std::int32_t SlotAt(int which, POINT client)
{
    const int day = DayAt(which, client);
    if (!day) return -1;
    const MonthLineMetrics& m = State().metrics[which];
    const int line = MonthLineAtPoint(MonthGridFor(State().gridWidth, State().gridHeight), client.y,
                                      m.dayLineHeight, m.lineHeight, m.linesPerCell);
    return line ? State().daySlots[which].At(day, line) : -1;
}

void SelectDayAt(int which, POINT client)
{
    TwoMonthViewData& s = State();
    // SetFocus sends WM_SETFOCUS before it returns, so the grid has already become the focused one
    // and repainted with its old day; the lines below set the new day and repaint again.
    if (s.grids[which] && GetFocus() != s.grids[which]) SetFocus(s.grids[which]);
    s.months.focused = which;
    // A point on no day keeps the grid's earlier selection.
    if (const int day = DayAt(which, client)) (which ? s.months.day2 : s.months.day1) = day;
    FollowFocusedGrid();
    RepaintBoth();
}

void Shift(int back)
{
    ShiftTwoMonths(&State().months, back != 0);
    FollowFocusedGrid();
    RepaintBoth();
}

// The callbacks read State() when called, so they follow scrolling during the drag; only atStart
// is a copy.
MonthDragView DragView()
{
    MonthDragView view;
    view.frame = State().frame;
    view.grids[0] = State().grids[0];
    view.grids[1] = State().grids[1];
    view.dateAt = [](POINT screen, CalendarDate* date) {
        for (int which = 0; which < 2; ++which) {
            HWND grid = State().grids[which];
            if (!grid) continue;
            POINT client = screen;
            ScreenToClient(grid, &client);
            RECT area{};
            GetClientRect(grid, &area);
            if (client.x < 0 || client.y < 0 || client.x >= area.right || client.y >= area.bottom) continue;
            const int day = DayAt(which, client);
            if (!day) return false;
            int year = 0, month = 0;
            GridMonth(which, &year, &month);
            *date = CalendarDate{year, month, day};
            return true;
        }
        return false;
    };
    view.scroll = [](int back) { Shift(back); };
    // Scrolling during a drag shifts the months, so they are kept as they were at the start for
    // goBack to restore.
    const TwoMonthState atStart = State().months;
    view.goBack = [atStart](const CalendarDate& source) {
        State().months = atStart;
        Calendar().currentDate = source;
        RepaintBoth();
    };
    view.dropped = [](const CalendarDate& target) {
        TwoMonthState& m = State().months;
        // With March and April 2025 shown, a drop on 4 April gives 1 and makes 4 the second grid's
        // day.
        const int which = target.year == m.year2 && target.month == m.month2 ? 1 : 0;
        m.focused = which;
        (which ? m.day2 : m.day1) = target.day;
        FollowFocusedGrid();
        RepaintBoth();
    };
    return view;
}

void StartDragAt(int which, POINT client)
{
    const std::int32_t position = SlotAt(which, client);
    if (position <= 0) return;
    const MonthGridGeometry grid = MonthGridFor(State().gridWidth, State().gridHeight);
    const MonthLineMetrics& m = State().metrics[which];
    const int line = MonthLineAtPoint(grid, client.y, m.dayLineHeight, m.lineHeight, m.linesPerCell);
    const int row = client.y / grid.cellHeight, column = client.x / grid.cellWidth;
    const int top = (line - 1) * m.lineHeight + row * grid.cellHeight + m.dayLineHeight + 2;
    // The rectangle lives in the frame's coordinates: the second grid lies further right.
    RECT gridRect{};
    GetWindowRect(State().grids[which], &gridRect);
    POINT origin{gridRect.left, gridRect.top};
    ScreenToClient(State().frame, &origin);
    const RECT focus{origin.x + column * grid.cellWidth, origin.y + top, origin.x + (column + 1) * grid.cellWidth - 1,
                     origin.y + top + m.lineHeight};
    POINT screen = client;
    ClientToScreen(State().grids[which], &screen);
    BeginMonthDrag(State().grids[which], position, focus, screen, DragView());
}

void HandleKey(int which, WPARAM key)
{
    TwoMonthViewData& s = State();
    if (key == VK_CONTROL) {
        MonthDragCtrlChanged();
        return;
    }
    HWND view = GetParent(s.frame);
    switch (key) {
    // Posted, not sent, so the key's handling here is over before the view runs the command.
    case VK_RETURN: PostMessage(view, WM_COMMAND, kCalendarDailyView, 0); return;
    case VK_INSERT: PostMessage(view, WM_COMMAND, 10024, 0); return;
    case VK_DELETE: PostMessage(view, WM_COMMAND, 10026, 0); return;
    default: break;
    }
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (ctrl && (key == VK_LEFT || key == VK_RIGHT)) {
        StepTwoMonths(key == VK_LEFT ? 1 : 0);
        return;
    }
    MonthKey monthKey;
    if (!MonthKeyOf(key, ctrl, &monthKey)) return;
    // The key moves from the grid that received it; ApplyTwoMonthKey may cross to the other, and
    // then the keyboard focus has to follow.
    s.months.focused = which;
    ApplyTwoMonthKey(&s.months, monthKey);
    if (s.months.focused != which && s.grids[s.months.focused]) SetFocus(s.grids[s.months.focused]);
    FollowFocusedGrid();
    RepaintBoth();
}

void PaintGrid(HWND grid)
{
    const int which = GridIndex(grid);
    MonthPaint how;
    GridMonth(which, &how.year, &how.month);
    const CalendarDate& d = Calendar().currentDate;
    // Only the grid whose month holds the current date marks a day; the other gets 0.
    how.selectedDay = d.year == how.year && d.month == how.month ? d.day : 0;
    how.twoMonthGrid = true;
    how.userId = Calendar().userId;
    how.daySlots = &State().daySlots[which];
    PaintMonthGridWindow(grid, how, &State().metrics[which]);
}

LRESULT GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)
{
    TwoMonthViewData& s = State();
    const int which = GridIndex(grid);
    const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        if (which == 0) {
            s.gridWidth = LOWORD(lParam);
            s.gridHeight = HIWORD(lParam);
        }
        return 0;
    case WM_PAINT: PaintGrid(grid); return 0;
    case WM_ERASEBKGND: return 1;
    // Keeps Tab, Enter and the arrows coming here rather than to dialog navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
        s.months.focused = which;
        FollowFocusedGrid();
        RepaintBoth();
        return 0;
    case WM_LBUTTONDOWN:
        // The selection comes first: it repaints both grids, so the drag starts from current
        // tables and line heights.
        SelectDayAt(which, client);
        StartDragAt(which, client);
        return 0;
    case WM_LBUTTONDBLCLK: {
        const std::int32_t position = SlotAt(which, client);
        if (position > 0) {
            OpenMonthAppointment(GetParent(s.frame), position);
            RepaintBoth();
        } else {
            s.doubleClickPending = true;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // The point is looked up again at the release: letting go off the days opens nothing.
        if (s.doubleClickPending && DayAt(which, client))
            PostMessage(GetParent(s.frame), WM_COMMAND, kCalendarDailyView, 0);
        s.doubleClickPending = false;
        POINT screen = client;
        ClientToScreen(grid, &screen);
        EndMonthDrag(screen, (wParam & MK_CONTROL) != 0);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (IsMonthDragging()) return 0;
        SendMessage(GetParent(s.frame), WM_ACTIVATE_DATA_WINDOW, 0, 0);
        SelectDayAt(which, client);
        ShowListPopupMenu(grid, nullptr, client);
        return 0;
    case WM_MOUSEMOVE: {
        if (!IsMonthDragging()) {
            SetCursor(nullptr);
            return 0;
        }
        POINT screen = client;
        ClientToScreen(grid, &screen);
        MonthDragMouseMove(screen);
        return 0;
    }
    case WM_TIMER:
        if (wParam == 2) MonthDragScrollTick();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            // Tab takes the other grid's date and focus.
            s.months.focused = which ? 0 : 1;
            FollowFocusedGrid();
            if (s.grids[s.months.focused]) SetFocus(s.grids[s.months.focused]);
            RepaintBoth();
            return 0;
        }
        HandleKey(which, wParam);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_CONTROL) MonthDragCtrlChanged();
        return 0;
    case kSelectDay: SelectDayAt(which, client); return 0;
    case WM_DRAG_QUERY_DROP: {
        RECT area{};
        GetClientRect(grid, &area);
        // Entries dragged from the e-mail window are not scheduled here.
        if (GetActiveViewKind() == kKindEmail) return 0;
        return client.x >= 0 && client.y >= 0 && client.x < area.right && client.y < area.bottom ? 1 : 0;
    }
    case WM_DRAG_DROP:
        SendMessage(GetParent(s.frame), WM_ACTIVATE_DATA_WINDOW, 0, 0);
        // The day must be set before the posted command runs, because the frame runs it for the
        // focused grid's date.
        SelectDayAt(which, client);
        PostMessage(s.frame, WM_COMMAND, kScheduleCommand, 0);
        return 0;
    case WM_DRAG_QUERY_CURSOR:
        return reinterpret_cast<LRESULT>(LoadCursorResource(GetResourceModule(), ResourceId::Named("HAND")));
    case WM_DESTROY:
        AbandonMonthDrag();
        // When the whole view closes, the frame's WM_DESTROY comes before its children's, so the
        // state is already cleared and nothing matches here.
        if (s.grids[which] == grid) s.grids[which] = HWND();
        return 0;
    default: return DefWindowProc(grid, message, wParam, lParam);
    }
}

LRESULT FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    TwoMonthViewData& s = State();
    switch (message) {
    case WM_CREATE:
        // The state is filled before the grids are created, since CreateWindowEx sends them
        // messages that GridProc answers from it.
        s.frame = frame;
        s.months = TwoMonthsFrom(Calendar().currentDate);
        s.doubleClickPending = false;
        for (MonthDaySlots& table : s.daySlots) table.Clear();
        s.grids[1] = CreateWindowEx(0, kTwoMonthClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, kSecondGridId);
        s.grids[0] = CreateWindowEx(0, kTwoMonthClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, kFirstGridId);
        // -1 makes the frame's creation fail, so the view never stands with one grid.
        return s.grids[0] && s.grids[1] ? 0 : -1;
    case WM_SIZE: {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        const TwoMonthLayout layout = TwoMonthLayoutFor(width);
        if (s.grids[0]) MoveWindow(s.grids[0], 0, 0, layout.gridWidth, height, true);
        if (s.grids[1]) MoveWindow(s.grids[1], layout.secondLeft, 0, layout.gridWidth, height, true);
        return 0;
    }
    case WM_SETFOCUS:
        // The frame hands the focus on, so keys reach the grid with the selection.
        if (HWND grid = s.grids[s.months.focused]) SetFocus(grid);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(frame, &paint);
        // The gap between the grids.
        RECT client{};
        GetClientRect(frame, &client);
        if (dc) FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        EndPaint(frame, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        RunMonthViewCommand(GetParent(frame), LOWORD(wParam), s.months.FocusedDate(), true);
        RepaintBoth();
        return 0;
    case WM_CALENDAR_APPOINTMENT_CHANGED:
    case WM_CALENDAR_FOLDER_CLOSED:
    case WM_CALENDAR_RELOAD:
    case WM_CALENDAR_RELOAD_DAY:
        // Only marked for painting, so several notices in a row can end in one paint.
        for (HWND grid : s.grids)
            if (grid) InvalidateRect(grid, nullptr, false);
        return 0;
    case WM_CALENDAR_SCHEDULE_AT:
        PostMessage(frame, WM_COMMAND, kScheduleCommand, 0);
        return 0;
    case WM_DESTROY:
        // A frame that no longer owns the state must not wipe its successor's.
        if (s.frame != frame) return 0;
        ClearCalendarAppearanceMarks();
        s = TwoMonthViewData{};
        return 0;
    default: return DefWindowProc(frame, message, wParam, lParam);
    }
}

LRESULT TwoMonthProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int id = GetDlgCtrlID(window);
    return id == kFirstGridId || id == kSecondGridId ? GridProc(window, message, wParam, lParam)
                                                     : FrameProc(window, message, wParam, lParam);
}

}  // namespace

HWND CreateTwoMonthView(HWND parent)
{
    return CreateMonthViewWindow(parent, kTwoMonthClass, &TwoMonthProc, kCalendarTwoMonthView);
}

void StepTwoMonths(int back)
{
    Shift(back);
    if (HWND grid = State().grids[State().months.focused]) SetFocus(grid);
}

TwoMonthState TwoMonthViewState() { return State().months; }
// An index other than 0 or 1 gives null and never reaches the array.
HWND TwoMonthGrid(int which) { return which == 0 || which == 1 ? State().grids[which] : HWND(); }
