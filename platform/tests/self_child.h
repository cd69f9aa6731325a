#pragma once
// Two-process tests start their own test program again (fork, then exec) with
// arguments that make its main() play the second process: the parent writes to
// the child's standard input and reads what it reports on its standard output.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_support {

struct SelfChild {
  pid_t pid = -1;    // -1: no child was started
  int input = -1;    // write end: the child's standard input
  int output = -1;   // read end: the child's standard output
};

// Starts this program again with `arguments` after its name.
inline SelfChild StartSelfChild(const std::vector<std::string>& arguments) {
  // A child that has already ended must not take the test program down with it
  // when the parent writes to its input: the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  SelfChild child;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return child;
  self[n] = '\0';
  std::vector<char*> argv{self};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0) return child;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return child;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    execv(self, argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (pid < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return child;
  }
  child.pid = pid;
  child.input = toChild[1];
  child.output = fromChild[0];
  return child;
}

// Closes the child's input, waits for it to end and closes its output: its exit
// status, or 128 + the signal that ended it; -1 without a child.
inline int WaitSelfChild(SelfChild& child) {
  if (child.pid <= 0) return -1;
  close(child.input);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.output);
  child = SelfChild{};
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace test_support
