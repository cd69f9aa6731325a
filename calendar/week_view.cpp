/*
 * Shows one week of the shown calendar as a list, with a time column followed by seven day
 * columns, and runs the editing, deleting, printing and dragging of its appointments.
 * CreateWeekView prepares the shared state and creates the view window, which creates a host
 * window, which in turn loads the rows and creates the list. List events arrive in WeekListEvent,
 * and operations that changed something lead to ReloadWeek, which reads the whole week again. Row
 * work goes through a shared item list in use, so code here pushes that list before loading or
 * walking rows and pops it afterwards.
 */
#include "calendar/week_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "addressbook/windows/list_popup_menu.h"
#include "calendar/appointment_drag.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_print.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/day_print.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "calendar/day_view.h"
#include "calendar/holiday_file.h"
#include "calendar/transfer_handlers.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/list_column_fit.h"
#include "framework/list_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/list_print_layout.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr const char* kWeekViewClass = "WeekCalClass";
constexpr const char* kWeekListHostClass = "WeekCalListClass";
constexpr int kWeekViewId = 10012;
constexpr int kWeekListHostId = 1;
// Column 0 holds the time and columns 1 to 7 the days from Monday on, so the cell of a column is
// cells[column - 1]: column 3, Wednesday, is cells[2].
constexpr int kColumnCount = 8;
constexpr std::uint32_t kColumnFlags = 135;
// A COLORREF has its blue byte above green and red (0x00BBGGRR), so 0xFF0000 is blue for work days
// and 0x0000FF is red.
constexpr COLORREF kWorkDayColour = 0xFF0000;
constexpr COLORREF kNonWorkColour = 0x0000FF;
constexpr std::uint32_t kListOptions = 0xF676;
constexpr int kEveryListSetting = 0xFFFF;
constexpr COLORREF kGreenBar = 0x00FF00;
constexpr COLORREF kRedBar = 0x0000FF;
constexpr int kBarWidth = 3;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kNewAppointmentCommand = 10176;
constexpr int kEditEntryType = 16;
constexpr int kDropEvent = 64;
constexpr int kListEventPrint = 512;
constexpr int kListEventTransfer = 0x1000;
constexpr int kWeekPrintTitle = 356;
constexpr int kDeleteInDayQuestion = 447;
constexpr int kDeleteInWeekQuestion = 3644;
constexpr UINT kQueryShown = 1093;
constexpr UINT kPaneFocusRequest = 2025;

// The single state of the week view, shared by both window procedures and the public functions. It
// is filled before and during window creation and set back to its defaults when the view is
// destroyed, so the window handles must be tested before use.
struct WeekViewState {
    HWND view;
    HWND host;
    HWND list;
    HWND eventOwner;
    // The parent's client area, measured before the windows exist; both the view and its host are
    // created with it, and later sizes come through WM_SIZE.
    RECT client{};
    int sameTime = 0;
    // The date of column 1. Every other date on the screen is worked out from it, so a step to
    // another week moves only this value, by whole weeks.
    CalendarDate monday{};
    // Set by SetWeekHeadingsStale and used up at the view's next WM_PAINT, so several requests
    // before that paint cost one redefinition of the columns.
    bool headingsStale = false;
};

WeekViewState& State()
{
    static WeekViewState state;
    return state;
}

// Borrows a list window's list for work on its rows and shows the result after.
class WeekListRun {
 public:
    // Pushes the item list in use and then loads the window's own list in its place. If the push
    // fails or list is null, window stays null, so a caller must test it before walking any rows.
    explicit WeekListRun(HWND list) : list_(list)
    {
        pushed_ = PushItemList() != 0;
        if (!pushed_) {
            ReportError(kPushFailed, 0, 2);
            return;
        }
        window = list ? LoadListWindowList(list) : nullptr;
    }
    ~WeekListRun()
    {
        // The rows are stored back and shown while they are still the list in use; only then is
        // the earlier list popped. A failed push skips the pop, which would otherwise take off a
        // list that someone else had pushed.
        if (window) {
            StoreListWindowList(list_);
            UpdateListWindow(list_, window->current, true, false);
        }
        if (pushed_ && !PopItemList()) ReportError(kPopFailed, 0, 1);
    }
    // A copy would store and pop a second time in its destructor, so copying is ruled out.
    WeekListRun(const WeekListRun&) = delete;
    WeekListRun& operator=(const WeekListRun&) = delete;
    ListWindowData* window = nullptr;

 private:
    HWND list_;
    bool pushed_ = false;
};

// Non-work days are hidden only if a list of them is in force and the user has not asked to see
// them in the week.
bool HideNonWorkDays() { return NonWorkDayListInForce() && !ShowNonWorkDaysInWeek(); }

COLORREF DayColour(int column)
{
    const CalendarDate date = WeekColumnDate(State().monday, column);
    // Only the result of GetHolidayText matters here, the text itself is not used. A holiday on a
    // normal working weekday turns the column red as well.
    char holiday[64] = {};
    const bool red = IsNonWorkDay(DayOfWeek(date.year, date.month, date.day)) ||
                     GetHolidayText(holiday, date.year, date.month, date.day);
    return red ? kNonWorkColour : kWorkDayColour;
}

std::string Heading(int column)
{
    if (column == 0) return WeekMonthHeading(State().monday);
    char text[16];
    // The format pads a short heading to 8 characters and cuts a long one to 8, so all day
    // headings have the same length and fit the buffer with its terminator.
    std::snprintf(text, sizeof text, "%-8.8s", WeekDayHeading(State().monday, column).c_str());
    return text;
}

void DefineColumns(HWND list)
{
    int edges[kColumnCount];
    WeekColumnEdges(HideNonWorkDays(), edges);
    SetListColumnCount(list, kColumnCount);
    for (int c = 0; c < kColumnCount; ++c)
        DefineListColumn(list, c, edges[c], c == 0 ? kWorkDayColour : DayColour(c), Heading(c).c_str(),
                         kColumnFlags, nullptr);
}

// The columns again over the calendar's own list, the list in use kept.
void RedefineColumns(HWND list)
{
    State().headingsStale = false;
    if (!PushItemList()) return;
    DefineWeekColumns(list);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

int SelectedColumn(HWND list)
{
    // The list's sort column doubles as the selected day. The time column, a list without data and
    // a value out of range all give 0, which callers take as "no day selected".
    const ListWindowData* data = list ? GetListWindowData(list) : nullptr;
    const int column = data ? data->list.sortColumn : 0;
    return column >= 1 && column <= kWeekDays ? column : 0;
}

void SelectColumn(HWND list, int column)
{
    // Only a day column that is not yet selected goes on to the sort, so clicking in the selected
    // day does not sort the list again.
    if (!list || column < 1 || column > kWeekDays || column == SelectedColumn(list)) return;
    SortListWindow(list, GetListHeaderWindow(list), column);
}

// Draws one row from left to right: the time, then for each day the conflict bar, icon, alarm
// bitmap and text, and finally the line that closes the last column. A row without week data is
// left undrawn.
void PaintWeekRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                  const ListColumn* columns, int)
{
    const WeekRow* row = WeekRowOf(node);
    if (!row) return;
    // Gives the right edge of a column, so day k lies between edge(k) and edge(k + 1). Without
    // column data each column is taken as 40 pixels wide: with xOffset 0, Monday runs from 40 to
    // 80.
    auto edge = [&](int column) { return columns ? columns[column].rightEdgePx + xOffset : xOffset + 40 * (column + 1); };
    const int bitmapHeight = std::min(lineHeight, height);
    HBITMAP alarmBitmap = LoadBitmap(nullptr, ResourceId::Named("ALARM"));
    const int iconWidth = FittedBitmapWidth(GetListBitmap(1), bitmapHeight);
    const int alarmWidth = FittedBitmapWidth(alarmBitmap, bitmapHeight);
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);

    char time[kDateTextSize] = {};
    FormatTimeText(time, row->hour, row->minute, row->second, 0);
    RECT cell{xOffset + charWidth, y, edge(0), y + height};
    // An hour of one digit is moved right by the width of a digit, so that 9:00 lines up under
    // 10:00.
    if (row->hour <= 9) {
        SIZE digit{};
        GetTextExtentPoint32(dc, "1", 1, &digit);
        cell.left += digit.cx;
    }
    DrawText(dc, time, -1, &cell, format);

    for (int k = 0; k < kWeekDays; ++k) {
        const int left = edge(k), right = edge(k + 1);
        // A column of 4 pixels or less has no room for anything and is passed over.
        if (right - left <= 4) continue;
        const WeekCell& c = row->cells[k];
        // One conflict gives a green bar, more than one a red bar. This comes before the test for
        // an empty cell, so a cell without an appointment of its own can still show a bar.
        const int conflicts = WeekCellConflictCount(node, k);
        if (conflicts) {
            HPEN pen = CreatePen(PS_SOLID, kBarWidth, conflicts == 1 ? kGreenBar : kRedBar);
            HPEN previous = SelectObject(dc, pen);
            MoveToEx(dc, left + 3, y);
            LineTo(dc, left + 3, y + height + 3);
            // GDI does not delete a pen that is still selected into a device context, so the
            // previous pen goes back first.
            SelectObject(dc, previous);
            DeleteObject(pen);
        }
        if (!c.position) continue;
        HBITMAP icon = c.icon > 0 ? GetListBitmap(c.icon) : nullptr;
        if (icon && right - left > iconWidth + charWidth)
            DrawFittedBitmap(dc, icon, left + charWidth / 2 + 3, y, bitmapHeight, right);
        if (c.alarm == 1 && right - left > iconWidth + alarmWidth + charWidth)
            DrawFittedBitmap(dc, alarmBitmap, left + charWidth / 2 + iconWidth + 4, y, bitmapHeight, right);
        // The icon's width is kept free even when no icon is drawn, so texts line up; only an
        // alarm moves them further. With left 100, charWidth 8, iconWidth 16 and alarmWidth 12,
        // the text starts at 125, or at 137 with an alarm. The icon then stands at 107 if the
        // column is wider than 24, the alarm at 124 if it is wider than 36.
        RECT text{left + (c.alarm == 1 ? alarmWidth : 0) + charWidth / 2 + iconWidth + 5, y, right, y + height};
        DrawText(dc, c.text, -1, &text, format);
    }
    HPEN black = CreatePen(PS_SOLID, 1, 0);
    HPEN previous = SelectObject(dc, black);
    MoveToEx(dc, edge(kWeekDays), y + 1);
    LineTo(dc, edge(kWeekDays), y + height);
    SelectObject(dc, previous);
    DeleteObject(black);
    // The alarm bitmap is loaded anew for each row and must be deleted here. Those from
    // GetListBitmap are shared, loaded and released by WeekViewProc, and must not be deleted.
    if (alarmBitmap) DeleteObject(alarmBitmap);
}

// Reads the appointments of the week starting at State().monday into the list window. The push and
// pop keep the item list of the caller intact. If the push fails, the week stays as it was.
void ReloadWeek(HWND list)
{
    if (!list) return;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    State().sameTime = 0;
    LoadWeekAppointments(list, State().monday, Calendar().userId, 1, &State().sameTime, nullptr);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    UpdateCalendarTitle(1);
}

void StepWeek(HWND list, bool back)
{
    // Seven days either way keep the date on a Monday. It has to change before the two calls
    // below, which take headings, colours and appointments from it.
    AddDaysToCalendarDate(&State().monday, back ? -7 : 7);
    FillWeekHeadings(list);
    ReloadWeek(list);
}

HWND CreateWeekList(HWND host)
{
    WeekViewState& s = State();
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return HWND();
    }
    s.sameTime = 0;
    ItemNode* current = nullptr;
    // The rows are loaded before any list window exists, hence the empty handle. CreateListWindow
    // then starts from them, with the row returned in current as its current row.
    LoadWeekAppointments(HWND(), s.monday, Calendar().userId, 0, &s.sameTime, &current);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineWeekColumns;
    creation.compare = &CompareWeekRows;
    creation.painter = &PaintWeekRow;
    creation.eventProc = &WeekListEvent;
    creation.headerLines = 1;
    creation.initialLines = 1;
    creation.columnCount = kColumnCount;
    creation.controlId = kWeekListKey;
    creation.firstCurrent = current;
    creation.options = kListOptions;
    HWND list = CreateListWindow(host, creation);
    if (list) {
        s.list = list;
        CreateListGridPen(list, PS_SOLID);
        SetListRightClickHandler(list, &ShowListPopupMenu);
        SetListDragHandler(list, &DragWeekAppointment);
        SelectColumn(list, WeekColumnOf(s.monday, Calendar().currentDate));
        ShowWindow(list, true);
    } else {
        // Without a window nobody takes over the loaded rows, so they are freed before the earlier
        // list is popped.
        FreeItemList();
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    UnlockAppointments();
    return list;
}

// The cell's appointment in the appointment screen, or a new one on an empty
// cell. 1 when the week must be reloaded.
int EditWeekCell(HWND owner, ItemNode** current, int column)
{
    // A column that is no day, such as the time column, falls back to the selected day. If there
    // is none either, the week slot dialog offers all seven days of the row's time.
    if (column < 1 || column > kWeekDays) column = SelectedColumn(State().list);
    WeekRow* row = current ? WeekRowOf(*current) : nullptr;
    if (!row) return 0;
    if (!column) {
        RunWeekSlotDialog(owner);
        // The dialog posts its own changes to the calendar's view window, so no reload is asked
        // for here.
        return 0;
    }
    if (!MayChangeShownCalendar()) return 0;
    WeekCell& cell = row->cells[column - 1];
    const bool stored = cell.position != 0;
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = stored;
    request.calendarUser = Calendar().userId;
    bool wasCompleted = false;
    if (stored) {
        const int status = ReadAppointmentAt(cell.position, kLockNoWait);
        if (IsAppointmentGone(status)) {
            ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
            // The cell still shows an appointment that no longer exists, so the week is reloaded
            // although nothing was written.
            return 1;
        }
        if (status != 0) {
            UnlockAppointments();
            return 0;
        }
        // The dialog works on AppointmentBuffer, so the completed state, date and start time from
        // before the edit must be kept now. The follow-up question below is asked only if this
        // edit completed the appointment.
        wasCompleted = AppointmentBuffer.completed != 0;
        request.dateBefore = AppointmentBuffer.startDateValue;
        request.startBefore = AppointmentBuffer.startTimeValue;
    } else {
        InitAppointmentRecord(&AppointmentBuffer);
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
        AppointmentBuffer.startDateValue = WeekColumnDate(State().monday, column);
        AppointmentBuffer.startTimeValue = ClockTime{row->hour, row->minute, 0};
        AppointmentBuffer.endTimeValue = ClockTime{};
    }
    // An appointment left without text counts as cancelled. The lock taken when the record was
    // read is held through the dialog, so this way out must release it too.
    if (RunDayAppointmentDialog(owner, stored ? 1 : 0, kEditEntryType, &request.pattern) != 1 ||
        !AppointmentBuffer.text[0]) {
        UnlockAppointments();
        return 0;
    }
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    UnlockAppointments();
    if (saved.status != 0) return 0;
    if (stored) UpdateHotlistAppointment(kHotlistRowRebuild, saved.position);
    if (stored && !wasCompleted && AppointmentBuffer.completed)
        AskScheduleFollowUp(owner, HWND(), 0, saved.position, nullptr);
    return 1;
}

// Starts from a blank record even if the cell already holds an appointment, and returns 1 once it
// is saved. The column must be 1 to 7, which WeekListEvent sees to.
int NewAppointmentInWeek(HWND owner, ItemNode** current, int column, int entryType)
{
    const WeekRow* row = current ? WeekRowOf(*current) : nullptr;
    if (!row || !MayChangeShownCalendar()) return 0;
    InitAppointmentRecord(&AppointmentBuffer);
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
    AppointmentBuffer.startDateValue = WeekColumnDate(State().monday, column);
    AppointmentBuffer.startTimeValue = ClockTime{row->hour, row->minute, 0};
    AppointmentBuffer.endTimeValue = ClockTime{};
    AppointmentSaveRequest request;
    request.owner = owner;
    request.calendarUser = Calendar().userId;
    if (RunDayAppointmentDialog(owner, 0, entryType, &request.pattern) != 1 || !AppointmentBuffer.text[0]) {
        UnlockAppointments();
        return 0;
    }
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    UnlockAppointments();
    return saved.status == 0 ? 1 : 0;
}

// Whether every row of the week is marked (Mark All marks the whole week, not
// the selected day's column).
bool WholeWeekMarked(HWND list)
{
    WeekListRun run(list);
    // An empty list must be refused here, since the loop below would find no unmarked row and
    // report the whole week as marked.
    if (!run.window || !GetFirstItem()) return false;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (!(node->flags & kItemMarked)) return false;
    return true;
}

int DeleteWeekAppointments(HWND list)
{
    if (!MayChangeShownCalendar()) return 0;
    // 0 stands for all seven days, either because every row is marked or because no day is
    // selected. Otherwise only the selected day's cells in the marked rows are deleted.
    const int column = WholeWeekMarked(list) ? 0 : SelectedColumn(list);
    if (column) {
        if (!AskOkCancel(kDeleteInDayQuestion, MB_ICONQUESTION, WeekDayHeading(State().monday, column))) return 0;
    } else if (!AskOkCancel(kDeleteInWeekQuestion, MB_ICONQUESTION)) {
        return 0;
    }
    // The positions are gathered in a block of their own, so that the borrowed list is stored and
    // popped before DeleteAppointmentsAt starts.
    std::vector<std::int32_t> positions;
    {
        WeekListRun run(list);
        if (!run.window) return 0;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) {
            if (!(node->flags & kItemMarked)) continue;
            const WeekRow* row = WeekRowOf(node);
            for (int k = 0; k < kWeekDays; ++k)
                if ((!column || k == column - 1) && row->cells[k].position) positions.push_back(row->cells[k].position);
        }
    }
    return DeleteAppointmentsAt(list, positions);
}

int PrintWeekList(HWND list)
{
    const std::string user(Calendar().userId, strnlen(Calendar().userId, kOwnerFieldSize));
    const std::string subtitle = WeekPrintSubtitle(State().monday);
    PrintCopiesOptions options;
    if (!RunListPrintLayoutDialog(list, &options)) return 0;
    CalendarRangePrint week;
    week.first = State().monday;
    week.last = week.first;
    // The range includes both ends, so six days are added: a week from the 3rd ends on the 9th.
    AddDaysToCalendarDate(&week.last, kWeekDays - 1);
    week.userId = user;
    week.details = true;
    week.addresses = options.extraOption;
    return PrintCalendarListCopies(list, options, kWeekPrintTitle, subtitle, [&](PrintJobRequest& request) {
        if (options.layout != 0) {
            // Every appointment of the week in detail, under a heading per day.
            request.body = PrintAppointmentsInRange;
            request.parameters = week;
        } else {
            request.header = PrintListColumnHeadings;
            request.body = PrintListRows;
            request.parameters = ListPrintParameters{list, &WeekRowPrintText, false, {}};
        }
    });
}

// Hands the current row's time and its seven positions to the week slot dialog, with 0 for an
// empty day. Without a current row it returns false and leaves the slot untouched.
bool FillWeekSlot(WeekSlot* slot)
{
    HWND list = State().list;
    ItemNode** current = list ? GetListWindowCurrentItemRef(list) : nullptr;
    const WeekRow* row = current ? WeekRowOf(*current) : nullptr;
    if (!row) return false;
    slot->time = ClockTime{row->hour, row->minute, 0};
    slot->firstDay = State().monday;
    for (int k = 0; k < kWeekDays; ++k) slot->positions[k] = row->cells[k].position;
    return true;
}

LRESULT WeekListHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    WeekViewState& s = State();
    switch (message) {
    case WM_CREATE:
        s.host = host;
        // The host's parent is the view, so this is the window that was passed to CreateWeekView.
        s.eventOwner = GetParent(GetParent(host));
        // An answer of -1 to WM_CREATE makes CreateWindowEx fail. WeekViewProc then fails in the
        // same way, and CreateWeekView returns a null handle.
        return CreateWeekList(host) ? 0 : -1;
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_CALENDAR_LIST_EVENT: return CalendarListHostMessage(host, s.list, s.eventOwner, message, wParam, lParam);
    case kQueryShown: return 1;
    case kPaneFocusRequest: return 1;
    case WM_LIST_QUERY_DRAG: {
        const int column = static_cast<int>(wParam);
        const WeekRow* row = WeekRowOf(reinterpret_cast<const ItemNode*>(lParam));
        // A drag may start only on a day cell that holds an appointment.
        return row && column >= 1 && column <= kWeekDays && row->cells[column - 1].position ? 1 : 0;
    }
    case WM_LIST_LEFT_BUTTON: {
        if (!s.list) return 0;
        const int column = HitTestListColumn(s.list, GET_X_LPARAM(lParam), true);
        if (column != 0) SelectColumn(s.list, column);
        return 0;
    }
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children, so the view has normally cleared the state
        // already. The comparison keeps an old host from wiping the handles of a newer one.
        if (s.host == host) {
            s.host = HWND();
            s.list = HWND();
        }
        return 0;
    default: return DefWindowProc(host, message, wParam, lParam);
    }
}

LRESULT WeekViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    WeekViewState& s = State();
    switch (message) {
    case WM_CREATE: {
        s.view = view;
        LoadListBitmap(kAllListBitmaps);
        HWND host = CreateWindowEx(0, kWeekListHostClass, "", WS_CHILD | WS_VISIBLE, s.client.left, s.client.top,
                                   s.client.right - s.client.left, s.client.bottom - s.client.top, view,
                                   kWeekListHostId);
        if (!host) return -1;
        SetWeekSlotSource(&FillWeekSlot);
        return 0;
    }
    case WM_DESTROY:
        // Released before the check below, since each view window loaded the bitmaps once for
        // itself, whether or not it is the one in the state.
        ReleaseListBitmap(kAllListBitmaps);
        if (s.view != view) return 0;
        ClearCalendarAppearanceMarks();
        // With the source withdrawn, RunWeekSlotDialog returns at once instead of asking for a row
        // of a view that is gone.
        SetWeekSlotSource(nullptr);
        s = WeekViewState{};
        return 0;
    case WM_SIZE:
        if (s.host) MoveWindow(s.host, 0, 0, LOWORD(lParam), HIWORD(lParam), true);
        return 0;
    case WM_SETFOCUS:
        if (s.host) SetFocus(s.host);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(view, &paint);
        EndPaint(view, &paint);
        // Runs after EndPaint, when the view's own painting is finished; the redefinition clears
        // the flag, so later paints skip it.
        if (s.headingsStale && s.list) RedefineColumns(s.list);
        return 0;
    }
    case WM_ERASEBKGND:
        return s.list && EraseListHostBackground(view, s.list, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_CALENDAR_LIST_EVENT: {
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        FireListWindowEvent(HIWORD(wParam), list ? list : s.list, HandleToParam(GetMainFrameWindow()),
                            LOWORD(wParam), nullptr);
        return 0;
    }
    case WM_CALENDAR_APPOINTMENT_CHANGED:
    case WM_CALENDAR_FOLDER_CLOSED:
    case WM_CALENDAR_RELOAD:
    case WM_CALENDAR_RELOAD_DAY:
        // Whatever day or position the message names, the whole week is read again.
        ReloadWeek(s.list);
        if (s.host) InvalidateRect(s.host, nullptr, false);
        return 0;
    case WM_CALENDAR_REFRESH_VIEW: return 0;
    default: return DefWindowProc(view, message, wParam, lParam);
    }
}

}  // namespace

// CreateWindowEx sends WM_CREATE before it returns, and the list is loaded within it. Slot length,
// client area, first date and list settings must therefore be in place before that call. Returns a
// null handle if the classes cannot be registered or a window fails.
HWND CreateWeekView(HWND parent)
{
    WeekViewState& s = State();
    if (!RegisterCalendarListViewClasses(kWeekViewClass, &WeekViewProc, kWeekListHostClass, &WeekListHostProc))
        return HWND();
    SetWeekSlotLength(GetTimeSlotMinutes());
    GetClientRect(parent, &s.client);
    s.monday = WeekFirstDateOf(Calendar().currentDate);
    ResetCalendarAppearance(0);
    LoadListSettings(kEveryListSetting, kWeekListKey, HWND());
    return CreateWindowEx(0, kWeekViewClass, "", WS_CHILD | WS_VISIBLE, s.client.left, s.client.top,
                          s.client.right - s.client.left, s.client.bottom - s.client.top, parent, kWeekViewId);
}

void StepWeekView(int backwards)
{
    State().sameTime = 0;
    StepWeek(State().list, backwards != 0);
    if (State().host) SetFocus(State().host);
}

HWND WeekListWindow() { return State().list; }

std::string WeekPrintSubtitle(CalendarDate monday)
{
    char first[kDateTextSize] = {}, last[kDateTextSize] = {};
    FormatDate(monday, first, kDateLongForm);
    FormatDate(WeekColumnDate(monday, kWeekDays), last, kDateLongForm);
    return std::string(first) + GetText(kRangeJoinText) + last;
}
CalendarDate WeekViewFirstDate() { return State().monday; }
int WeekViewSelectedColumn() { return SelectedColumn(State().list); }

CalendarDate WeekViewSelectedDate()
{
    const int column = SelectedColumn(State().list);
    // Without a selected day the answer is the Monday of the week.
    return WeekColumnDate(State().monday, column ? column : 1);
}

void ReloadWeekView() { ReloadWeek(State().list); }

// Renews texts and day colours for the week at State().monday and leaves the column widths alone;
// DefineWeekColumns is the one that sets widths. The time column keeps its colour, as only its
// month text can change.
void FillWeekHeadings(HWND list)
{
    if (!list) return;
    for (int c = 0; c < kColumnCount; ++c) {
        SetListColumnHeading(list, c, Heading(c).c_str(), false);
        if (c) SetListColumnColour(list, c, DayColour(c), false);
    }
    InvalidateRect(list, nullptr, false);
    if (HWND header = GetListHeaderWindow(list)) InvalidateRect(header, nullptr, false);
}

void DefineWeekColumns(HWND list)
{
    // This is also the list's column setup hook; a call without a list means the one in the state.
    if (!list) list = State().list;
    if (!list) return;
    DefineColumns(list);
    // The new headings come with the columns' own widths: over the list's width again.
    SpreadListColumns(list);
}

void FollowWeekSettings(bool columns, bool headings)
{
    WeekViewState& s = State();
    if (!s.list) return;
    // Redefining the columns sets their headings too, so the headings flag matters only when
    // columns is false. With neither flag set, the windows are just repainted.
    if (columns) {
        RedefineColumns(s.list);
        ReloadWeek(s.list);
    } else if (headings) {
        FillWeekHeadings(s.list);
    }
    if (s.host) InvalidateRect(s.host, nullptr, false);
    InvalidateRect(s.list, nullptr, false);
}

void SetWeekHeadingsStale()
{
    State().headingsStale = true;
    if (State().view) InvalidateRect(State().view, nullptr, false);
}

int WeekListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2, void*)
{
    const int eventColumn = static_cast<int>(arg2 & 0xFF);
    switch (code) {
    case kListEventNew:
    case kListEventDrop: {
        int column = code == kDropEvent ? eventColumn : SelectedColumn(list);
        // A drop uses the column it landed on, a new appointment the selected day; if that gives
        // no day, Monday is taken.
        if (column < 1 || column > kWeekDays) column = 1;
        const int entryType =
            code == kListEventNew && (arg1 == kNewAppointmentCommand || arg2 == kNewAppointmentCommand)
                ? kNewAppointmentCommand
                : code;
        if (NewAppointmentInWeek(list, current, column, entryType)) ReloadWeek(list);
        if (code == kDropEvent && eventColumn >= 1 && eventColumn <= 6) SelectColumn(list, eventColumn);
        break;
    }
    case kListEventCommand4:
        if (DeleteWeekAppointments(list)) {
            ReloadWeek(list);
        } else {
            // Nothing was deleted, or the user declined, so the marks are taken off and the list
            // is only redrawn.
            UnmarkAllItems();
            UpdateListWindow(list, nullptr, false, false);
        }
        break;
    case kListEventOpen:
        if (EditWeekCell(list, current, eventColumn)) ReloadWeek(list);
        break;
    case kListEventPrint: PrintWeekList(list); break;
    case kListEventTransfer:
        if (const CalendarTransferHandler transfer = GetCalendarTransferHandlers().weekList) transfer(list);
        break;
    case kListEventCtrlLeft:
    case kListEventCtrlRight:
        State().sameTime = 0;
        StepWeek(list, code == kListEventCtrlLeft);
        break;
    default: break;
    }
    return -1;
}

void DragWeekAppointment(HWND list, int column, ItemNode** current)
{
    if (column < 1 || column > kWeekDays) return;
    ItemNode* dragged = GetDragItem();
    // The item being dragged comes first; the current row serves when there is none.
    const WeekRow* row = WeekRowOf(dragged ? dragged : current ? *current : nullptr);
    if (!row || !row->cells[column - 1].position) return;
    const std::int32_t position = row->cells[column - 1].position;
    AppointmentRecord record{};
    if (ReadAppointmentAt(position, kNoLock, &record) != 0) return;
    // An appointment that belongs to a share group can be dragged only while sharing is enabled.
    if (record.shareGroup != 0 && !ShareAppointmentsEnabled()) return;
    // Steps during the drag change State().monday, so the starting week is kept to return to when
    // the drag is abandoned or the drop writes nothing.
    const CalendarDate startMonday = State().monday;
    auto backToStart = [list, startMonday] {
        State().monday = startMonday;
        FillWeekHeadings(list);
        ReloadWeek(list);
    };
    ListDragHooks hooks;
    hooks.step = [](int back) { StepWeekView(back); };
    hooks.abandon = backToStart;
    // The record's position is captured, not its row, because each step to another week reloads
    // the rows. The target date is likewise worked out at the drop, from the week shown by then.
    hooks.drop = [list, position, backToStart](POINT client, bool copy) {
        const WeekRow* target = WeekRowOf(ListRowAtPoint(list, client));
        const int targetColumn = HitTestListColumn(list, client.x, true);
        if (!target || targetColumn < 1 || targetColumn > kWeekDays) {
            backToStart();
            return;
        }
        AppointmentDropRequest request;
        request.position = position;
        request.date = WeekColumnDate(State().monday, targetColumn);
        // The appointment takes the start time of the row it is dropped on: from the 9:15 row to
        // the 14:00 row, its start becomes 14:00.
        request.start = ClockTime{target->hour, target->minute, 0};
        request.copy = copy;
        request.owner = list;
        if (DropAppointment(request) == DropOutcome::kWritten) {
            ReloadWeek(list);
            SelectColumn(list, targetColumn);
        } else {
            backToStart();
        }
    };
    BeginListDrag(list, std::move(hooks));
}
