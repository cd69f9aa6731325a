#pragma once
// Tests of records another user holds start this test program again (fork, then
// exec) as a second connection to the folder: it reads one record of a data file
// by its position with a record lock, says so, and holds the lock until it is
// told to stop (a line on its standard input, or the input closing). Ending the
// process frees the lock.
//
// Child command line: --record-lock-child <data file path> <position>
// It writes "ready" on its standard output once it holds the lock, or "error"
// and the status when it could not take it.

#include <cstdint>
#include <string>

#include "platform/tests/self_child.h"

namespace calendar_test {

// In main(), before anything else: runs the child when asked; -1 otherwise.
int RunRecordLockChildIfAsked(int argc, char** argv);

class RecordLockHolder {
 public:
  RecordLockHolder() = default;
  // The child starts at once; Held() waits until it holds the lock.
  // `path`: the data file as the file table names it (FileTable's path).
  RecordLockHolder(const std::string& path, std::int32_t position);
  ~RecordLockHolder();  // stops the child and waits for it
  RecordLockHolder(const RecordLockHolder&) = delete;
  RecordLockHolder& operator=(const RecordLockHolder&) = delete;

  // True once the child holds the lock; false when it failed (see error()).
  bool Held();
  const std::string& error() const { return error_; }
  // Tells the child to let go and waits for it: its exit status.
  int Stop();

 private:
  test_support::SelfChild child_;
  std::string error_;
};

}  // namespace calendar_test
