#pragma once
// The one program-wide task, TaskBuffer (data/task_records.h): every task
// operation reads into it and writes from it. Callers that need its contents
// across another task operation keep a copy (TaskBufferCopy).

#include <cstdint>

#include "data/task_records.h"

// Task kinds: an ordinary task, one made from a user-defined date field's
// reminder, and the user's reminder marker (never shown).
enum TaskKind : uint16_t { kTaskOrdinary = 0, kTaskReminder = 3, kTaskReminderMarker = 4 };

// The fields the task code gives names to; the stored layout keeps them in the
// record's generic words.
// Key 1 orders a user's tasks of an entry by kind, field number and second date,
// which is how a reminder already stored is found again.
inline uint16_t& TaskKindOf(TaskRecord& task) { return task.word54; }
inline uint16_t& TaskFieldNumber(TaskRecord& task) { return task.word64; }
inline uint16_t& TaskTypeValue(TaskRecord& task) { return task.word66; }
inline uint16_t& TaskCompleted(TaskRecord& task) { return task.taskFlag; }
inline uint16_t& TaskActivityIcon(TaskRecord& task) { return task.word110; }
inline int32_t& TaskStepNumber(TaskRecord& task) { return task.linkLong100; }
inline int32_t& TaskActivityNumber(TaskRecord& task) { return task.linkLong104; }
// The opportunity whose sales step made the task: its id and contact number.
inline char* TaskOpportunityId(TaskRecord& task) { return task.linkText; }
inline uint16_t& TaskOpportunityContact(TaskRecord& task) { return task.linkWord; }

// What a change of a task means for its linked entry (TouchEntryRecord).
inline constexpr uint32_t kEntryChangeTaskAdded = 0x8000;
inline constexpr uint32_t kEntryChangeTaskChanged = 0x10000;
inline constexpr uint32_t kEntryChangeTaskDeleted = 0x20000;

// The stored length of a task: the fixed part and its text.
uint32_t TaskStoredLength(const TaskRecord& task);
// Whether two tasks hold the same values, byte for byte, wherever a value is
// kept: the stored part, the text up to its end and the unpacked moments.
bool SameTaskContents(const TaskRecord& a, const TaskRecord& b);

// TaskBuffer and file 4 (open in the main file table). Each answers the record
// manager's status.
int InsertTaskBuffer();
// Re-reads the task at a record position into TaskBuffer (get direct on key
// `keyNumber`, which becomes the current key).
int ReadTaskAt(uint32_t position, int lockType, int keyNumber = 0);
int UpdateTaskBuffer(int keyNumber = 0);
// The position of the task file's current record.
int CurrentTaskPosition(uint32_t* position, int keyNumber = 0);
void UnlockAllTasks();
bool TaskHasEntry(const TaskRecord& task);
// Whether a task's or appointment's owner field names the logged-in user.
bool OwnedByCurrentUser(const char* owner);
bool TaskHasOpportunity(const TaskRecord& task);

// Keeps TaskBuffer as it was and puts it back when it goes.
class TaskBufferCopy {
 public:
  TaskBufferCopy();
  ~TaskBufferCopy();
  TaskBufferCopy(const TaskBufferCopy&) = delete;
  TaskBufferCopy& operator=(const TaskBufferCopy&) = delete;
  const TaskRecord& saved() const { return saved_; }

 private:
  TaskRecord saved_;
};
