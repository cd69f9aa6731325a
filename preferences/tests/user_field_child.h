#pragma once
// The two-user tests start this test program again (fork, then exec) as a second
// user of a folder: it waits for a line on its standard input, then adds field
// definitions and writes each number it got on its standard output.
//
// Child command line: --add-fields-child <folder> <count>

#include <string>
#include <vector>

#include "platform/tests/self_child.h"

namespace user_field_test {

// In main(), before anything else: runs the child when asked; -1 otherwise.
int RunAddFieldsChildIfAsked(int argc, char** argv);

// Its input: a line starts the adding.
struct FieldAdder : test_support::SelfChild {
  void Start();
  // The numbers the child reported, until it ended; an error line counts as -1
  // and is kept in `errors`.
  std::vector<int> Numbers();
  std::string errors;
  int Wait();  // exit status, or 128 + signal
};

FieldAdder StartFieldAdder(const std::string& folder, int count);

}  // namespace user_field_test
