/*
 * Runs the same executable again as a separate process that keeps the sales library open while a
 * test works against it. StartLibraryHolder forks and joins parent and child by two pipes, which
 * become the child's standard input and output. After exec, RunLibraryHolderIfAsked takes the
 * child into HoldLibrary, which reports its open result and blocks. The test reads that line, then
 * calls End or Kill; both reap the child and reset pid, so a repeated call does nothing.
 */
#include "integration/tests/library_holder.h"

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "opportunities/records/opportunity_automation.h"
#include "platform/ui/message_box.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace integration_test {

namespace {

// Returns only when a store fails to open, with 2, which main passes on as the exit status.
int HoldLibrary(const char* programFolder, const char* dataFolder) {
  SetProgramFolder(programFolder);
  if (OpenTextStore() != 0 || OpenErrorFile() != 0) return 2;
  // Nobody answers this process's boxes: every one is taken as OK.
  SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDOK; });
  SetDataDirectory(dataFolder);
  std::strcpy(CurrentUserId, "MASTER");
  // Every right to the sales library and to opportunities.
  const uint16_t rights = 0xF;
  std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
  std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1098, &rights, sizeof rights);
  OpportunityAutomation library;
  const std::string opened = "open " + std::to_string(library.OpenStratLibFiles()) + "\n";
  (void)!write(1, opened.data(), opened.size());
  char c = 0;
  // End of input ends the wait too, so the child also finishes when the test process dies.
  while (read(0, &c, 1) == 1 && c != '\n') {
  }
  library.CloseStratLibFiles();
  CloseAllDataFiles();
  CloseErrorFile();
  CloseTextStore();
  // The process ends here, before the test program's own teardown, which was
  // never set up in it.
  _exit(0);
}

}  // namespace

int RunLibraryHolderIfAsked(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "--library-holder") != 0) return -1;
  return HoldLibrary(argv[2], argv[3]);
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe.
std::string LibraryHolder::ReadLine() {
  std::string line;
  char c;
  while (read(output, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// Writes before waiting, since the child is blocked in read. A child ended by signal 9 gives 137.
int LibraryHolder::End() {
  if (pid <= 0) return -1;
  (void)!write(input, "end\n", 4);
  int status = 0;
  waitpid(pid, &status, 0);
  close(output);
  close(input);
  pid = -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

void LibraryHolder::Kill() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(output);
  close(input);
  pid = -1;
}

LibraryHolder StartLibraryHolder(const std::string& programFolder, const std::string& dataFolder) {
  int fromChild[2];
  int toChild[2];
  LibraryHolder holder;
  if (pipe(fromChild) != 0) return holder;
  if (pipe(toChild) != 0) {
    close(fromChild[0]);
    close(fromChild[1]);
    return holder;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fromChild[0]);
    // While the child held this write end itself, its read could never see end of input.
    close(toChild[1]);
    dup2(fromChild[1], 1);
    dup2(toChild[0], 0);
    char self[4096];
    // readlink adds no terminator, hence the spare byte.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) _exit(3);
    self[n] = '\0';
    execl(self, self, "--library-holder", programFolder.c_str(), dataFolder.c_str(), static_cast<char*>(nullptr));
    _exit(4);
  }
  // With this copy left open, ReadLine would hang instead of returning empty after the child died.
  close(fromChild[1]);
  close(toChild[0]);
  holder.pid = pid;
  holder.output = fromChild[0];
  holder.input = toChild[1];
  return holder;
}

}  // namespace integration_test
