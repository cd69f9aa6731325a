/*
 * Shows one week as a grid of time slots, greys the busy ones and lets the user pick a day and a
 * span of time for a caller's ChooserRequest. ChooseDateTime fills a ChooserState on its stack,
 * points active at it and runs the screen modally; the window procedures find their state through
 * active alone. Keys and mouse change the selection (column, anchor row, signed extent), while a
 * change of week or users goes through Recompute, which builds the marks anew from appointments,
 * timed tasks and non-work days. OK turns the selection into date and times in the request with
 * StoreChooserSelection. Reading the marks moves the shared record buffers, so ComputeBusyMarks
 * puts them back before it returns.
 */
#include "calendar/date_time_chooser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "calendar/appointment_file.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/folder_users.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/task_buffer.h"

namespace {

constexpr std::uint16_t kChooserHelp = 51367;
constexpr int kCloseText = 900;
constexpr int kLookOnlyCaption = 5960;
constexpr int kWeekdayNameText = 32826;  // Sunday first
constexpr int kDays = 7;
constexpr std::uintptr_t kDragTimer = 1;
constexpr UINT kDragStepMilliseconds = 60;
constexpr COLORREF kBusyGrey = 0x00A0A0A0;
constexpr COLORREF kLineGrey = 0x00C0C0C0;
// A COLORREF keeps red in its lowest byte, so 0x000000FF is red and not blue.
constexpr COLORREF kRed = 0x000000FF;
constexpr COLORREF kBlack = 0x00000000;

// Ids are compared by the program's collation and not byte by byte, so two spellings that collate
// as equal are one user.
bool SameUser(const char* a, const char* b) { return CollateCompare(a, b) == 0; }

// A time of 0:00 counts as no time given. StoreChooserSelection therefore stores a start at
// midnight as 0:01.
bool HasTime(const ClockTime& time) { return time.hour != 0 || time.minute != 0; }

// Rounds down to the slot that holds the time: 9:45 with 30-minute slots is 585 / 30 = slot 19,
// which begins at 9:30.
int SlotOf(const ClockTime& time, int slotMinutes) { return (time.hour * 60 + time.minute) / slotMinutes; }

// The weekday column of a date: Monday 0 .. Sunday 6.
int ColumnOf(const CalendarDate& date) { return (DayOfWeek(date.year, date.month, date.day) + 6) % 7; }

// Builds the start key for the task walk: the owner in a field of fixed size, then the packed
// date. strncpy fills a short id up with zeros, so the date sits at the same offset whatever the
// id's length.
void PutOwnerAndDate(char* key, const char* userId, const CalendarDate& date) {
    std::strncpy(key, userId, kOwnerFieldSize);
    const StoredDate stored = PackStoredDate(date);
    std::memcpy(key + kOwnerFieldSize, &stored, sizeof stored);
}

// ---- The screen's state -------------------------------------------------------------

struct ChooserState {
    // Belongs to the caller and must outlive the modal run; OK writes the choice into it.
    ChooserRequest* request = nullptr;
    PVSCREEN screen = 0;
    HWND dialog;
    HWND grid;
    HWND header;
    int slotMinutes = 30;
    // The last valid slot of the day, counted from 0: 47 for 30-minute slots, 23 for 60-minute
    // ones.
    int lastSlot = 47;
    // Set when the caller wants no end time; dragging and Shift then leave the selection at a
    // single slot.
    bool oneSlot = false;
    // Opened without a user or a date: the screen may offer its own users list, and the week
    // buttons work even when nothing can be chosen.
    bool onItsOwn = false;
    // When false the screen is for looking only: OK is disabled and the keys scroll instead of
    // selecting.
    bool interactive = true;
    // Always a Monday: it comes from ChooserWeekStart and moves by whole weeks only.
    CalendarDate weekStart{};
    // The row is the anchor and row + extent the other end, so the extent may be negative: row 20
    // with extent -2 covers slots 18 to 20. A negative row means that no slot is selected.
    ChooserSelection selection;
    int firstRow = 0;
    int rowHeight = 16;
    // Rows that count as fully in view; PaintGrid draws one more below them where the day has one.
    int visibleRows = 1;
    bool dragging = false;
    int dragStep = 0;  // VK_UP or VK_DOWN while the mouse drags beyond the grid
    // Set by the grid's first paint, which measures the grid and brings the anchor into view once.
    bool scrolledOnce = false;
    // One entry per slot and day, found at slot * 7 + column: slot 18 on Wednesday (column 2) is
    // entry 128.
    ChooserMarks marks;
    HFONT font = nullptr;
};

// The state of the chooser now running, null when there is none. Window procedures carry no
// pointer of their own, so it has to be set before the screen is loaded and put back after the
// run.
ChooserState* active = nullptr;

// The highest first row that still fills the grid: 48 slots with 20 visible rows give 28. It is 0
// when the whole day fits.
int LastScrollRow(const ChooserState& s) { return std::max(0, s.lastSlot + 1 - s.visibleRows); }

CalendarDate DayOfColumn(const ChooserState& s, int column) {
    CalendarDate day = s.weekStart;
    AddDaysToCalendarDate(&day, column);
    return day;
}

// The users whose busy times are marked besides the request's own: the caller's
// selection, or the selection of the chooser's own list.
std::vector<std::string> MarkedUsers(const ChooserState& s) {
    // A chooser opened for a request has no list in use, so the caller's users are taken as they
    // are.
    if (!s.onItsOwn) return s.request->users;
    std::vector<std::string> users;
    HWND list = GetDlgItem(s.dialog, kChooserUsersList);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    // LB_GETSEL answers a positive value for a selected item and a negative one on failure, so the
    // test is for more than 0 and not for non-zero.
    for (int item = 0; item < count; ++item)
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0) {
            char id[64] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(id));
            users.emplace_back(id);
        }
    return users;
}

// With no column selected the text shows the Monday of the week.
void ShowSelectedDay(ChooserState& s) {
    const int column = std::max(0, s.selection.column);
    char text[kDateTextSize] = {};
    FormatLongDate(DayOfColumn(s, column), text);
    SetDlgItemText(s.dialog, kChooserDayText, text);
}

// Has to run after each change of the week or of the users, since the painting only reads the
// stored marks. The header is redrawn too, because its day numbers follow the week.
void Recompute(ChooserState& s) {
    s.marks = ComputeBusyMarks(*s.request, MarkedUsers(s), s.weekStart, s.slotMinutes);
    InvalidateRect(s.header, nullptr, true);
    InvalidateRect(s.grid, nullptr, true);
    ShowSelectedDay(s);
}

// ---- Painting -------------------------------------------------------------------------

int TimeColumnWidth(const RECT& client) { return (client.right - client.left) / 5; }
// The time column takes a fifth of the width and the seven days share the rest. The minimum of 1
// keeps HitSlot from dividing by zero in a very narrow grid.
int DayWidth(const RECT& client) { return std::max(1, (client.right - client.left - TimeColumnWidth(client)) / kDays); }

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1);
    LineTo(dc, x2, y2);
}

void PaintHeader(ChooserState& s, HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(window, &client);
    FillColour(dc, client, GetSysColor(COLOR_BTNFACE));
    HFONT keptFont = s.font ? SelectObject(dc, s.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // The columns are measured on the grid's client area and not on the header's own, so the day
    // names stand over their columns even if the two widths differ.
    RECT gridClient{};
    GetClientRect(s.grid, &gridClient);
    const int timeWidth = TimeColumnWidth(gridClient);
    const int dayWidth = DayWidth(gridClient);
    for (int column = 0; column < kDays; ++column) {
        const CalendarDate day = DayOfColumn(s, column);
        char text[64] = {};
        // The names are stored Sunday first but the columns begin on Monday: column 0 takes name
        // 1, and column 6 wraps round to name 0.
        std::snprintf(text, sizeof text, "%s %2.2d", Text(kWeekdayNameText + (column + 1) % 7).substr(0, 3).c_str(),
                      day.day);
        // Columns 5 and 6 are Saturday and Sunday.
        SetTextColor(dc, column >= 5 ? kRed : kBlack);
        RECT cell{timeWidth + column * dayWidth, client.top, timeWidth + (column + 1) * dayWidth, client.bottom};
        DrawText(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        HPEN grey = CreatePen(PS_SOLID, 1, 0x00808080);
        HPEN keptPen = SelectObject(dc, grey);
        Line(dc, cell.right - 1, client.top, cell.right - 1, client.bottom);
        // The old pen goes back in before the grey one is deleted, as a GDI object must not be
        // deleted while a device context holds it.
        SelectObject(dc, keptPen);
        DeleteObject(grey);
    }
    HBRUSH black = CreateSolidBrush(kBlack);
    FrameRect(dc, &client, black);
    DeleteObject(black);
    if (keptFont) SelectObject(dc, keptFont);
    EndPaint(window, &paint);
}

// The slot of a row on the screen, and its rectangle in a column.
RECT SlotRect(const ChooserState& s, const RECT& client, int column, int slot) {
    const int left = TimeColumnWidth(client) + column * DayWidth(client);
    const int top = (slot - s.firstRow) * s.rowHeight;
    return RECT{left, top, left + DayWidth(client), top + s.rowHeight};
}

// Paints the rows in view from the state alone, using the marks at the size Recompute gave them.
// Within a cell the order counts: highlight first, the narrower busy bar over it, the focus frame
// last, so that a slot both selected and busy shows both.
void PaintGrid(ChooserState& s, HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(window, &client);
    FillColour(dc, client, 0x00FFFFFF);
    HFONT keptFont = s.font ? SelectObject(dc, s.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const int timeWidth = TimeColumnWidth(client);
    const int dayWidth = DayWidth(client);
    FillColour(dc, RECT{0, 0, timeWidth, client.bottom}, GetSysColor(COLOR_BTNFACE));
    HPEN grey = CreatePen(PS_DOT, 1, kLineGrey);
    HPEN black = CreatePen(PS_SOLID, 1, kBlack);
    HPEN keptPen = SelectObject(dc, grey);
    // The row after the fully visible ones is drawn as well, since MeasureGrid holds one row back;
    // the minimum stops this at the end of the day.
    const int lastRow = std::min(s.lastSlot, s.firstRow + s.visibleRows);
    for (int slot = s.firstRow; slot <= lastRow; ++slot) {
        const int y = (slot - s.firstRow) * s.rowHeight;
        char time[kDateTextSize] = {};
        // The slot's start in hours and minutes: slot 19 of 30 minutes is minute 570, shown as 9
        // and 30.
        FormatTimeText(time, slot * s.slotMinutes / 60, slot * s.slotMinutes % 60, 0, 0);
        SetTextColor(dc, kBlack);
        RECT label{0, y, timeWidth - dayWidth / 3, y + s.rowHeight};
        DrawText(dc, time, -1, &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        Line(dc, timeWidth, y + s.rowHeight - 1, client.right, y + s.rowHeight - 1);
        for (int column = 0; column < kDays; ++column) {
            const RECT cell = SlotRect(s, client, column, slot);
            // The extent may point up or down from the anchor, so the two ends are put in order
            // before the slot is tested against them.
            const bool selected = column == s.selection.column && s.selection.row >= 0 &&
                                  slot >= std::min(s.selection.row, s.selection.row + s.selection.extent) &&
                                  slot <= std::max(s.selection.row, s.selection.row + s.selection.extent);
            if (selected)
                FillColour(dc, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom}, GetSysColor(COLOR_HIGHLIGHT));
            // The busy bar fills the middle half of the cell and leaves the highlight visible on
            // both sides.
            if (s.marks[static_cast<size_t>(slot) * kDays + column])
                FillColour(dc, RECT{cell.left + dayWidth / 4, cell.top, cell.right - dayWidth / 4, cell.bottom},
                           kBusyGrey);
            // The focus frame marks the anchor only, the end that the arrow keys move.
            if (selected && slot == s.selection.row) {
                RECT focus{cell.left + 1, cell.top, cell.right - 1, cell.bottom - 1};
                DrawFocusRect(dc, &focus);
            }
        }
    }
    // Begins at column 1, because the left edge of Monday is the black line drawn at the time
    // column below.
    for (int column = 1; column < kDays; ++column)
        Line(dc, timeWidth + column * dayWidth, 0, timeWidth + column * dayWidth, client.bottom);
    SelectObject(dc, black);
    Line(dc, 0, 0, 0, client.bottom);
    Line(dc, timeWidth, 0, timeWidth, client.bottom);
    Line(dc, 0, client.bottom - 1, client.right, client.bottom - 1);
    SelectObject(dc, keptPen);
    DeleteObject(grey);
    DeleteObject(black);
    if (keptFont) SelectObject(dc, keptFont);
    EndPaint(window, &paint);
}

// ---- Moving the selection and the grid ------------------------------------------------

void SetFirstRow(ChooserState& s, int row) {
    s.firstRow = std::clamp(row, 0, LastScrollRow(s));
    SetScrollPos(s.grid, SB_VERT, s.firstRow, true);
    InvalidateRect(s.grid, nullptr, true);
}

// Derives row height and visible rows from the font and the grid's size, so it needs the window
// handle and the font in place. A grid 340 pixels high with rows of 16 holds 21 rows, of which 20
// count as visible.
void MeasureGrid(ChooserState& s) {
    HDC dc = GetDC(s.grid);
    HFONT kept = s.font ? SelectObject(dc, s.font) : nullptr;
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    if (kept) SelectObject(dc, kept);
    ReleaseDC(s.grid, dc);
    s.rowHeight = std::max(8, static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading + 4));
    RECT client{};
    GetClientRect(s.grid, &client);
    s.visibleRows = std::max(1, (client.bottom - client.top) / s.rowHeight - 1);
    SetScrollRange(s.grid, SB_VERT, 0, LastScrollRow(s), false);
    // Sets the same row again, because a larger grid lowers the last row that may come first.
    SetFirstRow(s, s.firstRow);
}

// Keeps the anchor in view.
void ScrollToAnchor(ChooserState& s) {
    if (s.selection.row < 0) return;
    // Scrolls no further than needed: with first row 16 and 20 visible rows, an anchor at 36 makes
    // row 17 the first and puts the anchor at the bottom.
    if (s.selection.row < s.firstRow) SetFirstRow(s, s.selection.row);
    else if (s.selection.row >= s.firstRow + s.visibleRows) SetFirstRow(s, s.selection.row - s.visibleRows + 1);
}

// Moves the anchor to a row, clamped to the day. When extending, the anchor is the end that moves:
// from slot 18 with extent 0, one step down gives row 19 and extent -1, which covers 18 and 19.
// Without extending, or when only one slot may be chosen, the selection shrinks to the new row.
void MoveAnchor(ChooserState& s, int row, bool extend) {
    row = std::clamp(row, 0, s.lastSlot);
    if (s.selection.column < 0) s.selection.column = 0;
    if (extend && !s.oneSlot && s.selection.row >= 0) {
        // The other end stays where it was.
        const int otherEnd = s.selection.row + s.selection.extent;
        s.selection.row = row;
        s.selection.extent = otherEnd - row;
    } else {
        s.selection.row = row;
        s.selection.extent = 0;
    }
    ScrollToAnchor(s);
    InvalidateRect(s.grid, nullptr, true);
}

// Stops at Monday and Sunday and does not run on into the next week. A span shrinks to its anchor,
// and without an anchor the first row in view becomes it.
void MoveColumn(ChooserState& s, int column) {
    s.selection.column = std::clamp(column, 0, kDays - 1);
    s.selection.extent = 0;
    if (s.selection.row < 0) s.selection.row = s.firstRow;
    InvalidateRect(s.grid, nullptr, true);
    ShowSelectedDay(s);
}

// The selection keeps its column and rows, so the same weekday and times are selected in the new
// week.
void StepWeek(ChooserState& s, int days) {
    AddDaysToCalendarDate(&s.weekStart, days);
    Recompute(s);
}

// InitChooser disables the buttons under the same condition; the two have to change together.
bool WeekButtonsAct(const ChooserState& s) { return s.interactive || s.onItsOwn; }

// The grid's keys. The parameter extend comes from kChooserDragKey and acts like a held Shift;
// both count for Up and Down only, while the page keys, Home and End always leave a single slot.
void OnKey(ChooserState& s, int key, bool extend) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (!s.interactive) {
        // Look only: the keys scroll.
        if (key == VK_UP) SetFirstRow(s, s.firstRow - 1);
        if (key == VK_DOWN) SetFirstRow(s, s.firstRow + 1);
        if (key == VK_PRIOR) SetFirstRow(s, s.firstRow - s.visibleRows);
        if (key == VK_NEXT) SetFirstRow(s, s.firstRow + s.visibleRows);
        if (key == VK_HOME) SetFirstRow(s, 0);
        if (key == VK_END) SetFirstRow(s, s.lastSlot);
        return;
    }
    // Without an anchor the keys start from the first row in view.
    const int row = s.selection.row < 0 ? s.firstRow : s.selection.row;
    switch (key) {
    case VK_UP: MoveAnchor(s, row - 1, extend || shift); break;
    case VK_DOWN: MoveAnchor(s, row + 1, extend || shift); break;
    case VK_PRIOR: MoveAnchor(s, row - s.visibleRows, false); break;
    case VK_NEXT: MoveAnchor(s, row + s.visibleRows, false); break;
    case VK_HOME: MoveAnchor(s, 0, false); break;
    case VK_END: MoveAnchor(s, s.lastSlot, false); break;
    case VK_LEFT:
        if (ctrl) StepWeek(s, -kDays);
        else MoveColumn(s, s.selection.column - 1);
        break;
    case VK_RIGHT:
        if (ctrl) StepWeek(s, kDays);
        else MoveColumn(s, s.selection.column + 1);
        break;
    // Insert acts as a click on the Go To Date button, so both take the same path in
    // ChooserScreenProc.
    case VK_INSERT: SendMessage(s.dialog, WM_COMMAND, MAKEWPARAM(kChooserGoToDate, BN_CLICKED), 0); break;
    default: break;
    }
}

// The column and slot under a point of the grid; false outside the day area.
bool HitSlot(const ChooserState& s, int x, int y, int* column, int* slot) {
    RECT client{};
    GetClientRect(s.grid, &client);
    const int timeWidth = TimeColumnWidth(client);
    // While the mouse is captured a point may lie above the grid, hence the test for a negative y.
    if (x < timeWidth || y < 0) return false;
    *column = std::min(kDays - 1, (x - timeWidth) / DayWidth(client));
    *slot = std::min(s.lastSlot, s.firstRow + y / s.rowHeight);
    return true;
}

// Turns the grid's messages into changes of the active state. Without an active chooser everything
// goes to the default procedure, which covers messages that arrive after the run.
LRESULT ChooserGridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ChooserState* s = active;
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        // The start row may lie far below the opening row, for instance 14:00 with the grid
        // opening at 8:00, so the first paint brings the anchor into view before drawing.
        if (!s->scrolledOnce) {
            s->scrolledOnce = true;
            MeasureGrid(*s);
            ScrollToAnchor(*s);
        }
        PaintGrid(*s, window);
        return 0;
    case WM_SIZE:
        MeasureGrid(*s);
        return 0;
    // Without this answer the dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: OnKey(*s, static_cast<int>(wParam), false); return 0;
    case kChooserDragKey: OnKey(*s, static_cast<int>(wParam), true); return 0;
    case WM_LBUTTONDOWN: {
        if (!s->interactive) return 0;
        SetFocus(window);
        int column = 0, slot = 0;
        if (!HitSlot(*s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &column, &slot)) return 0;
        // The clicked slot becomes the anchor, and it stays fixed during the drag while the extent
        // follows the mouse. That is the reverse of Shift with the arrows, where the anchor moves.
        s->selection = ChooserSelection{column, slot, 0};
        s->dragging = true;
        // With the capture the grid still gets mouse moves and the button's release outside its
        // window, which the scrolling drag depends on.
        SetCapture(window);
        InvalidateRect(window, nullptr, true);
        ShowSelectedDay(*s);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s->dragging || !s->interactive || s->oneSlot) return 0;
        const int y = GET_Y_LPARAM(lParam);
        // Above or below the grid the selection runs on, a slot a step, until
        // the mouse comes back or the button goes up.
        s->dragStep = y < 0 ? VK_UP : y >= s->visibleRows * s->rowHeight ? VK_DOWN : 0;
        // The timer does the selecting out here, so the selection keeps growing while the mouse
        // rests outside the grid.
        if (s->dragStep != 0) {
            SetTimer(window, kDragTimer, kDragStepMilliseconds);
            return 0;
        }
        KillTimer(window, kDragTimer);
        // Dragging from slot 20 up to slot 17 gives the extent -3.
        const int slot = std::clamp(s->firstRow + y / s->rowHeight, 0, s->lastSlot);
        s->selection.extent = slot - s->selection.row;
        InvalidateRect(window, nullptr, true);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kDragTimer && s->dragging && s->dragStep != 0) {
            // The end under the mouse runs on; the slot where the drag began stays.
            const int fixed = s->selection.row;
            const int moving =
                std::clamp(fixed + s->selection.extent + (s->dragStep == VK_UP ? -1 : 1), 0, s->lastSlot);
            // A drag from slot 20 that reached 23 steps down to 24: the extent goes from 3 to 4,
            // and the grid scrolls if 24 is out of view.
            s->selection.extent = moving - fixed;
            if (moving < s->firstRow) SetFirstRow(*s, moving);
            else if (moving >= s->firstRow + s->visibleRows) SetFirstRow(*s, moving - s->visibleRows + 1);
            InvalidateRect(window, nullptr, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            KillTimer(window, kDragTimer);
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // Posted and not sent, so the screen closes only after this message has been handled.
        if (s->interactive) PostMessage(s->dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    case WM_MOUSEWHEEL:
        // One wheel notch is 120, thus three rows. The cast to short keeps the sign, and turning
        // away from the user scrolls up.
        SetFirstRow(*s, s->firstRow - static_cast<short>(HIWORD(wParam)) / 40);
        return 0;
    case WM_VSCROLL:
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetFirstRow(*s, s->firstRow - 1); break;
        case SB_LINEDOWN: SetFirstRow(*s, s->firstRow + 1); break;
        case SB_PAGEUP: SetFirstRow(*s, s->firstRow - s->visibleRows); break;
        case SB_PAGEDOWN: SetFirstRow(*s, s->firstRow + s->visibleRows); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetFirstRow(*s, static_cast<short>(HIWORD(wParam))); break;
        case SB_TOP: SetFirstRow(*s, 0); break;
        case SB_BOTTOM: SetFirstRow(*s, s->lastSlot); break;
        default: break;
        }
        return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT ChooserHeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && active) {
        PaintHeader(*active, window);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Registers whichever of the two classes is missing, so it may be called before each run. False
// means that the screen could not show its grid or header.
bool RegisterChooserClasses() {
    WNDCLASS existing;
    if (GetClassInfo(kChooserGridClass, &existing) && GetClassInfo(kChooserHeaderClass, &existing)) return true;
    for (auto [name, procedure] :
         {std::pair{kChooserGridClass, &ChooserGridProc}, std::pair{kChooserHeaderClass, &ChooserHeaderProc}}) {
        if (GetClassInfo(name, &existing)) continue;
        WNDCLASS c;
        // Windows sends WM_LBUTTONDBLCLK only to classes with this style, and the grid uses it as
        // OK.
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = procedure;
        c.hCursor = LoadStandardCursor(IDC_ARROW);
        c.lpszClassName = name;
        if (!RegisterClass(c)) return false;
    }
    return true;
}

// ---- The screen ----------------------------------------------------------------------

void FillOwnUsersList(ChooserState& s) {
    HWND list = GetDlgItem(s.dialog, kChooserUsersList);
    for (const std::string& user : FolderUserIds()) {
        const auto item = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str())));
        if (item >= 0 && SameUser(user.c_str(), CurrentUserId))
            SendMessage(list, LB_SETSEL, 1, static_cast<LPARAM>(item));
    }
}

// Without a users list the screen closes up: OK and Cancel move left by the
// width the list took.
void NarrowWithoutUsers(ChooserState& s) {
    for (int id : {kChooserUsersLabel, kChooserUsersList}) {
        EnableWindow(GetDlgItem(s.dialog, id), false);
        ShowWindow(GetDlgItem(s.dialog, id), false);
    }
    // All three rectangles are taken before anything moves, as the step is worked out from the old
    // places.
    RECT cancel{}, grid{}, dialog{};
    GetWindowRect(GetDlgItem(s.dialog, IDCANCEL), &cancel);
    GetWindowRect(s.grid, &grid);
    GetWindowRect(s.dialog, &dialog);
    // The distance by which Cancel stands out beyond the grid. After the move its right edge meets
    // the grid's, and the dialog loses the same width.
    const int step = cancel.right - grid.right;
    if (step <= 0) return;
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(s.dialog, id);
        RECT r{};
        GetWindowRect(button, &r);
        POINT corner{r.left - step, r.top};
        // GetWindowRect answers in screen coordinates, but a child window is moved in those of its
        // parent.
        ScreenToClient(s.dialog, &corner);
        MoveWindow(button, corner.x, corner.y, r.right - r.left, r.bottom - r.top, true);
    }
    MoveWindow(s.dialog, dialog.left, dialog.top, dialog.right - dialog.left - step, dialog.bottom - dialog.top, true);
}

// Sets up the screen in an order that matters: the handles first, then the font that MeasureGrid
// measures with, then the users list that Recompute reads its selection from.
void InitChooser(HWND window, ChooserState& s) {
    s.dialog = window;
    s.grid = GetDlgItem(window, kChooserGrid);
    s.header = GetDlgItem(window, kChooserHeader);
    CenterWindowOnScreen(window);
    LOGFONT description{};
    description.lfHeight = -11;
    std::strcpy(description.lfFaceName, "Helv");
    s.font = CreateFontIndirect(&description);
    if (!s.interactive) {
        EnableWindow(GetDlgItem(window, IDOK), false);
        SetDlgItemText(window, IDCANCEL, Text(kCloseText));
        if (!s.onItsOwn)
            for (int id : {kChooserPreviousWeek, kChooserGoToDate, kChooserNextWeek})
                EnableWindow(GetDlgItem(window, id), false);
    }
    // The list appears only for a chooser opened on its own in a folder with other users;
    // otherwise it is hidden and the dialog made narrower.
    if (s.onItsOwn && !OtherFolderUserIds(CurrentUserId).empty()) FillOwnUsersList(s);
    else NarrowWithoutUsers(s);
    MeasureGrid(s);
    Recompute(s);
    SetFocus(s.grid);
}

LRESULT ChooserScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ChooserState* s = active;
    if (!s) return PvDefDialogProc(window, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        InitChooser(window, *s);
        PvDefDialogProc(window, message, wParam, lParam);
        // Set a second time after the default handling, so that the keyboard ends up at the grid
        // whatever that did with the focus.
        SetFocus(s->grid);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (code == BN_CLICKED && (id == kChooserPreviousWeek || id == kChooserNextWeek)) {
            if (WeekButtonsAct(*s)) StepWeek(*s, id == kChooserNextWeek ? kDays : -kDays);
            return 0;
        }
        if (code == BN_CLICKED && id == kChooserGoToDate) {
            CalendarDate date{};
            if (WeekButtonsAct(*s) && AskGoToDate(window, &date)) {
                // Only the week follows the date entered; the selected column and rows stay as
                // they were.
                s->weekStart = ChooserWeekStart(date);
                Recompute(*s);
            }
            return 0;
        }
        if (id == kChooserUsersList && code == LBN_SELCHANGE) {
            Recompute(*s);
            return 0;
        }
        if (id == IDOK && code == BN_CLICKED) {
            if (!s->interactive) return 0;
            // The request has to be filled before the screen ends, because the caller reads it as
            // soon as ChooseDateTime returns 1.
            StoreChooserSelection(s->weekStart, s->selection, s->slotMinutes, s->request);
            PvEndScreen(s->screen, IDOK);
            return 0;
        }
        break;
    }
    case WM_DESTROY:
        if (s->font) DeleteObject(s->font);
        // Cleared so that ChooseDateTime, which deletes a font still left after the run, does not
        // delete it twice.
        s->font = nullptr;
        break;
    default: break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// The files the chooser reads when nobody opened them for it: its own opening,
// closed again afterwards.
class ChooserFiles {
 public:
    // Opens only the files that nobody has open and notes each one. False on the first failure;
    // the destructor then closes those opened up to there and leaves other users' openings alone.
    bool Open() {
        for (DataFileNumber file : {kAppointmentFile, kTaskFile}) {
            if (MainFileTable()[file].openCount > 0) continue;
            if (OpenDataFile(file, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) != 0) return false;
            opened_.push_back(file);
        }
        return true;
    }
    ~ChooserFiles() {
        for (DataFileNumber file : opened_) CloseDataFile(file, MainFileTable());
    }

 private:
    std::vector<DataFileNumber> opened_;
};

}  // namespace

// Accepts only lengths that divide an hour evenly, so that the slots fall on full hours and fill
// the day exactly. Any other setting, 45 for example, gives 30.
int ChooserSlotMinutes() {
    const int minutes = GetTimeSlotMinutes();
    for (int allowed : {5, 10, 15, 20, 30, 60})
        if (minutes == allowed) return minutes;
    return 30;
}

// The grid opens at 8:00, or at 5:00 with 60-minute slots: 30 minutes give row 16, 15 minutes row
// 32 and 60 minutes row 5. An earlier start pulls it up, 7:00 to row 14; a later one does not push
// it down.
int ChooserInitialFirstRow(int slotMinutes, bool startGiven, const ClockTime& start) {
    const int opening = (slotMinutes == 60 ? 5 : 8) * 60 / slotMinutes;
    if (startGiven && HasTime(start)) return std::min(opening, SlotOf(start, slotMinutes));
    return opening;
}

// Goes back to the Monday on or before the date: a Wednesday is column 2, so two days are taken
// off, and a Sunday goes back six.
CalendarDate ChooserWeekStart(const CalendarDate& date) {
    CalendarDate monday = date;
    AddDaysToCalendarDate(&monday, -ColumnOf(date));
    return monday;
}

// Writes the selected day and times into the request; false, with the request untouched, when no
// day or slot is selected. With 30-minute slots, row 18 and extent 2 give 9:00 to 10:30, and so do
// row 20 and extent -2.
bool StoreChooserSelection(const CalendarDate& weekStart, const ChooserSelection& selection, int slotMinutes,
                           ChooserRequest* request) {
    if (selection.column < 0 || selection.row < 0) return false;
    CalendarDate day = weekStart;
    AddDaysToCalendarDate(&day, selection.column);
    request->date = day;
    const int upper = selection.extent < 0 ? selection.row + selection.extent : selection.row;
    int minutes = std::max(0, upper) * slotMinutes;
    request->start = ClockTime{minutes / 60, minutes % 60, 0};
    // 0:00 would read as no time given, so a start at midnight is stored as 0:01.
    if (minutes == 0) request->start = ClockTime{0, 1, 0};
    if (request->endField) {
        const int lower = selection.extent > 0 ? selection.row + selection.extent : selection.row;
        // The end is the close of the last selected slot, hence the + 1. The last slot of the day
        // would end at 24:00, which no clock time holds, so 23:59 is stored.
        minutes = (lower + 1) * slotMinutes;
        request->end = minutes >= 24 * 60 ? ClockTime{23, 59, 0} : ClockTime{minutes / 60, minutes % 60, 0};
    }
    return true;
}

// Adds one user's busy slots to the marks and clears none, so calls for several users add up. It
// reads through the shared files and moves their current record; ComputeBusyMarks saves and
// restores that.
void MarkBusyForUser(const char* userId, const CalendarDate& weekStart, std::int32_t skip, int slotMinutes,
                     ChooserMarks* marks) {
    const int slotCount = ChooserSlotCount(slotMinutes);
    // Keeps what is already marked and fills only new entries with 0.
    marks->resize(static_cast<size_t>(slotCount) * kDays, 0);
    CalendarDate weekEnd = weekStart;
    AddDaysToCalendarDate(&weekEnd, kDays - 1);
    auto mark = [&](const CalendarDate& date, int from, int to) {
        const int column = ColumnOf(date);
        for (int slot = std::max(0, from); slot < std::min(slotCount, to); ++slot)
            (*marks)[static_cast<size_t>(slot) * kDays + column] = 1;
    };
    ForEachAppointmentInRange(userId, weekStart, weekEnd, [&](const AppointmentRecord& a, std::int32_t position) {
        // Left free: the appointment at the position to skip, completed ones, and shared ones
        // whose response is 2. Returning true goes on to the next appointment.
        if ((skip != 0 && position == skip) || a.completed != 0 || (a.shareGroup != 0 && a.response == 2))
            return true;
        const int start = SlotOf(a.startTimeValue, slotMinutes);
        // The end is rounded up so that a slot begun counts as busy: 10:10 with 30-minute slots
        // gives 21, which marks up to slot 20, 10:00 to 10:30.
        int end = (a.endTimeValue.hour * 60 + a.endTimeValue.minute + slotMinutes - 1) / slotMinutes;
        // An appointment of no length, 9:00 to 9:00, would mark nothing; it gets the slot it
        // starts in.
        if (end <= start) end = start + 1;
        mark(a.startDateValue, start, end);
        return true;
    });

    auto task = std::make_unique<TaskRecord>();
    char key[64] = {};
    PutOwnerAndDate(key, userId, weekStart);
    std::uint32_t length = kTaskRecordSize;
    // Starts at the owner's first task on or after the Monday and reads on in key order, by owner
    // and then date. The first record of another owner or past the Sunday therefore ends the walk.
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, task.get(), &length, key, 0, kNoLock,
                                MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kTaskFile, task.get(), &length, key, 0, kNoLock, MainFileTable())) {
        // The length goes to GetRecord by pointer and may come back changed, so the full record
        // size is set again before the next read.
        length = kTaskRecordSize;
        // The owner field has a fixed size and may be filled to its end without a zero, so its
        // length is bounded here.
        const std::string owner(task->owner, strnlen(task->owner, sizeof task->owner));
        if (!SameUser(owner.c_str(), userId) || CompareDates(task->taskDateValue, weekEnd) > 0) break;
        // Tasks without a time, with taskFlag set or of the reminder marker kind take up no slot;
        // the others take the one slot they fall in.
        if (task->taskFlag != 0 || !HasTime(task->taskTimeValue) || TaskKindOf(*task) == kTaskReminderMarker) continue;
        const int slot = SlotOf(task->taskTimeValue, slotMinutes);
        mark(task->taskDateValue, slot, slot + 1);
    }

    for (int column = 0; column < kDays; ++column) {
        CalendarDate day = weekStart;
        AddDaysToCalendarDate(&day, column);
        // A non-work day of this user is marked from the first slot to the last.
        if (IsNonWorkDateOf(userId, day)) mark(day, 0, slotCount);
    }
}

// Collects the marks of the request's user and of the listed users for one week. The appointment
// and task buffers are shared with the rest of the program, so their contents are kept first and
// put back at the end.
ChooserMarks ComputeBusyMarks(const ChooserRequest& request, const std::vector<std::string>& users,
                              const CalendarDate& weekStart, int slotMinutes) {
    ChooserMarks marks(static_cast<size_t>(ChooserSlotCount(slotMinutes)) * kDays, 0);
    const AppointmentRecord keptAppointment = AppointmentBuffer;
    const TaskBufferCopy keptTask;
    const AppointmentPlace place;
    std::uint32_t taskPosition = 0;
    // Has to be asked before any marking, since the walk through the task file changes its current
    // record.
    const bool taskCurrent = CurrentTaskPosition(&taskPosition) == 0 && taskPosition != 0;
    // The position to skip belongs to the request's user, so the others are marked with 0. Without
    // a user in the request, the logged-in one is marked directly only when the folder has no
    // others; with others, the list of users decides.
    if (!request.userId.empty()) MarkBusyForUser(request.userId.c_str(), weekStart, request.skipPosition, slotMinutes, &marks);
    else if (OtherFolderUserIds(CurrentUserId).empty()) MarkBusyForUser(CurrentUserId, weekStart, 0, slotMinutes, &marks);
    for (const std::string& user : users) MarkBusyForUser(user.c_str(), weekStart, 0, slotMinutes, &marks);
    // The task file's current record back; TaskBuffer itself comes back with keptTask.
    if (taskCurrent) ReadTaskAt(taskPosition, kNoLock);
    AppointmentBuffer = keptAppointment;
    return marks;
}

// Runs the chooser modally and returns 1 when it was left with OK, else 0, also when the files,
// the window classes or the screen fail. Only OK stores the selected times, but a chooser opened
// on its own writes its opening date into the request beforehand.
int ChooseDateTime(HWND owner, ChooserRequest* request) {
    ChooserState s;
    s.request = request;
    s.slotMinutes = ChooserSlotMinutes();
    s.lastSlot = ChooserSlotCount(s.slotMinutes) - 1;
    s.interactive = request->interactive;
    // An empty user together with the year -1 is how a caller asks for the chooser on its own.
    s.onItsOwn = request->userId.empty() && request->date.year == -1;
    ChooserFiles files;
    CalendarDate date = request->date;
    if (s.onItsOwn) {
        // With a Calendar window open its date is taken over and no file is opened here. Otherwise
        // the chooser starts at today and opens the files itself, closing them again when this
        // function returns.
        if (IsWindow(Calendar().viewWindow)) {
            date = Calendar().currentDate;
        } else {
            date = GetTodayDate();
            if (!files.Open()) return 0;
        }
        request->date = date;
    } else {
        s.oneSlot = !request->endField;
    }
    s.selection.column = ColumnOf(date);
    s.firstRow = ChooserInitialFirstRow(s.slotMinutes, request->startGiven, request->start);
    if (!s.onItsOwn)
        s.selection.row = request->startGiven && HasTime(request->start) ? SlotOf(request->start, s.slotMinutes)
                                                                          : s.firstRow;
    s.weekStart = ChooserWeekStart(date);
    if (!RegisterChooserClasses()) return 0;
    // Kept so that a chooser started while another is running gives the outer one its state back.
    ChooserState* previous = active;
    active = &s;
    s.screen = PvLoadScreen(nullptr, kChooserScreen, owner, &ChooserScreenProc);
    // A screen that failed to load must not leave active pointing at this stack frame.
    if (s.screen == 0) {
        active = previous;
        ReportDialogCreateFailure();
        return 0;
    }
    if (!s.interactive) SetWindowText(PvGetScreenWindow(s.screen), Text(kLookOnlyCaption));
    PushHelpContext(kChooserHelp);
    const INT_PTR result = PvRunModal(s.screen);
    PopHelpContext();
    active = previous;
    // The screen's window may go after the run, when this state is no longer the
    // active one: its font goes here.
    if (s.font) DeleteObject(s.font);
    s.font = nullptr;
    return result == IDOK ? 1 : 0;
}
