#include "calendar/appointment_seams.h"

#include <cstdint>
#include <cstring>

#include "calendar/appointment_alarm.h"
#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_state.h"
#include "calendar/date_time_chooser.h"
#include "calendar/day_operations.h"
#include "calendar/day_task_pane.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "folders/in_out_board.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/alarm_check.h"
#include "tasks/hotlist_operations.h"
#include "tasks/task_dialog.h"

namespace {

// The open calendar shows the appointments again when they are the logged-in
// user's.
void ReloadOwnCalendar() {
    const CalendarState& calendar = Calendar();
    if (IsWindow(calendar.viewWindow) && CollateCompare(calendar.userId, CurrentUserId) == 0)
        PostMessage(calendar.viewWindow, WM_CALENDAR_RELOAD, 0, 0);
}

// The board's copy of the record goes through the screen in AppointmentBuffer;
// the board writes it back. Opened from the board, the users of a shared
// appointment stay and no line goes to the open notes.
int RunBoardAppointmentDialog(HWND parent, const char* owner, void* appointment) {
    auto* record = static_cast<AppointmentRecord*>(appointment);
    const AppointmentRecord kept = AppointmentBuffer;
    AppointmentBuffer = *record;
    RecurrencePattern pattern;
    const int answer = RunAppointmentDialog(parent, 1, 1, 0, &pattern, owner, 1, 0);
    if (answer == 1) *record = AppointmentBuffer;
    AppointmentBuffer = kept;
    if (answer != 1) return IDCANCEL;
    // The board writes the record once this returns; the posted reload comes after.
    const CalendarState& calendar = Calendar();
    if (IsWindow(calendar.viewWindow)) PostMessage(calendar.viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    return IDOK;
}

// The series the Hotlist's last appointment screen returned, for the steps after
// the Hotlist wrote the record.
RecurrencePattern hotlistPattern;

int EditHotlistAppointmentScreen(HWND owner) {
    return RunAppointmentDialog(owner, 0, 1, kAppointmentEntryEdit, &hotlistPattern, CurrentUserId, 0, 0);
}

bool AfterHotlistAppointmentEdit(HWND owner, const CalendarDate& dateBefore, const ClockTime& startBefore) {
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = true;
    request.pattern = hotlistPattern;
    request.calendarUser = CurrentUserId;
    request.dateBefore = dateBefore;
    request.startBefore = startBefore;
    request.refreshKind = kSeriesRefreshHotlist;
    return CarryEditedAppointment(request);
}

bool CarryHotlistChange(HWND owner, int scope) { return CarryAppointmentChange(owner, scope, kSeriesRefreshHotlist); }

int DeleteHotlistAppointment(HWND owner, int* deleted) {
    return DeleteAppointmentWithCopies(CurrentUserId, GetBusyWindow(), owner, kDeleteBusyHotlist, deleted,
                                       &AppointmentBuffer);
}

// The task screen's free-time button: one slot on the owner's week.
int ChooseTaskTime(HWND owner, CalendarDate* date, ClockTime* time, const char* userId) {
    ChooserRequest request;
    request.date = *date;
    request.start = *time;
    request.startGiven = time->hour != 0 || time->minute != 0;
    request.endField = false;
    request.userId = userId;
    if (ChooseDateTime(owner, &request) != 1) return 0;
    *date = request.date;
    *time = request.start;
    return 1;
}

}  // namespace

void InstallAppointmentSeams() {
    // The board's other seams are the calendar window's to fill.
    BoardCalendarSeams board = GetBoardCalendarSeams();
    board.runAppointmentDialog = &RunBoardAppointmentDialog;
    SetBoardCalendarSeams(board);

    HotlistCalendarSeams hotlist = GetHotlistCalendarSeams();
    hotlist.editAppointment = &EditHotlistAppointmentScreen;
    // The Hotlist's "cancel stops the questions" is the day view's answer memory.
    hotlist.askFollowUp = &AskFollowUpForTaskList;
    hotlist.appointmentsChanged = &ReloadOwnCalendar;
    hotlist.tasksChanged = [] { RefreshCalendarView(1); };
    hotlist.afterAppointmentEdit = &AfterHotlistAppointmentEdit;
    hotlist.askChangeScope = &AskSharedChangeScope;
    hotlist.carryChange = &CarryHotlistChange;
    hotlist.deleteAppointment = &DeleteHotlistAppointment;
    SetHotlistCalendarSeams(hotlist);

    TaskCalendarSeams task = GetTaskCalendarSeams();
    task.checkAppointmentConflicts = &CheckAppointmentConflicts;
    task.chooseTaskTime = &ChooseTaskTime;
    SetTaskCalendarSeams(task);

    AlarmCheckCalendarSeams alarms = GetAlarmCheckCalendarSeams();
    alarms.answerSharedAppointment = &AnswerSharedAppointment;
    alarms.showAppointmentAlarm = &ShowAppointmentAlarm;
    SetAlarmCheckCalendarSeams(alarms);
}
