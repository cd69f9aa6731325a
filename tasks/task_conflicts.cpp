/*
 * Asks the user about a task time that collides with the owner's other open tasks of the day, then
 * hands the same time to the calendar for its own check. The scan walks the task file on key 0 and
 * stops at the first collision, whatever the user answers. It moves the file's current record, so
 * the old position is noted first and read again at the end. The calendar's functions arrive as
 * pointers that may be null.
 */
#include <cstring>

#include "core/collation.h"
#include "core/error_report.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "preferences/page_settings.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kNamedConflict = 2650;
constexpr int kEditedConflict = 2639;
constexpr int kOtherConflict = 2638;
// Key 0 of the task file: owner, packed date, packed time.
constexpr size_t kOwnerSize = sizeof TaskBuffer.owner;
// The Calendar page's "no conflict checks" box in the user's record.
constexpr std::uint16_t kSkipConflictChecksSetting = 1050;

TaskCalendarSeams taskCalendarSeams;

std::string DateText(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatDateText(text, date.year, date.month, date.day, 3);
  return text;
}

std::string TimeText(const ClockTime& time) {
  char text[kDateTextSize] = {};
  FormatTime(time, text, 0);
  return text;
}

bool Conflicts(const TaskRecord& task, const ClockTime& start, const ClockTime& end) {
  if (TaskCompleted(const_cast<TaskRecord&>(task)) != 0) return false;
  const int atStart = CompareClockTimes(task.taskTimeValue, start);
  // The start belongs to the range and the end does not: from 9:00 to 10:00, a task at 9:00 or
  // 9:59 collides and one at 10:00 does not. When start and end are equal, just a task at that
  // very minute collides.
  return atStart == 0 || (atStart > 0 && CompareClockTimes(task.taskTimeValue, end) < 0);
}

}  // namespace

// The switch is the logged-in user's setting, read where it is held, so that a
// change on the Calendar page is in force at once and a new login brings the new
// user's choice.
void SetSkipConflictChecks(bool skip) {
  WriteSetting(UserRecordBuffer.bytes, kSkipConflictChecksSetting, 2, skip ? 1 : 0);
}
bool SkipConflictChecks() { return ReadSetting(UserRecordBuffer.bytes, kSkipConflictChecksSetting, 2) != 0; }

void SetTaskCalendarSeams(const TaskCalendarSeams& seams) { taskCalendarSeams = seams; }
const TaskCalendarSeams& GetTaskCalendarSeams() { return taskCalendarSeams; }

int CheckTaskConflicts(int mode, bool named, const CalendarDate& date, const ClockTime& start,
                       const ClockTime& end, const char* owner, bool existing, bool force) {
  if (SkipConflictChecks() && !force) return 0;
  uint32_t saved = 0;
  const bool hasSaved = CurrentTaskPosition(&saved) == 0;
  // Read into a record of its own: TaskBuffer holds the task being checked.
  static TaskRecord task;
  char key[256] = {};
  // The key holds the owner and the packed date and leaves the time zero, so greater-or-equal
  // lands on the owner's first task of that day, or on a later record when there is none.
  CopyTextField(key, kOwnerSize, owner);
  const StoredDate packed = PackStoredDate(date);
  std::memcpy(key + kOwnerSize, &packed, sizeof packed);
  int answer = 0;
  uint32_t length = kTaskRecordSize;
  for (int status = GetVariableRecord(rm::kGetGreaterOrEqual, kTaskFile, &task, &length, key, 0, kNoLock,
                                      MainFileTable());
       status == 0; status = GetVariableRecord(rm::kGetNext, kTaskFile, &task, &length, key, 0, kNoLock,
                                               MainFileTable())) {
    // The read takes the length by pointer and may have changed it to the size of the record
    // found, so the next read is given the full size again.
    length = kTaskRecordSize;
    if (CollateCompareN(task.owner, owner, kOwnerSize) != 0 || CompareDates(task.taskDateValue, date) != 0) break;
    if (!Conflicts(task, start, end)) continue;
    uint32_t position = 0;
    if (existing && mode == 0 && hasSaved && CurrentTaskPosition(&position) == 0 && position == saved) continue;
    const std::string day = DateText(date);
    const std::string time = TimeText(start);
    bool keep = false;
    if (named && mode != 0) {
      std::string who(owner, strnlen(owner, kOwnerSize));
      keep = AskOkCancel(kNamedConflict, 0, who.c_str(), day.c_str(), time.c_str());
    } else {
      keep = AskOkCancel(mode == 0 ? kEditedConflict : kOtherConflict, 0, day.c_str(), time.c_str());
    }
    answer = keep ? 0 : 1;
    break;
  }
  if (hasSaved) {
    // Goes back to the record that was current before the scan, so that a caller's later update
    // meets the right task. The position travels in the first bytes of the local record, and
    // TaskBuffer stays untouched.
    std::memcpy(&task, &saved, sizeof saved);
    length = kTaskRecordSize;
    GetRecordDirect(kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable());
  }
  return answer;
}

int CheckTaskScreenConflicts(const CalendarDate& date, const ClockTime& time, const char* owner, bool existing) {
  if (SkipConflictChecks()) return 0;
  // A task has one moment and no duration, so it is passed as both start and end. Declining here
  // ends the check before the calendar can ask a second question.
  if (CheckTaskConflicts(0, false, date, time, time, owner, existing, false) != 0) return 1;
  const TaskCalendarSeams& calendar = GetTaskCalendarSeams();
  if (calendar.checkAppointmentConflicts == nullptr) return 0;
  return calendar.checkAppointmentConflicts(0, 0, date, time, time, owner, existing ? 1 : 0, 0);
}
