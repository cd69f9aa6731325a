// Two programs that open one new folder at once, on a database server or in a
// shared directory: both make its data files, and neither may fail for the
// other's making.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "data/data_seams.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders_fixture.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/tests/test_server.h"

namespace folders_test {
namespace {

class FolderMakersTest : public FoldersTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A new folder: an empty directory, or one whose connection file names a new
  // schema on the test server.
  std::string NewFolder() {
    const std::string folder = Folder(GetParam() ? "server" : "shared");
    if (GetParam()) {
      std::string why;
      rmtest::TestServer* server = rmtest::TestServer::Get(&why);
      EXPECT_NE(server, nullptr) << why;
      if (!server) return std::string();
      std::ofstream(folder + "/" + kRecordManagerServerFile) << server->NewFolderText();
    }
    return folder;
  }

  // The records of the users file of the folder (the master user and the
  // settings), as this process reads them.
  int UsersRecords() {
    FileTable& table = MainFileTable();
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0) != 0) return -1;
    int records = 0;
    UserFileRecord record;
    uint32_t length = kUserFileRecordSize;
    for (int status = StepFirstRecord(kUsersFile, &record, &length, table); status == 0;
         status = StepNextRecord(kUsersFile, &record, &length, table)) {
      ++records;
      length = kUserFileRecordSize;
    }
    CloseDataFile(kUsersFile, table);
    return records;
  }
};

// The second maker's create of a file the first had just made answered 59,
// shown as "An error occurred in the data file Users.", and the folder did not
// open.
TEST_P(FolderMakersTest, TwoMakersAtOnceBothOpenTheFolder) {
  const std::string folder = NewFolder();
  ASSERT_FALSE(folder.empty());
  SetDataDirectory(folder.c_str());
  // A record the other maker holds for a moment is waited for, as the lock-wait
  // window does until the user cancels.
  SetLockWaitSeam(LockWaitSeam{[](DataFileNumber, int, int) { return 1; },
                               [] {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                 return 0;
                               },
                               [] {}});
  int go[2], answer[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(answer), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char start;
    (void)!read(go[0], &start, 1);
    const int status = CreateMissingDataFiles(MainFileTable());
    const int said[2] = {status, static_cast<int>(boxes_.size())};
    (void)!write(answer[1], said, sizeof said);
    _exit(0);
  }
  close(go[0]);
  close(answer[1]);
  (void)!write(go[1], "g", 1);
  EXPECT_EQ(CreateMissingDataFiles(MainFileTable()), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  int child[2] = {-1, -1};
  EXPECT_EQ(read(answer[0], child, sizeof child), static_cast<ssize_t>(sizeof child));
  int exit = -1;
  ASSERT_EQ(waitpid(pid, &exit, 0), pid);
  close(go[1]);
  close(answer[0]);
  EXPECT_EQ(child[0], 0) << "the other maker opened every file";
  EXPECT_EQ(child[1], 0) << "and showed no error";
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_EQ(UsersRecords(), 2) << "one master and one settings record, made once";
  SetLockWaitSeam(LockWaitSeam{});
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderMakersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OnAServer" : "InADirectory");
                         });

}  // namespace
}  // namespace folders_test
