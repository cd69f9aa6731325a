/*
 * Builds the daily calendar view: a view window that holds the host of the appointment list and,
 * unless hidden, the task pane. CreateDayView prepares classes and settings, then the windows
 * create one another from their WM_CREATE messages and note their handles in the one DayViewState
 * behind State(). Keys and clicks in the list go through its host to the view, and list commands
 * go to DayListEvent. Changes of date or data mostly end in ReloadDay, which refills the list, the
 * title and the task pane from Calendar(). Work on list rows is enclosed by PushItemList and
 * PopItemList, as the item list is shared.
 */
#include "calendar/day_view.h"

#include "calendar/transfer_handlers.h"

#include <algorithm>
#include <string>

#include "addressbook/windows/list_popup_menu.h"
#include "calendar/appointment_drag.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/day_print.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "framework/list_column_fit.h"
#include "framework/list_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr const char* kDayViewClass = "DayCalClass";
constexpr const char* kDayListHostClass = "DayCalListClass";
constexpr int kDayViewId = 10012;
constexpr int kDayListHostId = 1;
constexpr int kColumnCount = 6;
constexpr int kCompletedColumn = 5;
constexpr int kHeadingTexts[kColumnCount] = {1967, 2107, 1968, 2108, 2109, 2103};
// Right edges, each larger than the one before; PaintDayRow draws a column between the edge before
// it and its own.
constexpr int kColumnEdges[kColumnCount] = {14, 35, 51, 67, 81, 86};
constexpr std::uint32_t kColumnFlags[kColumnCount] = {130, 130, 130, 130, 66, 32};
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr std::uint32_t kListOptions = 0xF676;
constexpr int kEveryListSetting = 0xFFFF;
// A COLORREF has red in its lowest byte, so 0x0000FF is red and not blue.
constexpr COLORREF kGreenBar = 0x00FF00;
constexpr COLORREF kRedBar = 0x0000FF;
constexpr int kBarWidth = 3;
constexpr COLORREF kTransparent = 0xFF00FF;
// The answer to WM_GETDLGCODE: 0x80 + 0x08 + 0x01, in Win32 DLGC_WANTCHARS, DLGC_HASSETSEL and
// DLGC_WANTARROWS.
constexpr LRESULT kWantsKeysAndSelection = 0x89;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

constexpr int kListEventPrint = 512;
constexpr int kListEventTransfer = 0x1000;
constexpr int kNewAppointmentCommand = 10176;
// Messages from the panes.
constexpr UINT kPaneKey = 2034;
constexpr UINT kPaneMousePress = 2036;
constexpr UINT kPaneMouseRelease = 2037;
constexpr UINT kRowHasAppointment = 2029;
constexpr UINT kQueryShown = 1093;
constexpr UINT kPaneFocusRequest = 2025;

// The handles are valid from the windows' WM_CREATE until their WM_DESTROY. client is filled
// before the view is created; width and height hold the last WM_SIZE, so the panes can be laid out
// again without a resize.
struct DayViewState {
    HWND view;
    HWND host;
    HWND list;
    HWND focused;
    HWND eventOwner;
    RECT client{};
    int width = 0;
    int height = 0;
    HBITMAP check = nullptr;
    int sameTime = 0;
};

DayViewState& State()
{
    static DayViewState state;
    return state;
}

void DefineDayListColumns(HWND list)
{
    SetListColumnCount(list, kColumnCount);
    // The last column's heading is the check bitmap, so State().check has to be loaded before the
    // list is created; DayViewProc does that first.
    for (int c = 0; c < kColumnCount; ++c)
        DefineListColumn(list, c, kColumnEdges[c], kHeadingColour, GetText(kHeadingTexts[c]), kColumnFlags[c],
                         c == kCompletedColumn ? State().check : nullptr);
}

// A one-digit hour starts one digit further right, so that the minutes line up.
bool OneDigitHour(int hour, const char* text)
{
    // An A or P in the formatted text tells that it is in twelve-hour form. There 21 is shown as 9
    // and has one digit, while 0 and 12 are shown as 12. In the 24-hour form 0 to 9 have one
    // digit.
    const bool twelveHour = std::string(text).find_first_of("AaPp") != std::string::npos;
    return twelveHour ? (hour >= 1 && hour <= 9) || (hour >= 13 && hour <= 21) : hour <= 9;
}

// Draws the columns from left to right, each kept within its edges. Bitmaps are left out where the
// column is too narrow, and texts wrap only if the row is taller than one line.
void PaintDayRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                 const ListColumn* columns, int)
{
    const DayRow* row = DayRowOf(node);
    if (!row) return;
    // Without column data each column counts as 40 pixels wide, so edge(0) is 40 and edge(1) is 80
    // from the offset.
    auto edge = [&](int column) { return columns ? columns[column].rightEdgePx + xOffset : xOffset + 40 * (column + 1); };
    const int bitmapHeight = std::min(lineHeight, height);
    HBITMAP alarmBitmap = LoadBitmap(nullptr, ResourceId::Named("ALARM"));
    HBITMAP icon = row->icon > 0 ? GetListBitmap(row->icon) : nullptr;
    const int iconWidth = FittedBitmapWidth(icon ? icon : GetListBitmap(1), bitmapHeight);
    const int alarmWidth = FittedBitmapWidth(alarmBitmap, bitmapHeight);
    const int checkWidth = FittedBitmapWidth(State().check, bitmapHeight);

    const int conflicts = DayRowConflictCount(node);
    // No conflict gives no bar, exactly one a green bar, and more than one a red bar.
    HPEN pen = conflicts == 0 ? nullptr : CreatePen(PS_SOLID, kBarWidth, conflicts == 1 ? kGreenBar : kRedBar);
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);

    // Column 0: activity icon and time.
    int left = xOffset;
    if (icon && edge(0) - xOffset > iconWidth + charWidth)
        DrawFittedBitmap(dc, icon, left + charWidth, y, bitmapHeight, edge(0));
    char time[kDateTextSize] = {};
    FormatTimeText(time, row->hour, row->minute, row->second, 0);
    RECT cell{left + (icon ? iconWidth : 0) + charWidth * 3 / 2, y, edge(0), y + height};
    if (OneDigitHour(row->hour, time)) {
        SIZE digit{};
        GetTextExtentPoint32(dc, "1", 1, &digit);
        cell.left += digit.cx;
    }
    DrawText(dc, time, -1, &cell, format);

    // The bar between the time and the text; the strip is kept clear afterwards.
    const int barX = edge(0) + 3;
    if (pen && edge(1) - edge(0) > 4) {
        HPEN previous = SelectObject(dc, pen);
        MoveToEx(dc, barX, y);
        LineTo(dc, barX, y + height + 3);
        // The old pen goes back into the device context, because GDI does not delete a pen that is
        // still selected.
        SelectObject(dc, previous);
        // With the bar at x = 103 the strip from 101 to 105 is closed to later drawing, so the
        // alarm and the text cannot paint over it. It must come after the bar itself, which would
        // otherwise be clipped away as well.
        ExcludeClipRect(dc, barX - kBarWidth / 2 - 1, y, barX + kBarWidth / 2 + 2, y + height + 4);
    }
    if (row->alarm == 1 && edge(1) - edge(0) > alarmWidth + charWidth + 2)
        DrawFittedBitmap(dc, alarmBitmap, edge(0) + charWidth + 2, y, bitmapHeight, edge(1));

    cell = RECT{edge(0) + (row->alarm == 1 ? alarmWidth : 0) + charWidth + 4, y, edge(1), y + height};
    DrawText(dc, row->text, -1, &cell, format);
    cell = RECT{edge(1) + charWidth, y, edge(2), y + height};
    DrawText(dc, row->entryName, -1, &cell, format);
    cell = RECT{edge(2) + charWidth, y, edge(3), y + height};
    DrawText(dc, row->companyLine, -1, &cell, format);
    cell = RECT{edge(3), y, edge(4), y + height};
    DrawText(dc, row->thirdLine, -1, &cell, format | DT_RIGHT);
    if (row->completed && edge(5) - edge(4) > checkWidth)
        DrawFittedBitmap(dc, State().check, edge(4) + charWidth, y, bitmapHeight, edge(5));

    // The pen and the alarm bitmap were made in this call. The activity icons and State().check
    // are shared between paints and must not be deleted here.
    if (pen) DeleteObject(pen);
    if (alarmBitmap) DeleteObject(alarmBitmap);
}

// The activity bitmap's width at the list's measures and a character and a half.
int DayListColumnOffset(int, HDC, int)
{
    HWND list = State().list;
    const int charWidth = GetListCharWidth(list);
    return FittedBitmapWidth(GetListBitmap(1), GetListLineHeight(list)) + charWidth * 3 / 2;
}

// The push and pop must stay paired around the load. The task pane is refreshed only after the
// pop, since it pushes and pops the item list for itself.
void ReloadDay(HWND list)
{
    if (!list) return;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    State().sameTime = 0;
    LoadDayAppointments(list, Calendar().currentDate, Calendar().userId, 1, &State().sameTime, nullptr);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    // The title names the day and the user shown.
    UpdateCalendarTitle(1);
    RefreshCalendarView(0);
}

void StepDay(HWND list, bool backwards)
{
    // A reference to the shared date, so the title and the task pane follow to the new day with
    // the reload.
    CalendarDate& d = Calendar().currentDate;
    if (backwards) StepBackOneDay(&d.day, &d.month, &d.year);
    else StepForwardOneDay(&d.day, &d.month, &d.year);
    ReloadDay(list);
}

HWND CreateDayList(HWND host)
{
    DayViewState& s = State();
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return HWND();
    }
    s.sameTime = 0;
    ItemNode* current = nullptr;
    // The rows are loaded before there is a window, into the item list just pushed, and the list
    // window is then created over them. If that fails, nobody takes the rows and they are freed
    // below before the pop.
    LoadDayAppointments(HWND(), Calendar().currentDate, Calendar().userId, 0, &s.sameTime, &current);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineDayListColumns;
    creation.compare = &CompareDayRows;
    creation.painter = &PaintDayRow;
    creation.eventProc = &DayListEvent;
    creation.headerLines = 1;
    creation.initialLines = 1;
    creation.columnCount = kColumnCount;
    creation.controlId = kDayListKey;
    creation.firstCurrent = current;
    creation.options = kListOptions;
    HWND list = CreateListWindow(host, creation);
    if (list) {
        s.list = list;
        CreateListGridPen(list, PS_SOLID);
        SetListRightClickHandler(list, &ShowListPopupMenu);
        SetListColumnOffsetHook(list, &DayListColumnOffset);
        SetListDragHandler(list, &DragDayAppointment);
        ShowWindow(list, true);
    } else {
        FreeItemList();
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return list;
}

// Runs the window around the appointment list. It passes keys and mouse messages to the view,
// which decides which pane has the focus, and list events to the view's parent.
LRESULT DayListHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    DayViewState& s = State();
    switch (message) {
    case WM_CREATE:
        s.host = host;
        s.eventOwner = GetParent(GetParent(host));
        // A result of -1 makes CreateWindowEx fail; DayViewProc then returns -1 as well, so
        // CreateDayView gives its caller a null window.
        return CreateDayList(host) ? 0 : -1;
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_CALENDAR_LIST_EVENT: return CalendarListHostMessage(host, s.list, s.eventOwner, message, wParam, lParam);
    case WM_LIST_EVENT:
        // The calendar's view keeps its bar in step with the current row.
        if (s.view) SendMessage(GetParent(s.view), message, wParam, lParam);
        return 0;
    case kQueryShown: return 1;
    case kPaneFocusRequest:
        s.focused = host;
        return 1;
    case kRowHasAppointment: {
        const DayRow* row = DayRowOf(reinterpret_cast<const ItemNode*>(lParam));
        // A row with position 0 is a time slot without a stored appointment.
        return row && row->position ? 1 : 0;
    }
    case kPaneKey:
    case kPaneMousePress:
    case kPaneMouseRelease: return s.view ? SendMessage(s.view, message, wParam, lParam) : 0;
    // The task pane beside keeps the day list's font, colours and lines per row.
    case WM_LIST_PROPERTY_CHANGED:
        if (lParam == 0) return 0;
        [[fallthrough]];
    case WM_LIST_ROW_HEIGHT_CHANGED:
        if (HWND pane = DayTaskPaneWindow()) SetUpDayTaskPane(pane, true);
        return 0;
    case WM_DESTROY:
        // Compares first, so that an old host destroyed late does not clear the handles of a newer
        // one.
        if (s.host == host) {
            s.host = HWND();
            s.list = HWND();
        }
        return 0;
    default: return DefWindowProc(host, message, wParam, lParam);
    }
}

// The task pane takes the right quarter of the view; without it the day list
// takes the whole.
void LayOutPanes()
{
    DayViewState& s = State();
    HWND pane = DayTaskPaneWindow();
    // Whole-number division: a width of 803 gives the pane 200 and the list 603. The list takes
    // the remainder, so no gap is left between them.
    const int paneWidth = pane ? s.width / 4 : 0;
    if (s.host) MoveWindow(s.host, 0, 0, s.width - paneWidth, s.height, true);
    if (pane) {
        MoveWindow(pane, s.width - paneWidth, 0, paneWidth, s.height, true);
        SendMessage(pane, 1069, 0, std::max(1, paneWidth - 22));
    }
}

// Owns the two panes and keeps track of which one has the focus. Calendar messages sent to the
// view end here in a reload, a refresh of the task pane or the update of a single row.
LRESULT DayViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    DayViewState& s = State();
    switch (message) {
    case WM_CREATE: {
        s.view = view;
        // The bitmaps come before the host window, because creating the host also creates the
        // list, whose columns and painter use them.
        s.check = LoadBitmap(nullptr, ResourceId::Named("CHECK"));
        LoadListBitmap(kAllListBitmaps);
        // Without the task pane the day list takes the whole view.
        HWND host = CreateWindowEx(0, kDayListHostClass, "", WS_CHILD | WS_VISIBLE, s.client.left, s.client.top,
                                   s.client.right - s.client.left, s.client.bottom - s.client.top, view,
                                   kDayListHostId);
        if (!host) return -1;
        s.focused = host;
        Calendar().dayList = host;
        Calendar().focusList = host;
        // After the day list, whose font and colours the pane copies while it is being set up.
        if (!Calendar().dayTaskPaneHidden) CreateDayTaskPane(view);
        return 0;
    }
    case WM_DESTROY:
        // Comes before the test below, because each view loaded the bitmaps once in its WM_CREATE
        // and has to give them back once, even when it is no longer the current one.
        ReleaseListBitmap(kAllListBitmaps);
        // A view that goes late (with its frame) leaves a newer view's state alone.
        if (s.view != view) return 0;
        ClearCalendarAppearanceMarks();
        // Only the handle is dropped; Windows destroys the pane as a child of the view after this
        // message.
        ForgetDayTaskPane();
        if (s.check) DeleteObject(s.check);
        s = DayViewState{};
        Calendar().dayList = HWND();
        Calendar().focusList = HWND();
        return 0;
    case WM_SIZE:
        s.width = LOWORD(lParam);
        s.height = HIWORD(lParam);
        LayOutPanes();
        return 0;
    case WM_SETFOCUS:
        if (s.focused) SetFocus(s.focused);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Nothing is drawn, but the pair marks the area as valid; without it Windows would keep
        // sending WM_PAINT.
        BeginPaint(view, &paint);
        EndPaint(view, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return s.list && EraseListHostBackground(view, s.list, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_GETDLGCODE: return kWantsKeysAndSelection;
    case WM_CALENDAR_LIST_EVENT: {
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        // The event code is in the high word of wParam and its argument in the low word; a null
        // handle in lParam means the day list.
        FireListWindowEvent(HIWORD(wParam), list ? list : s.list, HandleToParam(GetMainFrameWindow()),
                            LOWORD(wParam), nullptr);
        return 0;
    }
    case WM_CALENDAR_APPOINTMENT_CHANGED:
        UpdateDayRowForAppointment(static_cast<int>(wParam), static_cast<std::int32_t>(lParam), s.list);
        return 0;
    case WM_CALENDAR_FOLDER_CLOSED:
    case WM_CALENDAR_RELOAD_DAY:
    case WM_CALENDAR_RELOAD:
        ReloadDay(s.list);
        return 0;
    case WM_CALENDAR_REFRESH_VIEW:
        RefreshCalendarView(0);
        return 0;
    case kPaneMousePress:
    case kPaneMouseRelease: {
        // The pane clicked in (the list under it has the focus) becomes the focused one.
        HWND pane = DayTaskPaneWindow();
        HWND focus = GetFocus();
        const bool inPane = pane && (focus == pane || IsChild(pane, focus));
        HWND chosen = inPane ? pane : s.host;
        if (chosen) {
            s.focused = chosen;
            Calendar().focusList = chosen;
            // A click in the task pane has already given its list the focus, so only the day
            // list's host needs to be given it here.
            if (!inPane) SetFocus(chosen);
        }
        return 0;
    }
    case kPaneKey: {
        // Tab moves between the day list and the task pane.
        HWND pane = DayTaskPaneWindow();
        if (!pane || !s.host) return 0;
        s.focused = s.focused == pane ? s.host : pane;
        Calendar().focusList = s.focused;
        SetFocus(s.focused);
        return 0;
    }

    default: return DefWindowProc(view, message, wParam, lParam);
    }
}

}  // namespace

// Registers both classes on the first call. Later calls return at once when the view class exists,
// so a view class must always be registered along with its host class.
bool RegisterCalendarListViewClasses(const char* viewClass, WNDPROC viewProcedure, const char* hostClass,
                                     WNDPROC hostProcedure)
{
    WNDCLASS existing;
    if (GetClassInfo(viewClass, &existing)) return true;
    if (!RegisterListWindowClasses()) return false;
    for (auto [name, procedure] : {std::pair{viewClass, viewProcedure}, std::pair{hostClass, hostProcedure}}) {
        WNDCLASS c;
        c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = procedure;
        c.lpszClassName = name;
        if (!RegisterClass(c)) return false;
    }
    return true;
}

HWND CreateDayView(HWND parent)
{
    DayViewState& s = State();
    if (!RegisterCalendarListViewClasses(kDayViewClass, &DayViewProc, kDayListHostClass, &DayListHostProc))
        return HWND();
    SetDaySlotMinutes(GetTimeSlotMinutes());
    // Must be done before the window is created: WM_CREATE runs inside CreateWindowEx and sizes
    // the list host from s.client. The slot length and list settings are likewise set first,
    // because the rows are loaded during that call.
    GetClientRect(parent, &s.client);
    ResetCalendarAppearance(0);
    LoadListSettings(kEveryListSetting, kDayListKey, HWND());
    return CreateWindowEx(0, kDayViewClass, "", WS_CHILD | WS_VISIBLE, s.client.left, s.client.top,
                          s.client.right - s.client.left, s.client.bottom - s.client.top, parent, kDayViewId);
}

HWND DayListWindow() { return State().list; }

int* DayViewSameTimeCounter() { return &State().sameTime; }

void ReloadDayView() { ReloadDay(State().list); }

void StepDayView(int backwards)
{
    State().sameTime = 0;
    StepDay(State().list, backwards != 0);
    if (State().focused) SetFocus(State().focused);
}

// An existing pane is destroyed even when one is to be shown, so showing always gives a newly
// loaded pane. The focus record returns to the day list in both cases, so that it cannot keep the
// handle of the destroyed window.
void ShowDayTaskPane(int hide)
{
    DayViewState& s = State();
    if (HWND pane = DayTaskPaneWindow()) {
        ForgetDayTaskPane();
        DestroyWindow(pane);
    }
    if (!hide && s.view) CreateDayTaskPane(s.view);
    s.focused = s.host;
    Calendar().focusList = s.host;
    // The view's size has not changed, so its last size is sent again to make it divide the space
    // anew and give the new pane a width.
    if (s.view) SendMessage(s.view, WM_SIZE, 0, MAKELPARAM(s.width, s.height));
}

// Only a changed appointment is placed singly; other kinds reload the whole day. The list's own
// rows are bound to the shared item list for the change and stored back before the pop.
void UpdateDayRowForAppointment(int kind, std::int32_t position, HWND list)
{
    if (!list) return;
    if (kind != kAppointmentChanged) {
        ReloadDay(list);
        return;
    }
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    ItemNode** current = BindListWindowList(list);
    ItemNode* remembered = current ? *current : nullptr;
    const DayRow* row = DayRowOf(remembered);
    // Taken before the appointment is placed, so the search for the nearest row does not have to
    // read the remembered row afterwards. Without a current row the time is 0:00.
    const int hour = row ? row->hour : 0, minute = row ? row->minute : 0;
    ItemNode* placed = PlaceAppointmentInDay(position, Calendar().currentDate, remembered, &State().sameTime, current);
    // The moved appointment becomes the current row if it landed in another row; otherwise the row
    // closest to the earlier time is chosen.
    ItemNode* chosen = placed && placed != remembered ? placed : FindDayRowNear(current ? *current : nullptr, hour, minute);
    if (current) *current = chosen;
    StoreListWindowList(list);
    ResetListWindowTop(list, chosen, false, false);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

int DayListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2, void*)
{
    switch (code) {
    case kListEventNew:
    case kListEventDrop:
        // kNewAppointmentCommand in either argument takes the place of the event code, so
        // NewAppointmentAtRow can tell that command from the other ways to start an appointment. A
        // drop keeps its own code.
        NewAppointmentAtRow(list, current,
                            code == kListEventNew && (arg1 == kNewAppointmentCommand || arg2 == kNewAppointmentCommand)
                                ? kNewAppointmentCommand
                                : code);
        break;
    case kListEventCommand4:
        if (!DeleteMarkedAppointments(list)) {
            UnmarkAllItems();
            UpdateListWindow(list, nullptr, false, false);
        } else {
            ReloadDay(list);
        }
        break;
    case kListEventOpen:
        // The low byte of arg2 is compared with the column index: opening a row in column 5, the
        // check mark, completes appointments instead of editing one.
        if ((arg2 & 0xFF) == kCompletedColumn) CompleteMarkedAppointments(list);
        else if (EditDayRowAppointment(list, current)) ReloadDay(list);
        break;
    case kListEventPrint: PrintDayList(list); break;
    case kListEventTransfer:
        if (GetCalendarTransferHandlers().dayList) GetCalendarTransferHandlers().dayList(list);
        break;
    case kListEventCtrlLeft:
    case kListEventCtrlRight:
        State().sameTime = 0;
        StepDay(list, code == kListEventCtrlLeft);
        break;
    default: break;
    }
    return -1;
}

// Returns -1, 0 or 1; the first part that differs decides, so 9:59:59 comes before 10:00:00.
int CompareTimeValues(int hour1, int minute1, int second1, int hour2, int minute2, int second2)
{
    if (hour1 != hour2) return hour1 < hour2 ? -1 : 1;
    if (minute1 != minute2) return minute1 < minute2 ? -1 : 1;
    if (second1 != second2) return second1 < second2 ? -1 : 1;
    return 0;
}

void StepForwardOneDay(int* day, int* month, int* year)
{
    // Still uses the old month and year. From 31 December 2023 the day becomes 32, which is over
    // 31, so it turns to 1, month 13 turns to 1 and the year to 2024.
    if (++*day <= DaysInMonth(*month, *year)) return;
    *day = 1;
    if (++*month > 12) {
        *month = 1;
        ++*year;
    }
}

void StepBackOneDay(int* day, int* month, int* year)
{
    if (--*day >= 1) return;
    // Month and year are settled before the day is looked up: 1 March 2024 goes to day 0, then to
    // February, whose length in 2024 gives the 29th.
    if (--*month < 1) {
        *month = 12;
        --*year;
    }
    *day = DaysInMonth(*month, *year);
}

// Takes its windows as arguments and does not touch State(), so a host window with another state
// can use it too. list may be null while the host is still being created.
LRESULT CalendarListHostMessage(HWND host, HWND list, HWND eventOwner, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (list) {
            LayoutListWindow(host, LOWORD(lParam), HIWORD(lParam), 0);
            SpreadListColumns(list);
        }
        return 0;
    case WM_SETFOCUS:
        if (list) SetFocus(list);
        return 0;
    case WM_PAINT: ValidateRect(host, nullptr); return 0;
    case WM_ERASEBKGND: return list && EraseListHostBackground(host, list, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_CALENDAR_LIST_EVENT: {
        HWND from = HandleFromParam(static_cast<std::intptr_t>(lParam));
        FireListWindowEvent(HIWORD(wParam), from ? from : list, HandleToParam(eventOwner), LOWORD(wParam), nullptr);
        return 0;
    }
    default: return DefWindowProc(host, message, wParam, lParam);
    }
}
