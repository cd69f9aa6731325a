/*
 * Adds field definitions from a separate process, so that a test can have several processes insert
 * into one folder at once. StartFieldAdder runs the test program again with a special argument,
 * and that child opens the definition file and waits for a byte on its input. Start sends the
 * byte, the child prints one line for each field, Numbers reads these lines until the output ends,
 * and Wait collects the child. Starting all children before releasing any makes their inserts
 * overlap.
 */
#include "preferences/tests/user_field_child.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_seams.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

namespace user_field_test {

namespace {

// The program's lock-wait window waits while another user holds a record (the
// id counter both children take); this stands in for it, for a bounded while.
int pollsInWait = 0;
int BeginWait(DataFileNumber, int, int) {
  pollsInWait = 0;
  return 1;
}
// Sleeps a millisecond a call and gives 0 for the first 5000 calls, then 1, so a wait ends after
// roughly five seconds.
int PollWait() {
  usleep(1000);
  return ++pollsInWait > 5000 ? 1 : 0;
}
void EndWait() {}

// The result becomes the child's exit status: 2 if the file does not open, 3 if no start byte
// comes. A failed insert is only printed, and the loop goes on.
int AddFields(const char* folder, int count) {
  std::strcpy(CurrentUserId, "MASTER");
  std::strcpy(MasterUserName, "MASTER");
  SetDataDirectory(folder);
  SetLockWaitSeam(LockWaitSeam{BeginWait, PollWait, EndWait});
  if (const int status = OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0)) {
    const std::string line = "error open " + std::to_string(status) + "\n";
    (void)!write(1, line.data(), line.size());
    return 2;
  }
  char go;
  if (read(0, &go, 1) != 1) return 3;
  for (int i = 0; i < count; ++i) {
    DefinitionRecord record;
    InitDefinitionRecord(&record);
    // The process id keeps the names of two children apart.
    const std::string name = "Child " + std::to_string(getpid()) + " " + std::to_string(i);
    CopyTextField(record.name, sizeof record.name, name.c_str());
    record.valueFormat = 0x0300 | 20;
    const int status = InsertNewFieldDefinition(&record);
    const std::string line = (status ? "error " + std::to_string(status) : std::to_string(record.fieldNumber)) + "\n";
    (void)!write(1, line.data(), line.size());
  }
  CloseDataFile(kDefinitionFile, MainFileTable());
  return 0;
}

}  // namespace

// Gives -1 when the arguments ask for no child, so that the caller can go on with its normal run.
int RunAddFieldsChildIfAsked(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "--add-fields-child") != 0) return -1;
  return AddFields(argv[2], std::atoi(argv[3]));
}

void FieldAdder::Start() { (void)!write(input, "\n", 1); }

// Blocks until the child closes its output. A line "error 5" is added to errors and gives -1 in
// its place, so the numbers keep the order of the inserts.
std::vector<int> FieldAdder::Numbers() {
  std::vector<int> numbers;
  std::string line;
  char c;
  while (read(output, &c, 1) == 1) {
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    const bool error = line.rfind("error", 0) == 0;
    if (error) errors += line + "; ";
    numbers.push_back(error ? -1 : std::atoi(line.c_str()));
    line.clear();
  }
  return numbers;
}

int FieldAdder::Wait() { return test_support::WaitSelfChild(*this); }

FieldAdder StartFieldAdder(const std::string& folder, int count) {
  FieldAdder adder;
  // Assigns only the base part, which holds the process and its pipes.
  static_cast<test_support::SelfChild&>(adder) =
      test_support::StartSelfChild({"--add-fields-child", folder, std::to_string(count)});
  return adder;
}

}  // namespace user_field_test
