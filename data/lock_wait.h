#pragma once
// The wait for a record or file that another user holds, shared by every layer that
// calls the record manager (the record operations, extended gets and chunks): the
// call is repeated while it answers a lock status and the lock-wait window (a seam,
// data_seams.h) has not been cancelled.

#include "data/data_seams.h"
#include "data/file_table.h"
#include "platform/recordmanager/record_manager_codes.h"

// 84 (record locked) or 85 (file locked).
inline bool IsLockStatus(int status) {
  return status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked;
}

// What an open waits out besides the locks: 88 (incompatible mode) and 94
// (permission denied), which another user's exclusive open gives.
inline bool IsOpenLockStatus(int status) {
  return IsLockStatus(status) || status == rm::kStatusIncompatibleMode ||
         status == rm::kStatusPermissionDenied;
}

// Repeats `call` while it answers a lock status (as `isLock` sees it) and the user
// has not cancelled; kind 1 for an open, 2 for any other operation. A status that
// is no lock comes back at once.
template <typename Call>
int WaitOutLock(DataFileNumber file, int status, int kind, Call call,
                bool (*isLock)(int) = IsLockStatus) {
  if (!isLock(status)) return status;
  if (!BeginLockWait(file, status, kind)) return status;
  while (isLock(status) && !PollLockWait()) status = call();
  EndLockWait();
  return status;
}

// Calls, and waits out a lock status the answer is with the user's leave (`wait`
// false: not at all). A lock status comes back only when the wait was cancelled or
// not wanted.
template <typename Call>
int CallPastLocks(DataFileNumber file, Call call, bool wait = true) {
  const int status = call();
  return wait ? WaitOutLock(file, status, 2, call) : status;
}
