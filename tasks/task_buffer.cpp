#include "tasks/task_buffer.h"

#include <cstring>

uint32_t TaskStoredLength(const TaskRecord& task) {
  return kTaskTextOffset + 1 + static_cast<uint32_t>(strnlen(task.text, sizeof task.text - 1));
}

bool TaskHasEntry(const TaskRecord& task) { return task.entry.IDentification[0] != '\0'; }

bool TaskHasOpportunity(const TaskRecord& task) { return task.linkText[0] != '\0'; }

TaskBufferCopy::TaskBufferCopy() : saved_(TaskBuffer) {}

TaskBufferCopy::~TaskBufferCopy() { TaskBuffer = saved_; }
