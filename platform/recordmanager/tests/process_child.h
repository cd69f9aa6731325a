#pragma once
// Two-process tests start this test program again (fork, then exec) as a child
// that runs one scenario against a data file: a forked copy of a process that has
// SQLite connections open must not use SQLite, so the child starts clean.
//
// Child command line: --rm-child <scenario> <data path> <report fd> <command fd>
// The child writes one line per event to the report fd; the parent may send
// commands on the command fd.

#include <sys/types.h>

#include <string>

namespace rmtest {

// In main(): runs the child when the arguments ask for one; returns -1 otherwise.
int RunChildIfAsked(int argc, char** argv);

struct Child {
  pid_t pid = -1;
  int report = -1;   // read end
  int command = -1;  // write end
  // Reads the next line the child reported; empty at its end.
  std::string ReadLine();
  void Send(const std::string& line);
  void Kill();
  int Wait();  // exit status, or 128 + signal
};

Child StartChild(const std::string& scenario, const std::string& path);

}  // namespace rmtest
