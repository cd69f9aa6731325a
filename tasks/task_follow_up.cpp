/*
 * Creates new tasks in three ways: as a follow-up to an existing task, after a yes/no question
 * about an entry, and from the text arguments of a command. Each path fills the shared TaskBuffer
 * and hands it to InsertTaskBuffer; the first two let the user edit it in RunTaskDialog before
 * that. After a successful insert the code touches the linked entry, if there is one, and then
 * passes the new record's position to a view that may show it. That position has to be read while
 * the new record is still the current one in the task file.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "addressbook/windows/history_notes.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/help_context.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"
#include "tasks/alarm_lead.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kFollowUpScreen = 346;
constexpr std::uint16_t kFollowUpHelp = 51389;
constexpr int kNoButton = 101;
constexpr int kTaskAfterCallQuestion = 5927;
// The user's setting (History page) that turns the offer after a call off.
constexpr std::uint16_t kNoTaskOfferSetting = 1564;
// Tells an entry task list or a calendar view of a new task (its record position).
constexpr UINT kAddTaskNodeMessage = 1051;
constexpr int kItemListSlot = 0;
constexpr int32_t kCommandDefaultLead = 30;
constexpr size_t kCodeLength = 3;

// State shared between AskFollowUpChoice and its dialog procedure. There is one instance, so only
// one such dialog can be up at a time.
struct FollowUpScreen {
  PVSCREEN screen = 0;
  bool several = false;
};
FollowUpScreen followUp;

LRESULT FollowUpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kFollowUpHelp);
    // Cancel means "stop asking" and is enabled only when several tasks are being handled.
    EnableWindow(GetDlgItem(window, IDCANCEL), followUp.several);
  } else if (message == WM_COMMAND && LOWORD(wParam) == kNoButton && HIWORD(wParam) == BN_CLICKED) {
    // The No button has its own id, so it ends the screen here; other messages go on to the
    // default procedure.
    PvEndScreen(followUp.screen, kNoButton);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// The moment of a new task: today, no time, no alarm moment.
void ClearTaskMoment(TaskRecord& task) {
  task.taskDateValue = GetTodayDate();
  task.taskTimeValue = ClockTime{};
  task.alarmDateValue = CalendarDate{};
  task.alarmTimeValue = ClockTime{};
}

}  // namespace

// Returns 1 for Yes, -1 for Cancel when several is set, and 0 for everything else, including a
// dialog that could not be created.
int AskFollowUpChoice(HWND owner, bool several) {
  followUp = FollowUpScreen{};
  // Set before the screen is loaded, because the procedure reads it in WM_INITDIALOG.
  followUp.several = several;
  followUp.screen = PvLoadScreen(nullptr, kFollowUpScreen, owner, &FollowUpProc);
  if (followUp.screen == 0) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(followUp.screen);
  followUp.screen = 0;
  // Balances the push made in WM_INITDIALOG.
  PopHelpContext();
  if (result == IDOK) return 1;
  // Closing the window while Cancel is not offered is a No.
  if (result == IDCANCEL && several) return -1;
  return 0;
}

// Returns 1 only when a task was inserted. A Cancel sets *stop, and a later call with the same
// flag then returns at once, so a caller looping over tasks need not test the answer itself.
int AskScheduleFollowUpTask(HWND owner, HWND entryTaskList, HWND calendarView, bool noRow, bool several,
                            uint32_t position, bool* stop) {
  if (position == 0 || (stop != nullptr && *stop)) return 0;
  // The item list is saved before any dialog opens; every later path restores it, whether the user
  // declines, the read fails or the task dialog has run.
  if (SaveItemListToSlot(kItemListSlot) == 0) return 0;
  const int choice = AskFollowUpChoice(owner, several);
  if (choice < 0 && stop != nullptr) *stop = true;
  if (choice != 1 || ReadTaskAt(position, kNoLock) != 0) {
    LoadItemListFromSlot(kItemListSlot);
    return 0;
  }
  // The task read from the file serves as the template: what is not reset below, such as the
  // entry, carries over to the new task.
  TaskCompleted(TaskBuffer) = 0;
  TaskKindOf(TaskBuffer) = kTaskOrdinary;
  if (TaskHasOpportunity(TaskBuffer)) {
    // With an opportunity the step number is kept and the activity gets a fresh number from the
    // time stamp; without one both are zero.
    TaskActivityNumber(TaskBuffer) = static_cast<int32_t>(MakeTimeStamp());
  } else {
    TaskStepNumber(TaskBuffer) = 0;
    TaskActivityNumber(TaskBuffer) = 0;
  }
  ClearTaskMoment(TaskBuffer);
  std::memset(TaskBuffer.text, 0, sizeof TaskBuffer.text);
  const bool hasEntry = TaskHasEntry(TaskBuffer);
  const int result = RunTaskDialog(owner, hasEntry ? kTaskDialogNewForEntry : kTaskDialogNew,
                                   IsWindow(entryTaskList), false, false);
  LoadItemListFromSlot(kItemListSlot);
  if (result != 1) return 0;
  if (InsertTaskBuffer() != 0) return 0;
  if (TaskHasEntry(TaskBuffer))
    TouchEntryRecord(kEntryChangeTaskAdded, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number,
                     kNoLock);
  uint32_t added = 0;
  CurrentTaskPosition(&added);
  // Only the first matching view is told. With a calendar open and a task dated other than today,
  // nothing is sent and the Hotlist is not updated either.
  if (IsWindow(entryTaskList)) {
    SendMessage(entryTaskList, kAddTaskNodeMessage, 0, static_cast<LPARAM>(added));
  } else if (IsWindow(calendarView)) {
    if (CompareDates(TaskBuffer.taskDateValue, GetTodayDate()) == 0)
      SendMessage(calendarView, kAddTaskNodeMessage, 0, static_cast<LPARAM>(added));
  } else if (!noRow) {
    UpdateHotlistTask(kHotlistRowAdd, static_cast<int32_t>(added));
  } else {
    // Asked from another window than the Hotlist: an open Hotlist shows the new
    // task as a build of its range would.
    AddNewTaskToHotlist(static_cast<int32_t>(added));
  }
  return result;
}

// Asks before opening the task file, so a No costs nothing. Once the file is open, a cancelled
// dialog and a failed insert both still reach the close at the end.
void AddTaskForEntry(HWND owner, const char* entryId, uint16_t contact) {
  if (entryId == nullptr || entryId[0] == '\0') return;
  if (ReadSetting(UserRecordBuffer.bytes, kNoTaskOfferSetting, 2) == 1) return;
  if (AskYesNo(kTaskAfterCallQuestion, 0) != 1) return;
  if (OpenDataFile(kTaskFile, 0, "", 0, MainFileTable(), 0) != 0) return;
  InitTaskRecord(&TaskBuffer);
  TaskBuffer.entry = MakeEntryKey(entryId, contact);
  ClearTaskMoment(TaskBuffer);
  if (RunTaskDialog(owner, kTaskDialogNew, false, false, true) == 1 && InsertTaskBuffer() == 0) {
    if (TaskHasEntry(TaskBuffer))
      TouchEntryRecord(kEntryChangeTaskAdded, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number,
                       kNoLock);
    uint32_t added = 0;
    if (CurrentTaskPosition(&added) == 0) UpdateHotlistTask(kHotlistRowAdd, static_cast<int32_t>(added));
  }
  CloseDataFile(kTaskFile, MainFileTable());
}

// Numbers count from 1. The result is null for 0, for a number past the end and for an argument
// left out; otherwise it points into command and lives no longer than that.
const std::string* CommandArgument(const TaskCommandArguments& command, size_t number) {
  if (number == 0 || number > command.arguments.size() || !command.arguments[number - 1]) return nullptr;
  return &*command.arguments[number - 1];
}

// The default covers only missing or empty text. Text that is not a number, such as "abc", gives 0
// through atoi.
int CommandNumberArgument(const TaskCommandArguments& command, size_t number, int absent) {
  const std::string* text = CommandArgument(command, number);
  return text != nullptr && !text->empty() ? std::atoi(text->c_str()) : absent;
}

// Returns 0 on success, a kTaskCommand code for a bad date or empty text, -1 when the task file
// cannot be opened, or the insert's status. The arguments are checked before the file is opened.
int SaveTaskFromScreen(const TaskCommandArguments& command) {
  InitTaskRecord(&TaskBuffer);
  const std::string* dateText = CommandArgument(command, 1);
  CalendarDate date = GetTodayDate();
  if (dateText == nullptr || dateText->empty() ||
      ParseDateTextEx(dateText->c_str(), &date.year, &date.month, &date.day) != 0)
    return kTaskCommandBadDate;
  TaskBuffer.taskDateValue = date;
  if (const std::string* timeText = CommandArgument(command, 2); timeText != nullptr && !timeText->empty()) {
    // Parsed into a local first, so text that fails to parse leaves the record's time untouched.
    ClockTime time{};
    if (ParseTimeText(timeText->c_str(), &time.hour, &time.minute, &time.second) == 0)
      TaskBuffer.taskTimeValue = time;
  }
  const std::string* text = CommandArgument(command, 3);
  if (text == nullptr || text->empty()) return kTaskCommandEmptyText;
  CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, text->c_str());
  if (const std::string* code = CommandArgument(command, 4); code != nullptr) {
    // Takes at most three characters, so "abcd" becomes "ABC". The cast keeps toupper defined for
    // characters with negative values.
    for (size_t i = 0; i < kCodeLength && i < code->size(); ++i)
      TaskBuffer.code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>((*code)[i])));
  }
  TaskCompleted(TaskBuffer) = CommandNumberArgument(command, 5, 0) != 0;
  // Icons outside 0 to 9 become 0, so 12 and -1 both give 0.
  const int icon = CommandNumberArgument(command, 6, 0);
  TaskActivityIcon(TaskBuffer) = static_cast<uint16_t>(icon >= 0 && icon <= 9 ? icon : 0);
  if (CommandNumberArgument(command, 7, 1) == 1 && !command.entryId.empty())
    TaskBuffer.entry = MakeEntryKey(command.entryId.c_str(), command.contact);
  TaskBuffer.alarmFlag = CommandNumberArgument(command, 8, 0) != 0;
  // A missing lead counts as 30 minutes and a negative one as 0. A task at 10:00 with no lead
  // given gets the alarm moment 9:30, worked out even when the alarm flag is off.
  const int lead = std::max(0, CommandNumberArgument(command, 9, kCommandDefaultLead));
  ComputeAlarmTime(lead, kLeadMinutes, TaskBuffer.taskDateValue, &TaskBuffer.alarmDateValue,
                   TaskBuffer.taskTimeValue, &TaskBuffer.alarmTimeValue);

  if (OpenDataFile(kTaskFile, 0, "", 0, MainFileTable(), 0) != 0) return -1;
  const int status = InsertTaskBuffer();
  uint32_t added = 0;
  // The position must be fetched before the file is closed below.
  const bool placed = status == 0 && CurrentTaskPosition(&added) == 0;
  CloseDataFile(kTaskFile, MainFileTable());
  if (status != 0) return status;
  const TaskRecord& t = TaskBuffer;
  if (TaskHasEntry(t)) {
    const char* id = t.entry.IDentification;
    const uint16_t contact = t.entry.Contact_Number;
    TouchEntryRecord(kEntryChangeTaskAdded, id, contact, kNoLock);
    AppendActivityToOpenNotes(kActivityTask, id, contact, t.taskDateValue, t.taskTimeValue, t.text);
    AddHistoryNote(kHistoryTaskSaved, t.text, id, contact, command.entryName.c_str(), t.taskDateValue,
                   t.taskTimeValue, 0, nullptr);
    // A task with taskFlag set gets a second history note and, further down, no Hotlist row.
    if (t.taskFlag != 0)
      AddHistoryNote(kHistoryTask, t.text, id, contact, command.entryName.c_str(), t.taskDateValue,
                     t.taskTimeValue, 0, nullptr);
  }
  if (placed && t.taskFlag == 0) UpdateHotlistTask(kHotlistRowAdd, static_cast<int32_t>(added));
  return status;
}
