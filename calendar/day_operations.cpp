/*
 * Carries out what the user does with appointments in the day list: create, edit, delete,
 * complete, and schedule a follow-up. AppointmentBuffer is the shared state: a record is read or
 * initialised there, the dialog changes it and the save takes it from there, so reading another
 * record replaces what a caller still holds. Walks over the rows run inside a DayListRun, which
 * borrows the window's list and shows it again when its scope ends. Changes that reach beyond one
 * row are followed by ReloadDayView or a posted reload of the calendar window.
 */
#include "calendar/day_operations.h"

#include <cstring>
#include <string>
#include <vector>

#include "addressbook/windows/history_notes.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_save.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "calendar/day_rows.h"
#include "calendar/day_view.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kDeleteQuestion = 446;
constexpr int kEditEntryType = 16;
constexpr int kNewEntryType = 2;
constexpr int kNewForEntryType = 64;
// Change kinds of the linked entry.
constexpr std::uint32_t kEntryAppointmentAdded = 0x40000;
constexpr std::uint32_t kAppointmentChangedKind = 0x80000;
constexpr std::uint32_t kAppointmentDeleted = 0x100000;

bool Locked(int status) { return IsAppointmentLocked(status); }

// Such an appointment has further records, so a change to it must also go through
// CarryAppointmentChange.
bool SharedOrRepeating(const AppointmentRecord& a) { return a.shareGroup != 0 || a.recurrenceId != 0; }

// AppointmentBuffer after the screen's OK, into the shown user's calendar with
// its copies and series: the position, 0 when it could not be stored
// (reported). *othersChanged: records besides this one were written.
std::int32_t SaveShownUsersAppointment(HWND owner, bool stored, const RecurrencePattern& pattern,
                                       const CalendarDate& dateBefore, const ClockTime& startBefore,
                                       bool* othersChanged)
{
    AppointmentSaveRequest request;
    request.owner = owner;
    request.stored = stored;
    request.pattern = pattern;
    request.calendarUser = Calendar().userId;
    request.dateBefore = dateBefore;
    request.startBefore = startBefore;
    request.refreshKind = kSeriesRefreshCalendar;
    const AppointmentSaveResult saved = SaveAppointmentAfterDialog(request);
    // Set before the status is looked at, so the caller gets it even when 0 is returned. Null is
    // allowed for callers that do not need it.
    if (othersChanged) *othersChanged = saved.seriesWritten;
    return saved.status == 0 ? saved.position : 0;
}

// Posted, not sent: the reload runs after the current operation has returned to the message loop.
// Without a calendar window nothing happens.
void TellCalendarView()
{
    if (IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
}

bool LinksEntry(const AppointmentRecord& a) { return a.entry.IDentification[0] != '\0'; }

// Borrows the day list's list for work on its rows and shows the result after.
class DayListRun {
 public:
    // When the push fails the error is reported and window stays null, so each user of the class
    // must test window before touching rows.
    explicit DayListRun(HWND list) : list_(list)
    {
        pushed_ = PushItemList() != 0;
        if (!pushed_) {
            ReportError(32772, 0, 2);
            return;
        }
        window = LoadListWindowList(list);
    }
    // The order matters: the rows go back to the window and are drawn while the borrowed list is
    // still the current one, and only then is the earlier list restored. After a failed push
    // neither step runs.
    ~DayListRun()
    {
        if (window) {
            StoreListWindowList(list_);
            UpdateListWindow(list_, window->current, true, false);
        }
        if (pushed_ && !PopItemList()) ReportError(32773, 0, 1);
    }
    // A copy would store and pop a second time for one push.
    DayListRun(const DayListRun&) = delete;
    DayListRun& operator=(const DayListRun&) = delete;

    ListWindowData* window = nullptr;

 private:
    HWND list_;
    bool pushed_ = false;
};

// The marked rows, or the current one when none is marked.
std::vector<ItemNode*> RowsToWork(const ListWindowData* window)
{
    // Walks the current item list, so a DayListRun must be alive. The result is empty when nothing
    // is marked and there is no current row.
    std::vector<ItemNode*> rows;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->flags & kItemMarked) rows.push_back(node);
    if (rows.empty() && window && window->current) rows.push_back(window->current);
    return rows;
}

// Puts the appointment just stored into the day list and makes its row current.
void ShowStoredAppointment(HWND list, std::int32_t position)
{
    DayListRun run(list);
    if (!run.window) return;
    // Kept apart because PlaceAppointmentInDay is given the address of current and may change it.
    // The row left in current is the one the destructor of run shows.
    ItemNode* remembered = run.window->current;
    ItemNode* placed = PlaceAppointmentInDay(position, Calendar().currentDate, remembered, DayViewSameTimeCounter(),
                                             &run.window->current);
    if (placed && placed != remembered) run.window->current = placed;
}

}  // namespace

bool MayChangeShownCalendar() { return RefuseUnlessMayWorkOnCalendarOf(Calendar().userId); }

int RunDayAppointmentDialog(HWND owner, int stored, int entryType, RecurrencePattern* pattern)
{
    return RunAppointmentDialog(owner, 0, stored, entryType, pattern, Calendar().userId, 0, 0);
}

// Returns 1 only once the appointment is stored. No row, no right to the calendar, a cancelled
// dialog, an empty text or a failed save all give 0.
int NewAppointmentAtRow(HWND list, ItemNode** current, int entryType)
{
    const DayRow* row = current ? DayRowOf(*current) : nullptr;
    if (!row || !MayChangeShownCalendar()) return 0;
    InitAppointmentRecord(&AppointmentBuffer);
    const CalendarDate rowDate{row->year, row->month, row->day};
    AppointmentBuffer.startDateValue = rowDate;
    AppointmentBuffer.startTimeValue = ClockTime{row->hour, row->minute, 0};
    AppointmentBuffer.endTimeValue = ClockTime{};
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
    RecurrencePattern pattern;
    if (RunDayAppointmentDialog(list, 0, entryType, &pattern) != 1 || !AppointmentBuffer.text[0]) return 0;
    bool othersChanged = false;
    const std::int32_t position = SaveShownUsersAppointment(list, false, pattern, CalendarDate{}, ClockTime{},
                                                            &othersChanged);
    if (!position) return 0;
    // The user may have picked another day in the dialog. For a row of 12 May and a chosen date of
    // 14 May the appointment is stored, but this list stays as it is.
    if (CompareDates(AppointmentBuffer.startDateValue, rowDate) == 0) ShowStoredAppointment(list, position);
    if (othersChanged) TellCalendarView();
    return 1;
}

// A row with position 0 is a free slot and leads to a new appointment, any other to an edit of the
// stored one. The result does not tell success: 1 is returned only when the record turned out to
// be gone, 0 in all other cases, a successful save included.
int EditDayRowAppointment(HWND list, ItemNode** current)
{
    DayRow* row = current ? DayRowOf(*current) : nullptr;
    if (!row || !MayChangeShownCalendar()) return 0;
    (*current)->flags &= static_cast<std::uint8_t>(~kItemMarked);
    std::int32_t position = row->position;
    const bool stored = position != 0;
    bool wasCompleted = false;
    CalendarDate dateBefore{};
    ClockTime startBefore{};
    if (stored) {
        // The record is read with a lock that lasts while the dialog is open, so every way out
        // below has to release it.
        const int status = ReadAppointmentAt(position, kLockNoWait);
        if (IsAppointmentGone(status)) {
            // The row becomes a free slot, so the next edit on it starts a new appointment instead
            // of looking for the missing record.
            row->position = 0;
            ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
            return 1;
        }
        if (status != 0) {
            UnlockAppointments();
            return 0;
        }
        // Taken now because the dialog overwrites AppointmentBuffer; the save needs the old date
        // and start, and the follow-up question the old completed state.
        wasCompleted = AppointmentBuffer.completed != 0;
        dateBefore = AppointmentBuffer.startDateValue;
        startBefore = AppointmentBuffer.startTimeValue;
    } else {
        InitAppointmentRecord(&AppointmentBuffer);
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, Calendar().userId);
        AppointmentBuffer.startDateValue = CalendarDate{row->year, row->month, row->day};
        AppointmentBuffer.startTimeValue = ClockTime{row->hour, row->minute, 0};
    }
    RecurrencePattern pattern;
    if (RunDayAppointmentDialog(list, stored ? 1 : 0, kEditEntryType, &pattern) != 1 || !AppointmentBuffer.text[0]) {
        UnlockAppointments();
        return 0;
    }
    bool othersChanged = false;
    position = SaveShownUsersAppointment(list, stored, pattern, dateBefore, startBefore, &othersChanged);
    if (!position) {
        UnlockAppointments();
        return 0;
    }
    if (stored) UpdateHotlistAppointment(kHotlistRowRebuild, position);
    ShowStoredAppointment(list, position);
    UnlockAppointments();
    // Asked only when this edit turned an open appointment into a completed one. The buffer is
    // tested first, since AskScheduleFollowUp reads into it again. The follow-up is not placed in
    // the list by that call, hence the reload below.
    if (!wasCompleted && AppointmentBuffer.completed && AskScheduleFollowUp(list, HWND(), 0, position, nullptr))
        othersChanged = true;
    if (othersChanged) {
        ReloadDayView();
        TellCalendarView();
    }
    return 0;
}

int DeleteMarkedAppointments(HWND list)
{
    if (!MayChangeShownCalendar()) return 0;
    if (!AskOkCancel(kDeleteQuestion, MB_ICONQUESTION)) return 0;
    // Only positions are collected here, and the list is given back before the deleting starts.
    // Free slots are skipped, and unlike completing, deleting does not fall back to the current
    // row when none is marked.
    std::vector<std::int32_t> positions;
    {
        DayListRun run(list);
        if (!run.window) return 0;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if ((node->flags & kItemMarked) && DayRowOf(node)->position) positions.push_back(DayRowOf(node)->position);
    }
    const int result = DeleteAppointmentsAt(list, positions);
    if (result) TellCalendarView();
    return result;
}

// Returns 1 when at least one appointment was dealt with, even if the run stopped early. The loop
// is left by break, never by return, so that EndBusy and the unlock always follow.
int DeleteAppointmentsAt(HWND list, const std::vector<std::int32_t>& positions)
{
    const HWND owner = GetParent(list);
    BeginFoundBusy(owner);
    int result = 0;
    int deleted = 0;
    for (std::int32_t position : positions) {
        // Cancel stops before the next appointment: those not reached stay.
        if (PollBusy(HWND(), deleted)) break;
        // An appointment that cannot be read, for example because it is locked, is passed over and
        // the run goes on.
        if (ReadAppointmentAt(position, kLockNoWait) != 0) continue;
        // Its copies and its series go as the user chooses; 0 leaves the record
        // alone to this loop.
        const int handled = DeleteAppointmentWithCopies(Calendar().userId, GetBusyWindow(), list, kDeleteBusyCounter,
                                                        &deleted, &AppointmentBuffer);
        // -1 ends the run and keeps the result so far: after one deletion it stays 1, on the first
        // appointment it stays 0. -2 also ends the run but counts as a change, and 1 goes on with
        // the next position.
        if (handled == -1) break;
        // Reached for -2, 1 and 0 alike, while the buffer still holds the appointment and before
        // this loop deletes it.
        if (LinksEntry(AppointmentBuffer))
            TouchEntryRecord(kAppointmentDeleted, AppointmentBuffer.entry.IDentification,
                             AppointmentBuffer.entry.Contact_Number, 0);
        if (handled == -2) {
            result = 1;
            break;
        }
        if (handled == 1) {
            result = 1;
            continue;
        }
        if (DeleteAppointment(&AppointmentBuffer) != 0) continue;
        ++deleted;
        UpdateHotlistAppointment(kHotlistRowRemove, position);
        result = 1;
    }
    EndBusy(owner);
    UnlockAppointments();
    return result;
}

// Returns 1 as soon as the list could be borrowed, whether or not a row was completed.
int CompleteMarkedAppointments(HWND list)
{
    if (!MayChangeShownCalendar()) return 0;
    bool followUp = false;
    {
        DayListRun run(list);
        if (!run.window) return 0;
        const std::vector<ItemNode*> rows = RowsToWork(run.window);
        const int several = rows.size() > 1 ? 1 : 0;
        // Shared by all rows of the run: once AskScheduleFollowUp sets it, the remaining rows are
        // completed without the question.
        int noMore = 0;
        WaitCursorOn();
        for (ItemNode* node : rows) {
            DayRow* row = DayRowOf(node);
            if (!row->position) continue;
            const std::int32_t position = row->position;
            const int status = ReadAppointmentAt(position, kLockNoWait);
            // A locked record ends the whole run; rows handled before it stay completed.
            if (Locked(status)) break;
            if (status == 0) {
                const int scope = AskSharedChangeScope(list);
                if (scope == 0) {
                    UnlockAppointments();
                    break;
                }
                if (LinksEntry(AppointmentBuffer))
                    TouchEntryRecord(kAppointmentChangedKind, AppointmentBuffer.entry.IDentification,
                                     AppointmentBuffer.entry.Contact_Number, 0);
                // Read before the field is set below. An appointment already completed is written
                // again, but gets no history note, hotlist update or follow-up question.
                const bool was = AppointmentBuffer.completed != 0;
                if (!was) {
                    AppointmentBuffer.alarmFlag = 0;
                    row->alarm = 0;
                    AddHistoryNote(kHistoryAppointment, row->text, row->entryKey,
                                   static_cast<std::uint16_t>(row->contactNumber), "", AppointmentBuffer.startDateValue,
                                   AppointmentBuffer.startTimeValue, 0, nullptr);
                }
                AppointmentBuffer.completed = 1;
                std::uint32_t length = kAppointmentFilePart;
                char key[kAppointmentKeySize] = {};
                UpdateRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, MainFileTable());
                UnlockAppointments();
                // Must come before the follow-up question, which replaces the appointment in
                // AppointmentBuffer.
                if (SharedOrRepeating(AppointmentBuffer) &&
                    CarryAppointmentChange(list, scope, kSeriesRefreshCalendar))
                    followUp = true;
                if (!was) {
                    UpdateHotlistAppointment(kHotlistRowRebuild, position);
                    if (AskScheduleFollowUp(list, HWND(), several, position, &noMore)) followUp = true;
                }
            }
            row->completed = 1;
        }
        WaitCursorOff();
    }
    // Stands outside the block because the destructor of run writes its own rows back into the
    // window and would undo a reload made earlier.
    if (followUp) ReloadDayView();
    return 1;
}

// Translates the caller's bool into the int memory of AskScheduleFollowUp and back. With *stop
// already true nothing is asked, 0 is returned and *stop stays true.
int AskFollowUpForTaskList(HWND owner, bool several, std::uint32_t position, bool* stop)
{
    int answered = *stop ? 1 : 0;
    const int added =
        AskScheduleFollowUp(owner, HWND(), several ? 1 : 0, static_cast<std::int32_t>(position), &answered);
    *stop = answered != 0;
    return added;
}

// Builds the follow-up from the stored appointment: reads it into AppointmentBuffer, clears what
// belongs to the old one and lets the user complete the rest. Returns 1 only when the new
// appointment was stored. The caller's buffer contents are lost once the record is read.
int AskScheduleFollowUp(HWND owner, HWND list, int several, std::int32_t position, int* answerMemory)
{
    if (!position || (answerMemory && *answerMemory)) return 0;
    const int choice = AskFollowUpChoice(owner, several != 0);
    // Only -1 is remembered and silences later questions; any other answer than 1 declines for
    // this appointment alone.
    if (choice == -1 && answerMemory) *answerMemory = 1;
    if (choice != 1) return 0;
    if (ReadAppointmentAt(position, 0) != 0) return 0;
    AppointmentRecord& a = AppointmentBuffer;
    // The series fields are cleared so that the follow-up does not count as part of the old
    // appointment's recurrence.
    a.recurrenceId = a.recurrenceKind = a.recurrenceChoice1 = a.recurrenceChoice2 = 0;
    a.weekdaysOnly = a.avoidWeekend = 0;
    a.seriesFirstDate = a.seriesLastDate = StoredDate{};
    a.completed = 0;
    a.response = 0;
    a.startDateValue = a.alarmDateValue = CalendarDate{};
    a.alarmTimeValue = ClockTime{};
    // Emptied so that the test after the dialog sees whether the user entered a text; without one
    // nothing is stored.
    std::memset(a.text, 0, sizeof a.text);
    RecurrencePattern pattern;
    const int answer = RunAppointmentDialog(owner, 0, 1, LinksEntry(a) ? kNewForEntryType : kNewEntryType, &pattern,
                                            Calendar().userId, 0, list ? 1 : 0);
    if (!answer || !a.text[0]) return 0;
    if (!SaveShownUsersAppointment(owner, false, pattern, CalendarDate{}, ClockTime{}, nullptr)) return 0;
    if (LinksEntry(a)) TouchEntryRecord(kEntryAppointmentAdded, a.entry.IDentification, a.entry.Contact_Number, 0);
    return answer ? 1 : 0;
}

// Rereads the entry names of the rows linked to one entry. The key comes from the row of node when
// there is one, else from entryKey. The result is -1 on every path and carries no information.
int RefreshCalendarEntryItems(const ItemNode* node, const char* entryKey)
{
    HWND list = DayListWindow();
    if (!list) return -1;
    const DayRow* given = DayRowOf(node);
    // A copy, so the comparison does not depend on the given row while rows are being reread.
    const std::string key = given ? given->entryKey : entryKey ? entryKey : "";
    if (key.empty()) return -1;
    DayListRun run(list);
    if (!run.window) return -1;
    bool changed = false;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        DayRow* row = DayRowOf(n);
        if (CollateCompare(row->entryKey, key.c_str()) != 0) continue;
        if (ReadDayRowEntryNames(row)) changed = true;
    }
    // Sorted again only if a name changed. The sorted mark is dropped first, as the old order may
    // no longer hold.
    if (changed) {
        SetItemListSorted(0);
        SortItemList(&CompareDayRows);
    }
    return -1;
}
