// The record operations in a folder on a database server, against the record
// manager's throw-away server: a server that goes away while the folder is open,
// and a password it refuses.

#include <QCoreApplication>
#include <QThread>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "data/data_seams.h"
#include "data/entry_record.h"
#include "data/tests/records_fixture.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/tests/test_server.h"

namespace {

using records_test::RecordsTest;

int serverBacks = 0;
int passwordAsks = 0;
std::string passwordFile;
int serverPort = 0;

class ServerCallsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    std::string why;
    server_ = rmtest::TestServer::Get(&why);
    ASSERT_NE(server_, nullptr) << why;
    serverPort = server_->port();
    if (const char* given = std::getenv("PGPASSFILE")) previousPasswords_ = given;
    passwordFile = DataPath() + "/pgpass";
    setenv("PGPASSFILE", passwordFile.c_str(), 1);
    serverBacks = 0;
    passwordAsks = 0;
    SetServerBackSeam([] { ++serverBacks; });
  }
  void TearDown() override {
    if (stopped_) server_->Start();
    SetServerBackSeam(nullptr);
    SetServerPasswordSeam(nullptr);
    if (previousPasswords_) setenv("PGPASSFILE", previousPasswords_->c_str(), 1);
    else unsetenv("PGPASSFILE");
    RecordsTest::TearDown();
  }

  static void KeepPassword(const std::string& password) {
    std::ofstream(passwordFile, std::ios::trunc)
        << "127.0.0.1:" << serverPort << ":*:crvpw:" << password << "\n";
    chmod(passwordFile.c_str(), 0600);
  }

  // Shows what the program has queued for its event loop (the notices).
  static void RunEventLoop() { QCoreApplication::processEvents(); }

  int StepAll() {
    std::vector<uint8_t> buffer(MainFileTable()[kEntryFile].recordLength + 64);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    return StepFirstRecord(kEntryFile, buffer.data(), &length, MainFileTable());
  }

  // Stops the server; it runs again at the test's end whatever fails.
  bool StopServer() {
    stopped_ = server_->Stop();
    return stopped_;
  }
  bool StartServer() {
    stopped_ = !server_->Start();
    return !stopped_;
  }

  rmtest::TestServer* server_ = nullptr;
  bool stopped_ = false;
  std::optional<std::string> previousPasswords_;
};

// With the server stopped, every operation brought a "Record Manager Error (2)"
// box of its own, from inside menus and idle passes alike, none saying that the
// server was away.
TEST_F(ServerCallsTest, AServerLostWhileTheFolderIsOpenIsToldOnceAndTheWindowsRefreshedWhenBack) {
  std::ofstream(DataPath() + "/" + kRecordManagerServerFile) << server_->NewFolderText();
  FileTable& table = MainFileTable();
  ASSERT_EQ(CreateMissingDataFiles(table), 0) << (boxes_.empty() ? "" : boxes_[0].text);
  ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), 0);
  ASSERT_EQ(StepAll(), rm::kStatusEndOfFile);
  boxes_.clear();

  ASSERT_TRUE(StopServer());
  for (int call = 0; call < 4; ++call) EXPECT_EQ(StepAll(), rm::kStatusIoError);
  EXPECT_TRUE(boxes_.empty()) << "no box from inside the operations";
  RunEventLoop();
  ASSERT_EQ(boxes_.size(), 1u) << "one notice for the loss";
  const std::string& notice = boxes_[0].text;
  EXPECT_NE(notice.find("The server cannot be reached: "), std::string::npos) << notice;
  EXPECT_NE(notice.find("port " + std::to_string(server_->port())), std::string::npos) << notice;
  EXPECT_NE(notice.find("tries again"), std::string::npos) << notice;
  for (int call = 0; call < 4; ++call) EXPECT_EQ(StepAll(), rm::kStatusIoError);
  RunEventLoop();
  EXPECT_EQ(boxes_.size(), 1u) << "still the one notice";
  EXPECT_FALSE(RetryLostServers());
  EXPECT_EQ(serverBacks, 0);

  ASSERT_TRUE(StartServer());
  bool back = false;
  // The server is asked again no sooner than a second after the last attempt.
  for (int tries = 0; tries < 200 && !back; ++tries) {
    back = RetryLostServers();
    if (!back) QThread::msleep(50);
  }
  EXPECT_TRUE(back);
  EXPECT_EQ(serverBacks, 1) << "the windows were brought up to date";
  EXPECT_EQ(StepAll(), rm::kStatusEndOfFile);
  RunEventLoop();
  EXPECT_EQ(boxes_.size(), 1u);

  ASSERT_TRUE(StopServer());
  EXPECT_EQ(StepAll(), rm::kStatusIoError);
  RunEventLoop();
  EXPECT_EQ(boxes_.size(), 2u) << "a second loss is told again";
  ASSERT_TRUE(StartServer());
  CloseDataFile(kEntryFile, table);
}

// A refused password at open was taken for another user's lock: "The file is in
// use by another user", and the same password tried again about once a second.
TEST_F(ServerCallsTest, ARefusedPasswordIsAskedAgainNotRetried) {
  const std::string folder = server_->PasswordFolderText();
  ASSERT_FALSE(folder.empty()) << "the test server has no password role";
  std::ofstream(DataPath() + "/" + kRecordManagerServerFile) << folder;
  KeepPassword("wrong");
  const std::string refusal = "password authentication failed for user \"crvpw\"";
  const int before = server_->LogCount(refusal);
  FileTable& table = MainFileTable();

  SetServerPasswordSeam([](const char*, const char* problem) {
    ++passwordAsks;
    EXPECT_NE(std::string(problem).find("The server refused the password"), std::string::npos) << problem;
    return 0;
  });
  EXPECT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), rm::kStatusPermissionDenied);
  EXPECT_EQ(passwordAsks, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("The server refused the password"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(server_->LogCount(refusal) - before, 1) << "the refused password was not tried again";

  // The user gives the right one, which the prompt keeps.
  SetServerPasswordSeam([](const char*, const char*) {
    ++passwordAsks;
    KeepPassword(rmtest::TestServer::kPassword);
    return 1;
  });
  EXPECT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), 0) << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(passwordAsks, 2);
  EXPECT_EQ(server_->LogCount(refusal) - before, 1);
  CloseDataFile(kEntryFile, table);
}

}  // namespace
