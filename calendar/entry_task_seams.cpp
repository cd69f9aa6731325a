#include "calendar/entry_task_seams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "calendar/appointment_dialog.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/calendar_window.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"

namespace {

// The appointment screen for a row of the list, in the calendar of the row's
// owner; the record (current and locked) is written with its copies and series.
int EditEntryAppointment(HWND owner, const char* userId)
{
    const CalendarDate dateBefore = AppointmentBuffer.startDateValue;
    const ClockTime startBefore = AppointmentBuffer.startTimeValue;
    RecurrencePattern pattern;
    if (RunAppointmentDialog(owner, 0, 1, kAppointmentEntryEdit, &pattern, userId, 0, 1) != 1) return 0;
    if (!AppointmentBuffer.text[0]) return 0;
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = true;
    request.pattern = pattern;
    request.calendarUser = userId;
    request.dateBefore = dateBefore;
    request.startBefore = startBefore;
    request.refreshKind = kSeriesRefreshEntryTaskList;
    const AppointmentSaveResult result = SaveAppointmentAfterDialog(request);
    return result.status == 0 ? 1 : 0;
}

bool CarryEntryChange(HWND owner, int scope) { return CarryAppointmentChange(owner, scope, kSeriesRefreshEntryTaskList); }

// The list shows its own busy window; the copies' deletion counts in it.
int DeleteEntryAppointment(HWND owner, const char* userId, int* deleted)
{
    return DeleteAppointmentWithCopies(userId, GetBusyWindow(), owner, kDeleteBusyList, deleted, &AppointmentBuffer);
}

// The shown calendar reloads, and with it the day's task pane.
void EntryTasksChanged()
{
    const CalendarState& calendar = Calendar();
    if (IsWindow(calendar.viewWindow)) PostMessage(calendar.viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    RefreshCalendarView(1);
}

// The entry of the focused daily list's current row: an appointment of the
// day list or a task of the day task pane.
int ActiveCalendarEntry(EntryKey* entry)
{
    CCalendarView* view = OpenCalendarView();
    const CalendarState& calendar = Calendar();
    if (!view || GetActiveView() != view->GetSafeHwnd()) return -1;
    if (calendar.viewType != kCalendarDailyView || !calendar.focusList) return -1;
    if (!DayViewItemEntry(GetFirstChildWindow(calendar.focusList), entry)) return 0;
    // Another user's calendar may name an entry the viewer may not open: its
    // name stays out of the list's caption.
    const auto& mayAccess = GetFrameworkSeams().mayAccessEntry;
    if (entry->IDentification[0] && mayAccess && !mayAccess(entry->IDentification, entry->Contact_Number)) return 0;
    return 1;
}

}  // namespace

void InstallEntryTaskSeams()
{
    EntryTaskCalendarSeams seams = GetEntryTaskCalendarSeams();
    seams.editAppointment = &EditEntryAppointment;
    seams.askChangeScope = &AskSharedChangeScope;
    seams.carryChange = &CarryEntryChange;
    seams.deleteAppointment = &DeleteEntryAppointment;
    seams.askFollowUp = &AskFollowUpForTaskList;
    seams.mayChangeCalendarOf = &RefuseUnlessMayWorkOnCalendarOf;
    seams.calendarChanged = &EntryTasksChanged;
    seams.activeViewEntry = &ActiveCalendarEntry;
    SetEntryTaskCalendarSeams(seams);
}
