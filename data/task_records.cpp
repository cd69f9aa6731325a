/*
 * Moves a task's dates and times between their packed stored form and the unpacked values that lie
 * behind the text. After a read, one hook unpacks the four pairs and then keeps a before image.
 * Before a write, the other hook packs three pairs back, derives the fourth from the first, and
 * returns the length to store.
 */
#include "data/task_records.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_module_helpers.h"

TaskRecord TaskBuffer;

void ClearTaskKey(void* key) { std::memset(key, 0, kTaskKeySize); }

int InitTaskRecord(void* record) {
  auto* r = static_cast<TaskRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  return 0;
}

void TaskPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<TaskRecord*>(record);
  r->taskDateValue = UnpackStoredDate(r->taskDate);
  r->taskTimeValue = UnpackStoredTime(r->taskTime);
  r->secondDateValue = UnpackStoredDate(r->secondDate);
  r->secondTimeValue = UnpackStoredTime(r->secondTime);
  r->alarmDateValue = UnpackStoredDate(r->alarmDate);
  r->alarmTimeValue = UnpackStoredTime(r->alarmTime);
  r->copyDateValue = UnpackStoredDate(r->taskDateCopy);
  r->copyTimeValue = UnpackStoredTime(r->taskTimeCopy);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t TaskPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                          FileTable& table) {
  auto* r = static_cast<TaskRecord*>(record);
  r->taskDate = PackStoredDate(r->taskDateValue);
  // The packed time already in the record goes in beside the clock value, so the field must still
  // hold it here.
  r->taskTime = PackStoredTime(r->taskTimeValue, r->taskTime);
  r->secondDate = PackStoredDate(r->secondDateValue);
  r->secondTime = PackStoredTime(r->secondTimeValue, r->secondTime);
  // A task without an alarm date alarms on its own date, so key 5 orders it there.
  r->alarmDate = r->alarmDateValue.month == 0 ? r->taskDate : PackStoredDate(r->alarmDateValue);
  r->alarmTime = PackStoredTime(r->alarmTimeValue, r->alarmTime);
  // Copied after packing, so the copy matches the new task date; changes made to copyDateValue are
  // not written.
  r->taskDateCopy = r->taskDate;
  r->taskTimeCopy = r->taskTime;
  // Measured from the text itself; the length passed in is not used.
  const uint32_t stored = TextEndedLength(r->text, kTaskTextOffset, sizeof r->text);
  AssignRecordIdOnInsert(file, operation, record, table);
  return stored;
}
