#pragma once
// The lock-wait tests start this test program again (fork, then exec) as a second
// user of a data file: it holds a record lock or the whole file for a while and
// then ends, which frees what it held.
//
// Child command line: --lock-child record|file <data path> <milliseconds>
// It writes "ready" on its standard output once it holds the lock.

#include <sys/types.h>

#include <string>

namespace lock_test {

// In main(), before anything else: runs the child when asked; -1 otherwise.
int RunLockChildIfAsked(int argc, char** argv);

struct LockHolder {
  pid_t pid = -1;
  int output = -1;
  // Blocks until the child holds its lock; false when it failed.
  bool WaitUntilHeld();
  void Kill();
  int Wait();  // exit status, or 128 + signal
};

LockHolder HoldLock(const std::string& what, const std::string& path, int milliseconds);

// A 40-byte record file with one integer key (bytes 1 to 4) and records 1 to 3,
// letter 'A' at byte 4 of each; 0 when made.
int CreateSharedFile(const std::string& path);

}  // namespace lock_test
