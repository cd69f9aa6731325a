/*
 * Holds a record lock from a second process, with the child's and the parent's side together. The
 * parent starts the program again with the file path and position; the child opens the file, locks
 * the record and reports one line on its output. Held() reads that line, and Stop() sends the
 * newline that ends the child's wait.
 */
#include "calendar/tests/record_lock_child.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace calendar_test {

namespace {

constexpr std::uint32_t kLargestRecord = 8192;

// Writes straight to the descriptor, so no stdio buffer can keep the line from the waiting parent.
void Say(const std::string& line) { (void)!write(1, line.data(), line.size()); }

// The record manager's own calls, below the data layer: the child needs no
// string module, file table or user to hold a lock.
int HoldRecord(const char* path, std::int32_t position) {
  char block[kPositionBlockSize] = {};
  std::string pathKey = path;
  pathKey.resize(256, '\0');
  char owner[1] = {};
  std::uint32_t length = 0;
  if (const int status = RecordManagerCall(rm::kOpen, block, owner, &length, pathKey.data(), 255, 0)) {
    Say("error open " + std::to_string(status) + "\n");
    return 2;
  }
  // The direct read takes the wanted position from the first four bytes of the buffer it then
  // fills with the record.
  static char record[kLargestRecord];
  std::memcpy(record, &position, sizeof position);
  length = sizeof record;
  char key[256] = {};
  // The no-wait bias makes a record that is already locked come back as an error status instead of
  // blocking the child.
  if (const int status =
          RecordManagerCall(rm::kGetDirect + rm::kMultipleLockNoWaitBias, block, record, &length, key, 255, 0)) {
    Say("error lock " + std::to_string(status) + "\n");
    return 3;
  }
  Say("ready\n");
  char c;
  // A closed input makes read return 0, so the child also ends when its parent dies.
  while (read(0, &c, 1) == 1 && c != '\n') {
  }
  // Ending the process frees the lock and closes the file.
  return 0;
}

}  // namespace

int RunRecordLockChildIfAsked(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "--record-lock-child") != 0) return -1;
  return HoldRecord(argv[2], static_cast<std::int32_t>(std::atol(argv[3])));
}

RecordLockHolder::RecordLockHolder(const std::string& path, std::int32_t position)
    : child_(test_support::StartSelfChild({"--record-lock-child", path, std::to_string(position)})) {}

RecordLockHolder::~RecordLockHolder() { Stop(); }

// Blocks until the child writes a full line or its output closes; any line but "ready" is kept as
// the error.
bool RecordLockHolder::Held() {
  if (child_.output < 0) {
    if (error_.empty()) error_ = "no child";
    return false;
  }
  std::string line;
  char c;
  while (read(child_.output, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (line == "ready") return true;
  error_ = line.empty() ? "the child ended" : line;
  return false;
}

int RecordLockHolder::Stop() {
  // Without a started child there is nothing to wait for, and the result is -1.
  if (child_.pid <= 0) return -1;
  (void)!write(child_.input, "\n", 1);
  return test_support::WaitSelfChild(child_);
}

}  // namespace calendar_test
