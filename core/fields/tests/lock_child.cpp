/*
 * Runs a second process that locks a data file or one of its records, and makes the file that both
 * processes use. HoldLock forks and executes this same program again; in the new process
 * RunLockChildIfAsked reads the arguments, and Hold takes the lock, reports it through a pipe on
 * standard output and sleeps. The parent must see WaitUntilHeld succeed before it counts on the
 * lock, and must call Wait to collect the child, after Kill if the child should end early.
 */
#include "core/fields/tests/lock_child.h"

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lock_test {

namespace {

struct Block {
  char bytes[kPositionBlockSize] = {};
};

std::string PathKey(const std::string& path) {
  std::string key = path;
  key.resize(256, '\0');
  return key;
}

int OpenFile(Block& block, const std::string& path, int mode) {
  std::string key = PathKey(path);
  char owner[1] = {};
  uint32_t length = 0;
  return RecordManagerCall(rm::kOpen, block.bytes, owner, &length, key.data(), 255, mode);
}

// The result becomes the child's exit code: 1 when the open fails, 2 when the record lock fails, 0
// after the full hold.
int Hold(const char* what, const std::string& path, int milliseconds) {
  Block block;
  const bool whole = std::strcmp(what, "file") == 0;
  if (OpenFile(block, path, whole ? rm::kOpenExclusive : 0) != 0) return 1;
  if (!whole) {
    char record[40] = {};
    char key[256] = {};
    const int32_t id = 1;
    std::memcpy(key, &id, 4);
    uint32_t length = sizeof record;
    if (RecordManagerCall(rm::kGetEqual + rm::kMultipleLockNoWaitBias, block.bytes, record, &length, key, 255,
                          0) != 0)
      return 2;
  }
  (void)!write(1, "ready\n", 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  // Ending the process frees the lock and closes the file.
  return 0;
}

}  // namespace

int RunLockChildIfAsked(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[1], "--lock-child") != 0) return -1;
  return Hold(argv[2], argv[3], std::atoi(argv[4]));
}

bool LockHolder::WaitUntilHeld() {
  std::string line;
  char c;
  while (read(output, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line == "ready";
}

void LockHolder::Kill() {
  // Without the check, a pid of -1 would make kill signal every process this user may signal.
  if (pid > 0) kill(pid, SIGKILL);
}

int LockHolder::Wait() {
  int status = 0;
  if (pid <= 0) return -1;
  waitpid(pid, &status, 0);
  close(output);
  // A later Kill or Wait then does nothing, so a teardown can call both again.
  pid = -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

LockHolder HoldLock(const std::string& what, const std::string& path, int milliseconds) {
  int pipeEnds[2];
  LockHolder holder;
  if (pipe(pipeEnds) != 0) return holder;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // _exit leaves without running the exit handlers copied from the parent. Codes 3 and 4 stay
    // apart from Hold's 1 and 2.
    if (n <= 0) _exit(3);
    self[n] = '\0';
    const std::string time = std::to_string(milliseconds);
    execl(self, self, "--lock-child", what.c_str(), path.c_str(), time.c_str(), static_cast<char*>(nullptr));
    _exit(4);
  }
  // The parent's copy of the write end must go, or WaitUntilHeld would never see end of file when
  // the child dies without a word.
  close(pipeEnds[1]);
  holder.pid = pid;
  holder.output = pipeEnds[0];
  return holder;
}

int CreateSharedFile(const std::string& path) {
  std::string definition(sizeof(rm::FileSpecHeader) + sizeof(rm::KeySegmentSpec), '\0');
  auto* header = reinterpret_cast<rm::FileSpecHeader*>(definition.data());
  header->recordLength = 40;
  header->pageSize = 1024;
  header->keyCount = 1;
  rm::KeySegmentSpec segment{};
  // Key positions count from 1, so this is the id that is copied to record offset 0 below.
  segment.position = 1;
  segment.length = 4;
  segment.flags = rm::kKeyExtendedType;
  segment.extendedType = rm::kTypeInteger;
  std::memcpy(definition.data() + sizeof(rm::FileSpecHeader), &segment, sizeof segment);
  Block block;
  std::string key = PathKey(path);
  uint32_t length = static_cast<uint32_t>(definition.size());
  if (int status = RecordManagerCall(rm::kCreate, block.bytes, definition.data(), &length, key.data(), 255, 0))
    return status;
  if (int status = OpenFile(block, path, 0)) return status;
  for (int32_t id = 1; id <= 3; ++id) {
    char record[40] = {};
    std::memcpy(record, &id, 4);
    record[4] = 'A';
    char recordKey[256] = {};
    uint32_t recordLength = sizeof record;
    if (int status = RecordManagerCall(rm::kInsert, block.bytes, record, &recordLength, recordKey, 255, 0))
      return status;
  }
  char dummy[8] = {};
  uint32_t none = 0;
  return RecordManagerCall(rm::kClose, block.bytes, dummy, &none, dummy, 255, 0);
}

}  // namespace lock_test
