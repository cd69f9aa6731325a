/*
 * Shows the alarm of the task held in TaskBuffer and carries out the user's answer: edit the task,
 * show its entry, turn the alarm off, snooze or close. ShowTaskAlarm notes the task's file
 * position, and the handlers that change the task read it again from there under a lock, so that
 * they update the stored record. TaskBuffer is shared with the task dialog and the file calls, so
 * the order of reading, editing and updating matters.
 */
#include "tasks/task_alarm_dialog.h"

#include <cstring>
#include <string>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/entry_drops.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kAlarmScreen = 325;
constexpr std::uint16_t kAlarmHelp = 51376;
constexpr int kEditButton = 102;
constexpr int kTimeText = 104;
constexpr int kDateText = 106;
constexpr int kEntryText = 107;
constexpr int kTaskText = 108;
constexpr int kShowEntryButton = 109;
constexpr int kAlarmOffButton = 110;
constexpr int kNoTimeText = 2740;
constexpr int kNoEntryText = 2742;
constexpr int kTaskAlarmKey = 5;

// The state of the alarm on screen. The position finds the task again under kTaskAlarmKey after
// other code has used the file.
struct TaskAlarmState {
  PVSCREEN screen = 0;
  bool mayShowEntry = false;
  uint32_t position = 0;
};
TaskAlarmState alarmState;

// The linked entry, read into a record of its own (EntryBuffer and the Address
// Book file's place are the check's to keep); whether it is there and the user
// may see it.
bool ReadTaskEntry(std::string* name) {
  static EntryRecord entry;
  const EntryKey& key = TaskBuffer.entry;
  // An empty id means the task has no entry. In this case, and when the read fails, name is left
  // untouched, so the caller's empty string tells it that no entry was found.
  if (key.IDentification[0] == '\0' ||
      ReadEntryRecord(key.IDentification, key.Contact_Number, &entry, kNoLock) != 0)
    return false;
  char formatted[325] = {};
  FormatEntryName(&entry, formatted, 0);
  if (name != nullptr) *name = formatted;
  const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  return CanAccessRecordOwner(entry.privateFlag, entry.owner, othersRight) != 0;
}

void ShowTaskTexts(HWND window) {
  const TaskRecord& t = TaskBuffer;
  char text[kDateTextSize] = {};
  // A time of 0:00 counts as no time, so a task set for exactly midnight shows the no-time text
  // too.
  if (t.taskTimeValue.hour == 0 && t.taskTimeValue.minute == 0) {
    SetDlgItemText(window, kTimeText, Text(kNoTimeText));
  } else {
    FormatTime(t.taskTimeValue, text, 0);
    SetDlgItemText(window, kTimeText, text);
  }
  FormatDateText(text, t.taskDateValue.year, t.taskDateValue.month, t.taskDateValue.day, 3);
  SetDlgItemText(window, kDateText, text);
  std::string name;
  const bool visible = ReadTaskEntry(&name);
  SetDlgItemText(window, kEntryText, TaskHasEntry(t) && !name.empty() ? name : Text(kNoEntryText));
  SetDlgItemText(window, kTaskText, std::string(t.text, strnlen(t.text, sizeof t.text)));
  // Both conditions must hold: the main frame could take input when the alarm opened, and the user
  // may see the entry.
  EnableWindow(GetDlgItem(window, kShowEntryButton), alarmState.mayShowEntry && visible);
  EnableWindow(GetDlgItem(window, kAlarmOffButton), t.alarmFlag != 0);
}

// Locks the task, lets the user edit it in the task dialog and stores the result. The Hotlist row
// is rebuilt only when the update succeeds. If the locked read fails, the dialog is not opened and
// the alarm's texts stay as they are.
void EditTask(HWND window) {
  if (ReadTaskAt(alarmState.position, kLockWait, kTaskAlarmKey) != 0) {
    UnlockAllTasks();
    return;
  }
  // The owner is saved before the dialog and put back before the update, so the edit cannot change
  // whose task it is.
  char owner[sizeof TaskBuffer.owner];
  std::memcpy(owner, TaskBuffer.owner, sizeof owner);
  if (RunTaskDialog(window, kTaskDialogFromAlarm, false, true, false) == 1) {
    std::memcpy(TaskBuffer.owner, owner, sizeof owner);
    if (UpdateTaskBuffer(kTaskAlarmKey) == 0) UpdateHotlistTask(kHotlistRowRebuild, alarmState.position);
  }
  // Reading the record again drops whatever a cancelled dialog or a failed update left in
  // TaskBuffer, so the texts show what is stored. The locks are released last, on this path as on
  // the early return.
  ReadTaskAt(alarmState.position, kNoLock, kTaskAlarmKey);
  ShowTaskTexts(window);
  UnlockAllTasks();
}

// The alarm goes off for good; true when stored.
bool TurnAlarmOff() {
  bool stored = false;
  if (ReadTaskAt(alarmState.position, kLockWait, kTaskAlarmKey) == 0) {
    // The linked entry is touched first, while TaskBuffer still holds the task just read; a task
    // without an entry skips this.
    if (TaskHasEntry(TaskBuffer))
      TouchEntryRecord(kEntryChangeTaskChanged, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number,
                       kNoLock);
    TaskBuffer.alarmFlag = 0;
    stored = UpdateTaskBuffer(kTaskAlarmKey) == 0;
  }
  // Runs whether or not the read or the update worked, so no lock outlives the call.
  UnlockAllTasks();
  if (stored) UpdateHotlistTask(kHotlistRowRebuild, alarmState.position);
  return stored;
}

void ShowTaskEntry() {
  if (!ReadTaskEntry(nullptr)) return;
  // An Address Book row of the entry: its id and contact number are all the
  // Address Book needs to find or add it.
  unsigned char data[kRowValuesOffset] = {};
  // The row is a zeroed local buffer that carries only the key, and the loose node wraps it for
  // this one call.
  SetRowEntryId(data, TaskBuffer.entry.IDentification);
  SetRowContactNumber(data, TaskBuffer.entry.Contact_Number);
  ShowEntryRowInAddressBook(LooseItemNode(data).get());
}

LRESULT TaskAlarmProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kAlarmHelp);
    ShowTaskTexts(window);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kEditButton: EditTask(window); return 0;
      case kShowEntryButton: ShowTaskEntry(); return 0;
      case kAlarmOffButton:
        TurnAlarmOff();
        PvEndScreen(alarmState.screen, 0);
        return 0;
      // OK means snooze here: the alarm ends with 1 only after the snooze dialog has stored its
      // delay.
      case IDOK:
        // A cancelled snooze leaves the alarm up.
        if (RunSnoozeDialog(window) == 1) PvEndScreen(alarmState.screen, 1);
        return 0;
      case IDCANCEL: PvEndScreen(alarmState.screen, 0); return 0;
      default: break;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Expects the task in TaskBuffer and current in the task file. Answers 1 when the alarm was
// snoozed, 0 when it was closed or turned off, and -1 when the screen could not be created. The
// previous state is kept in outer and restored on both ways out, so an alarm opened while another
// is up leaves the first one's screen and position intact.
int ShowTaskAlarm(HWND owner) {
  TaskAlarmState outer = alarmState;
  alarmState = TaskAlarmState{};
  HWND frame = GetMainFrameWindow();
  // Set before the screen is loaded, because the texts filled in at WM_INITDIALOG depend on it. A
  // disabled frame, as under a modal dialog, keeps the entry button off; with no frame window it
  // is allowed.
  alarmState.mayShowEntry = !IsWindow(frame) || IsWindowEnabled(frame);
  CurrentTaskPosition(&alarmState.position, kTaskAlarmKey);
  alarmState.screen = PvLoadScreen(nullptr, kAlarmScreen, owner, &TaskAlarmProc);
  if (alarmState.screen == 0) {
    alarmState = outer;
    ReportDialogCreateFailure();
    return -1;
  }
  // The task's text is shown, never edited here.
  PvProtectField(alarmState.screen, kTaskText);
  const INT_PTR result = PvRunModal(alarmState.screen);
  // Matches the push made at WM_INITDIALOG.
  PopHelpContext();
  alarmState = outer;
  return result == 1 ? 1 : 0;
}
