#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"

namespace {

constexpr int kWeekSlotScreen = 212;
constexpr std::uint16_t kWeekSlotHelp = 51282;
constexpr int kDays = 7;
// Controls of the screen.
constexpr int kSlotList = 102;
constexpr int kEditButton = 103;
constexpr int kDeleteButton = 104;
constexpr int kFirstDayName = 105;    // to 111
constexpr int kFirstDayNumber = 112;  // to 118
// Texts.
constexpr int kWeekdayNameText = 32826;  // Sunday first
constexpr int kCloseText = 900;
constexpr int kDeleteQuestion = 940;
constexpr int kCaptionText = 1978;
constexpr std::uint32_t kEntryAppointmentDeleted = 0x100000;

WeekSlotSource slotSource = nullptr;
// The row the screen and its operations work on.
WeekSlot shownSlot;

CalendarDate DayOfRow(int row) {
    CalendarDate day = shownSlot.firstDay;
    AddDaysToCalendarDate(&day, row);
    return day;
}

void TellView(int change, std::int32_t position) {
    HWND view = Calendar().viewWindow;
    if (IsWindow(view)) PostMessage(view, WM_CALENDAR_APPOINTMENT_CHANGED, static_cast<WPARAM>(change), position);
}

// The weekly view shows the week again; the row is taken from it anew.
void ReloadView() {
    HWND view = Calendar().viewWindow;
    if (IsWindow(view)) PostMessage(view, WM_CALENDAR_RELOAD, 0, 0);
    WeekSlot fresh;
    if (slotSource != nullptr && slotSource(&fresh)) shownSlot = fresh;
}

std::string OwnerOf(const AppointmentRecord& a) { return std::string(a.owner, strnlen(a.owner, sizeof a.owner)); }

// The appointment of the row, read into *record: false when the position holds
// none of the shown calendar's appointments of that day (gone, or its place
// taken by another since the row was made).
bool ReadRowAppointment(int row, AppointmentRecord* record) {
    const std::int32_t position = shownSlot.positions[row];
    return position != 0 && ReadAppointmentAt(position, kNoLock, record) == 0 &&
           CollateCompare(OwnerOf(*record).c_str(), Calendar().userId) == 0 &&
           CompareDates(record->startDateValue, DayOfRow(row)) == 0;
}

// One line of the list: line breaks of the text become blanks.
std::string RowText(const AppointmentRecord& a) {
    std::string text(a.text, strnlen(a.text, sizeof a.text));
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void FillSlotList(HWND list, int selected) {
    SendMessage(list, WM_SETREDRAW, 0);
    SendMessage(list, LB_RESETCONTENT);
    AppointmentRecord record{};
    for (int row = 0; row < kDays; ++row) {
        // A row whose appointment is no longer there is empty, so that nothing
        // acts on a position that has lost its record.
        if (!ReadRowAppointment(row, &record)) shownSlot.positions[row] = 0;
        const std::string text = shownSlot.positions[row] != 0 ? RowText(record) : std::string();
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(row), shownSlot.positions[row]);
    }
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected >= 0 && selected < kDays ? selected : 0));
    SendMessage(list, WM_SETREDRAW, 1);
}

void ShowDayLabels(HWND window) {
    for (int row = 0; row < kDays; ++row) {
        const CalendarDate day = DayOfRow(row);
        SetDlgItemText(window, kFirstDayName + row,
                       Text(kWeekdayNameText + DayOfWeek(day.year, day.month, day.day)).substr(0, 3));
        char number[8] = {};
        std::snprintf(number, sizeof number, "%02d", day.day);
        SetDlgItemText(window, kFirstDayNumber + row, number);
    }
}

// The list's seven rows stand beside the seven day labels.
void PlaceList(HWND window, PVSCREEN screen) {
    const int top = PvGetFieldTop(screen, kFirstDayName);
    const int bottom = PvGetFieldTop(screen, kFirstDayName + kDays - 1) +
                       PvGetFieldHeight(screen, kFirstDayName + kDays - 1);
    MoveWindow(GetDlgItem(window, kSlotList), PvGetFieldLeft(screen, kSlotList), top,
               PvGetFieldWidth(screen, kSlotList), bottom - top);
}

// Each day's labels stand level with its row, whatever height the font gives a row.
void AlignDayLabels(HWND window, PVSCREEN screen) {
    HWND list = GetDlgItem(window, kSlotList);
    for (int row = 0; row < kDays; ++row) {
        RECT item{};
        if (SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) == LB_ERR)
            return;
        POINT top{0, item.top};
        MapWindowPoints(list, window, &top, 1);
        for (int id : {kFirstDayName + row, kFirstDayNumber + row})
            MoveWindow(GetDlgItem(window, id), PvGetFieldLeft(screen, id), top.y, PvGetFieldWidth(screen, id),
                       item.bottom - item.top);
    }
}

// The row's position after the appointment at `position` was written: it stays
// in the row while it lies on the row's day.
void PlaceWritten(int row, std::int32_t position) {
    shownSlot.positions[row] =
        CompareDates(AppointmentBuffer.startDateValue, DayOfRow(row)) == 0 ? position : 0;
}

bool LinksEntry(const AppointmentRecord& a) { return a.entry.IDentification[0] != '\0'; }

// The selected row and its position; false when no row is selected.
bool SelectedRow(HWND list, int* selected, int* row, std::int32_t* position) {
    *row = static_cast<int>(SendMessage(list, LB_GETCURSEL));
    if (*row < 0 || *row >= kDays) return false;
    if (selected != nullptr) *selected = *row;
    *position = static_cast<std::int32_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(*row)));
    return true;
}

// Reads the row's appointment with a lock into AppointmentBuffer: 0 read; 1 it
// is gone (said, the view told); -1 otherwise (locked, or of a calendar the user
// may not work on).
int LockRowAppointment(int row, std::int32_t position) {
    const int status = ReadAppointmentAt(position, kLockNoWait);
    if (IsAppointmentGone(status)) {
        ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
        TellView(kAppointmentRemoved, position);
        shownSlot.positions[row] = 0;
        return 1;
    }
    // The row's position came from the view; the record's own calendar is asked too.
    if (status != 0 || !RefuseUnlessMayWorkOnCalendarOf(OwnerOf(AppointmentBuffer).c_str())) {
        UnlockAppointments();
        return -1;
    }
    return 0;
}

LRESULT WeekSlotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const PVSCREEN screen = PvGetScreen(window);
        CenterWindowOnScreen(window);
        ShowDayLabels(window);
        char time[kDateTextSize] = {};
        FormatTime(shownSlot.time, time, 0);
        SetWindowText(window, time + Text(kCaptionText));
        PlaceList(window, screen);
        FillSlotList(GetDlgItem(window, kSlotList), 0);
        AlignDayLabels(window, screen);
        // The buttons follow the rights; the operations ask again.
        const bool may = MayWorkOnCalendarOf(Calendar().userId);
        EnableWindow(GetDlgItem(window, kEditButton), may);
        EnableWindow(GetDlgItem(window, kDeleteButton), may);
    } else if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        HWND list = GetDlgItem(window, kSlotList);
        int selected = 0;
        int changed = 0;
        if ((id == kEditButton && code == BN_CLICKED) || (id == kSlotList && code == LBN_DBLCLK)) {
            changed = EditWeekSlotAppointment(window, list, &selected);
        } else if (id == kDeleteButton && code == BN_CLICKED) {
            if (RefuseUnlessMayWorkOnCalendarOf(Calendar().userId) && AskOkCancel(kDeleteQuestion, MB_DEFBUTTON2))
                changed = DeleteWeekSlotAppointment(window, list, &selected);
        } else {
            return PvDefDialogProc(window, message, wParam, lParam);
        }
        if (changed == 1) {
            FillSlotList(list, selected);
            SetDlgItemText(window, IDCANCEL, Text(kCloseText));
        }
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

void SetWeekSlotSource(WeekSlotSource source) { slotSource = source; }

int RunWeekSlotDialog(HWND owner) {
    WeekSlot slot;
    if (slotSource == nullptr || !slotSource(&slot)) return 0;
    shownSlot = slot;
    const PVSCREEN screen = PvLoadScreen(nullptr, kWeekSlotScreen, owner, &WeekSlotProc);
    if (screen == 0) {
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kWeekSlotHelp);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return static_cast<int>(result);
}

// 1 whenever something was written, not only when the weekly view reloads: the
// screen's row must show what was written, or a second edit of a day that was
// empty would add the appointment a second time.
int EditWeekSlotAppointment(HWND owner, HWND list, int* selected) {
    int row = 0;
    std::int32_t position = 0;
    if (!SelectedRow(list, selected, &row, &position)) return 0;
    const char* user = Calendar().userId;
    if (!RefuseUnlessMayWorkOnCalendarOf(user)) return 0;
    const bool stored = position != 0;
    if (stored) {
        if (const int locked = LockRowAppointment(row, position); locked != 0) return locked == 1 ? 1 : 0;
    } else {
        InitAppointmentRecord(&AppointmentBuffer);
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, user);
        AppointmentBuffer.startDateValue = DayOfRow(row);
        AppointmentBuffer.startTimeValue = shownSlot.time;
        AppointmentBuffer.endTimeValue = ClockTime{};
    }
    const bool wasCompleted = AppointmentBuffer.completed != 0;
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = stored;
    request.calendarUser = user;
    request.dateBefore = AppointmentBuffer.startDateValue;
    request.startBefore = AppointmentBuffer.startTimeValue;
    request.refreshKind = kSeriesRefreshCalendarDialog;
    if (RunAppointmentDialog(owner, 0, stored ? 1 : 0, kAppointmentEntryNew, &request.pattern, user, 0, 0) != 1 ||
        AppointmentBuffer.text[0] == '\0') {
        UnlockAppointments();
        return 0;
    }
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    if (saved.status != 0) {
        UnlockAppointments();
        return 0;
    }
    position = saved.position;
    if (stored) UpdateHotlistAppointment(kHotlistRowRebuild, position);
    bool reload = saved.seriesWritten;
    if (!reload) TellView(stored ? kAppointmentChanged : kAppointmentAdded, stored ? position : 0);
    UnlockAppointments();
    if (stored && !wasCompleted && AppointmentBuffer.completed != 0 &&
        AskScheduleFollowUp(owner, HWND(), 0, position, nullptr))
        reload = true;
    if (reload) ReloadView();
    PlaceWritten(row, position);
    return 1;
}

int DeleteWeekSlotAppointment(HWND owner, HWND list, int* selected) {
    int row = 0;
    std::int32_t position = 0;
    if (!SelectedRow(list, selected, &row, &position) || position == 0) return 0;
    const char* user = Calendar().userId;
    if (!RefuseUnlessMayWorkOnCalendarOf(user)) return 0;
    if (const int locked = LockRowAppointment(row, position); locked != 0) return locked == 1 ? 1 : 0;
    const EntryKey entry = AppointmentBuffer.entry;
    const bool linked = LinksEntry(AppointmentBuffer);
    int deleted = 0;
    const int handled = DeleteAppointmentWithCopies(user, HWND(), owner, kDeleteBusyNone, &deleted, &AppointmentBuffer);
    int result = 0;
    if (handled == 1 || handled == -2) {
        // The record went with its copies or its series: the week is shown anew.
        result = 1;
        ReloadView();
    } else if (handled == 0) {
        if (const int status = DeleteAppointment(&AppointmentBuffer); status != 0) {
            ReportRecordError(status, 2, 0);
        } else {
            UpdateHotlistAppointment(kHotlistRowRemove, position);
            TellView(kAppointmentRemoved, position);
            result = 1;
        }
    }
    if (result == 1 && linked) TouchEntryRecord(kEntryAppointmentDeleted, entry.IDentification, entry.Contact_Number, 0);
    UnlockAppointments();
    return result;
}
