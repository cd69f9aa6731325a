#include "calendar/tests/record_lock_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace calendar_test {

namespace {

constexpr std::uint32_t kLargestRecord = 8192;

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
  static char record[kLargestRecord];
  std::memcpy(record, &position, sizeof position);
  length = sizeof record;
  char key[256] = {};
  if (const int status =
          RecordManagerCall(rm::kGetDirect + rm::kMultipleLockNoWaitBias, block, record, &length, key, 255, 0)) {
    Say("error lock " + std::to_string(status) + "\n");
    return 3;
  }
  Say("ready\n");
  char c;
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

RecordLockHolder::RecordLockHolder(const std::string& path, std::int32_t position) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0) return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) _exit(5);
    self[n] = '\0';
    const std::string positionText = std::to_string(position);
    execl(self, self, "--record-lock-child", path.c_str(), positionText.c_str(), static_cast<char*>(nullptr));
    _exit(6);
  }
  close(toChild[0]);
  close(fromChild[1]);
  pid_ = pid;
  input_ = toChild[1];
  output_ = fromChild[0];
}

RecordLockHolder::~RecordLockHolder() { Stop(); }

bool RecordLockHolder::Held() {
  if (output_ < 0) {
    if (error_.empty()) error_ = "no child";
    return false;
  }
  std::string line;
  char c;
  while (read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (line == "ready") return true;
  error_ = line.empty() ? "the child ended" : line;
  return false;
}

int RecordLockHolder::Stop() {
  if (pid_ <= 0) return -1;
  (void)!write(input_, "\n", 1);
  close(input_);
  int status = 0;
  waitpid(pid_, &status, 0);
  close(output_);
  pid_ = -1;
  input_ = output_ = -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace calendar_test
