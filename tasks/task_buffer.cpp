/*
 * Moves the shared task between memory and the task file. Inserts and updates write TaskBuffer no
 * longer than its text needs, and a direct read fills it from a record position. Insert, read,
 * update and the position call share one key buffer and hand back the record manager's status; the
 * unlock drops it.
 */
#include "tasks/task_buffer.h"

#include <cstring>
#include <strings.h>

#include "data/id_counter.h"
#include "data/record_calls.h"

uint32_t TaskStoredLength(const TaskRecord& task) {
  // The 1 is the text's terminator: the text "Call" gives kTaskTextOffset + 5 bytes. A text
  // without a terminator counts as one byte less than its field, so the length never passes the
  // field's end.
  return kTaskTextOffset + 1 + static_cast<uint32_t>(strnlen(task.text, sizeof task.text - 1));
}

bool TaskHasEntry(const TaskRecord& task) { return task.entry.IDentification[0] != '\0'; }

bool TaskHasOpportunity(const TaskRecord& task) { return task.linkText[0] != '\0'; }

TaskBufferCopy::TaskBufferCopy() : saved_(TaskBuffer) {}

TaskBufferCopy::~TaskBufferCopy() { TaskBuffer = saved_; }

bool SameTaskContents(const TaskRecord& a, const TaskRecord& b) {
  return std::memcmp(&a, &b, kTaskTextOffset) == 0 && strncmp(a.text, b.text, sizeof a.text) == 0 &&
         std::memcmp(&a.taskDateValue, &b.taskDateValue, kTaskRecordSize - offsetof(TaskRecord, taskDateValue)) == 0;
}

namespace {
char taskKey[256];
}

int InsertTaskBuffer() {
  uint32_t length = TaskStoredLength(TaskBuffer);
  return InsertRecord(kTaskFile, &TaskBuffer, &length, taskKey, 0, MainFileTable());
}

int ReadTaskAt(uint32_t position, int lockType, int keyNumber) {
  // Get direct takes the position from the buffer's first bytes, so TaskBuffer is overwritten
  // there even when the read fails.
  std::memcpy(&TaskBuffer, &position, sizeof position);
  uint32_t length = kTaskRecordSize;
  return GetRecordDirect(kTaskFile, &TaskBuffer, &length, taskKey, keyNumber, lockType, MainFileTable());
}

int UpdateTaskBuffer(int keyNumber) {
  uint32_t length = TaskStoredLength(TaskBuffer);
  return UpdateRecord(kTaskFile, &TaskBuffer, &length, taskKey, keyNumber, MainFileTable());
}

int CurrentTaskPosition(uint32_t* position, int keyNumber) {
  uint32_t length = sizeof *position;
  return GetRecordPosition(kTaskFile, position, &length, taskKey, keyNumber, MainFileTable());
}

bool OwnedByCurrentUser(const char* owner) {
  return strncasecmp(owner, CurrentUserId, kOwnerFieldSize) == 0;
}

void UnlockAllTasks() {
  uint32_t none = 0;
  uint32_t length = sizeof none;
  UnlockRecord(kTaskFile, &none, &length, rm::kUnlockAll, MainFileTable());
}
