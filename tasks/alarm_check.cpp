#include "tasks/alarm_check.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/main_timer_tick.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/file_table.h"
#include "data/folder_openings.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "tasks/alarm_lead.h"
#include "tasks/task_alarm_dialog.h"
#include "tasks/task_buffer.h"

namespace {

constexpr size_t kOwnerSize = sizeof TaskBuffer.owner;
constexpr int kTaskAlarmKey = 5;

// The remembered failure to open the appointment or task file, and the folder
// opening it belongs to: a folder opened since gets its own try.
struct RememberedOpen {
  int status = 0;
  int folderOpening = 0;
};
RememberedOpen rememberedOpens[2];

RememberedOpen& Remembered(DataFileNumber file) {
  RememberedOpen& r = rememberedOpens[file == kAppointmentFile ? 0 : 1];
  if (r.folderOpening != FolderOpenings) r = RememberedOpen{0, FolderOpenings};
  return r;
}

// What the check found of one file and must give back.
struct PreparedFile {
  DataFileNumber file;
  size_t recordSize;
  bool openedHere = false;
  bool hadPlace = false;
  int keyNumber = 0;
  uint32_t position = 0;
  std::vector<uint8_t> beforeImage;
};

bool IsOpen(DataFileNumber file) { return MainFileTable()[file].openCount > 0; }

bool Prepare(PreparedFile& p) {
  FileDescriptor& d = MainFileTable()[p.file];
  if (IsOpen(p.file)) {
    p.keyNumber = d.currentKeyNumber;
    uint32_t length = sizeof p.position;
    char key[256] = {};
    p.hadPlace =
        GetRecordPosition(p.file, &p.position, &length, key, p.keyNumber, MainFileTable()) == 0;
    if (d.beforeImage != nullptr && d.recordLength != 0) {
      const auto* image = static_cast<const uint8_t*>(d.beforeImage);
      p.beforeImage.assign(image, image + d.recordLength);
    }
    return true;
  }
  const bool remembered = p.file == kAppointmentFile || p.file == kTaskFile;
  if (remembered && Remembered(p.file).status != 0) return false;
  const int status = OpenDataFile(p.file, 0, "", 0, MainFileTable(), 1);
  if (remembered) Remembered(p.file).status = status;
  p.openedHere = status == 0;
  return p.openedHere;
}

// Puts the file back at its record (read into a scratch record: the shared
// buffers are restored from their copies) and its before-image.
void Restore(PreparedFile& p, bool reread) {
  if (p.openedHere) {
    CloseDataFile(p.file, MainFileTable());
    return;
  }
  if (reread && p.hadPlace) {
    std::vector<uint8_t> scratch(std::max<size_t>(p.recordSize, sizeof p.position));
    std::memcpy(scratch.data(), &p.position, sizeof p.position);
    auto length = static_cast<uint32_t>(scratch.size());
    char key[256] = {};
    GetRecordDirect(p.file, scratch.data(), &length, key, p.keyNumber, kNoLock, MainFileTable());
  }
  FileDescriptor& d = MainFileTable()[p.file];
  if (!p.beforeImage.empty() && d.beforeImage != nullptr)
    std::memcpy(d.beforeImage, p.beforeImage.data(), p.beforeImage.size());
}

bool IsUsersDueTask(const TaskRecord& task, const CalendarDate& today, const ClockTime& now) {
  return CollateCompareN(task.owner, CurrentUserId, kOwnerSize) == 0 && task.alarmFlag == 1 &&
         IsAlarmDue(task.alarmDateValue, task.alarmTimeValue, today, now);
}

// The user's due task alarms in the order of their alarm moments (key 5: owner,
// alarm flag, alarm moment), so the first one not due ends the walk. Each dialog
// may change or re-key its task, so the walk goes on from the task's record as
// it is afterwards. Answers whether any dialog was shown; *snoozed when one
// answered with a snooze.
bool OfferTaskAlarms(HWND frame, const CalendarDate& today, const ClockTime& now, bool* snoozed) {
  bool shown = false;
  char key[256] = {};
  CopyTextField(key, kOwnerSize, CurrentUserId);
  const uint16_t alarmOn = 1;
  std::memcpy(key + kOwnerSize, &alarmOn, sizeof alarmOn);
  uint32_t length = kTaskRecordSize;
  int status = GetVariableRecord(rm::kGetGreaterOrEqual, kTaskFile, &TaskBuffer, &length, key, kTaskAlarmKey,
                                 kNoLock, MainFileTable());
  while (status == 0 && !*snoozed && IsUsersDueTask(TaskBuffer, today, now)) {
    shown = true;
    PlayAlarmSound();
    uint32_t position = 0;
    CurrentTaskPosition(&position, kTaskAlarmKey);
    BeginMessageBox();
    *snoozed = ShowTaskAlarm(frame) == 1;
    EndMessageBox();
    if (ReadTaskAt(position, kNoLock, kTaskAlarmKey) != 0) break;
    length = kTaskRecordSize;
    status = GetVariableRecord(rm::kGetNext, kTaskFile, &TaskBuffer, &length, key, kTaskAlarmKey, kNoLock,
                               MainFileTable());
  }
  return shown;
}

}  // namespace

void CheckAlarms(HWND frame) {
  const CalendarDate today = GetTodayDate();
  const ClockTime now = GetCurrentClockTime();
  PreparedFile files[] = {{kEntryFile, kEntryRecordSize},
                          {kDefinitionFile, kDefinitionRecordSize},
                          {kAppointmentFile, kAppointmentRecordSize},
                          {kTaskFile, kTaskRecordSize}};
  const auto savedEntry = std::make_unique<EntryRecord>(EntryBuffer);
  const auto savedTask = std::make_unique<TaskRecord>(TaskBuffer);
  size_t prepared = 0;
  while (prepared < std::size(files) && Prepare(files[prepared])) ++prepared;
  bool shown = false;
  if (prepared == std::size(files)) {
    // The answer requests and appointment alarms of shared and private
    // appointments join here, before the tasks, with the appointment dialogs.
    bool snoozed = false;
    shown = OfferTaskAlarms(frame, today, now, &snoozed);
  }
  for (size_t i = prepared; i-- > 0;) {
    PreparedFile& p = files[i];
    const bool changesPlace = p.file == kAppointmentFile || p.file == kTaskFile;
    Restore(p, changesPlace || shown);
  }
  EntryBuffer = *savedEntry;
  TaskBuffer = *savedTask;
}

namespace {
AlarmCheckCalendarSeams alarmCheckCalendarSeams;
}  // namespace

void SetAlarmCheckCalendarSeams(const AlarmCheckCalendarSeams& seams) { alarmCheckCalendarSeams = seams; }
const AlarmCheckCalendarSeams& GetAlarmCheckCalendarSeams() { return alarmCheckCalendarSeams; }

void InstallAlarmCheck() { GetMainTimerSeams().runAlarmCheck = &CheckAlarms; }
