#pragma once
// The two-user tests of the opportunity object start this test program again
// (fork, then exec) as a second user of the test's folder who opens the sales
// library with the right to change it, and so holds its lock until told to end.
//
// Child command line: --library-holder <program folder> <data folder>
// It writes "open <result>" once OpenStratLibFiles answered, then waits for a
// line on its standard input (or its end) before it closes the library.

#include <sys/types.h>

#include <string>

namespace integration_test {

// In main(), after the application object: runs the child when asked; -1 otherwise.
int RunLibraryHolderIfAsked(int argc, char** argv);

struct LibraryHolder {
  pid_t pid = -1;
  int output = -1;  // the child's standard output
  int input = -1;   // its standard input
  // The child's first line ("open 1" when it holds the lock); empty when it died.
  std::string ReadLine();
  // Lets the child close the library and end; its exit status.
  int End();
  void Kill();
};

LibraryHolder StartLibraryHolder(const std::string& programFolder, const std::string& dataFolder);

}  // namespace integration_test
