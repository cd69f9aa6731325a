// A server folder's connection as a workgroup meets it: a process that forks,
// a server that restarts or hangs, names that need quoting, and a connection
// that fails for a reason the user can act on.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/recordmanager/private/server_session.h"
#include "platform/recordmanager/record_manager.h"
#include "process_child.h"
#include "rm_test_support.h"
#include "test_server.h"

namespace {

using namespace rmtest;

// An environment variable set for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The time the session counts its waits between connection attempts on, moved
// on by the test alone and by each attempt (as a connect that waits its limit),
// and the attempts counted.
class TestClock {
 public:
  TestClock() {
    now_ = std::chrono::steady_clock::now();
    attempts_ = 0;
    rm::SetServerClock([] { return now_; }, [] {
      ++attempts_;
      now_ += std::chrono::seconds(10);
    });
  }
  ~TestClock() { rm::SetServerClock(nullptr); }
  void Pass(std::chrono::milliseconds time) { now_ += time; }
  int attempts() const { return attempts_; }

 private:
  static inline std::chrono::steady_clock::time_point now_{};
  static inline int attempts_ = 0;
};

// One data file of records 1 to 3 (Rec) in a new folder on the test server,
// open in pb.
class ServerSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = TestServer::Get(&why);
    ASSERT_NE(server, nullptr) << why;
    UseBackend(Backend::kServer);
  }
  void TearDown() override {
    Close(pb);
    UseBackend(Backend::kDisk);
  }
  void MakeFile() {
    path = dir.File("DATA.CRV");
    ASSERT_EQ(Create(path, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
    ASSERT_EQ(Open(pb, path), 0);
    for (int32_t id = 1; id <= 3; ++id) ASSERT_EQ(Insert(pb, Rec(id, "r" + std::to_string(id))), 0);
  }
  int LockRecord(Block& block, int32_t id, int bias = rm::kMultipleLockNoWaitBias) {
    std::string rec, key = Le32(id);
    return Get(block, rm::kGetEqual + bias, &rec, &key, 0);
  }

  TestServer* server = nullptr;
  TempDir dir;
  std::string path;
  Block pb;
};

// A forked copy of this process that runs its steps one at a time, each when
// the parent asks (Step, which answers the step's status), and ends when told.
class ForkedSteps {
 public:
  explicit ForkedSteps(const std::vector<std::function<int()>>& steps) {
    if (pipe(up_) != 0 || pipe(down_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      char word;
      for (const auto& step : steps) {
        if (read(down_[0], &word, 1) != 1) _exit(1);
        const char status = static_cast<char>(step());
        (void)!write(up_[1], &status, 1);
      }
      (void)!read(down_[0], &word, 1);
      _exit(0);
    }
    close(up_[1]);
    close(down_[0]);
  }
  ~ForkedSteps() {
    if (pid_ > 0) End();
  }
  bool started() const { return pid_ > 0; }
  int Step() {
    char status = -1;
    (void)!write(down_[1], "s", 1);
    return read(up_[0], &status, 1) == 1 ? static_cast<int>(status) : -1;
  }
  // Lets the child end; true when it ended well.
  bool End() {
    (void)!write(down_[1], "e", 1);
    int exit = -1;
    const bool ended = waitpid(pid_, &exit, 0) == pid_ && WIFEXITED(exit) && WEXITSTATUS(exit) == 0;
    close(up_[0]);
    close(down_[1]);
    pid_ = -1;
    return ended;
  }

 private:
  int up_[2] = {-1, -1};
  int down_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A child shared its parent's connection: its record lock was the parent's own
// (0 where another session's lock answers 84).
TEST_F(ServerSessionTest, AForkedChildConnectsAnewAndLeavesItsParentsConnectionAlone) {
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  Block other;
  ASSERT_EQ(Open(other, path), 0);
  ForkedSteps child({[&] { return LockRecord(pb, 1); }});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.Step(), 0) << "the child took the lock";
  EXPECT_EQ(LockRecord(other, 1), rm::kStatusRecordLocked) << "the child's lock is another session's";
  EXPECT_EQ(LockRecord(pb, 2), 0) << "the parent works on beside its child";
  EXPECT_TRUE(child.End());
  EXPECT_EQ(LockRecord(pb, 3), 0) << "the child's end did not end the parent's session";
  EXPECT_EQ(OnceFreed([&] { return LockRecord(other, 1); }, rm::kStatusRecordLocked), 0)
      << "the child's lock went with it";
  Close(other);
}

// A child's first call connected anew and took back the locks its parent held at
// the fork, so that the parent, having let one go, could not lock it again.
TEST_F(ServerSessionTest, AForkedChildHoldsNoneOfItsParentsLocks) {
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  ASSERT_EQ(LockRecord(pb, 1), 0);
  ForkedSteps child({[&] { return LockRecord(pb, 2); }, [&] { return LockRecord(pb, 1); }});
  ASSERT_TRUE(child.started());
  char none[8] = {};
  uint32_t length = 0;
  ASSERT_EQ(RecordManagerCall(rm::kUnlock, pb.bytes, none, &length, none, 255, rm::kUnlockAll), 0);
  EXPECT_EQ(child.Step(), 0) << "the child works on a record of its own";
  EXPECT_EQ(LockRecord(pb, 1), 0) << "the parent takes its record again beside the child";
  EXPECT_EQ(child.Step(), rm::kStatusRecordLocked) << "to the child it is another's lock";
  EXPECT_TRUE(child.End());
  EXPECT_EQ(LockRecord(pb, 1), 0) << "the lock is still the parent's";
}

// After a restart both sessions held the lock: the holder took it back
// without heeding the refusal.
TEST_F(ServerSessionTest, ARecordLockTakenByAnotherDuringARestartIsLostToItsHolder) {
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  const int single = 200;  // single-record lock, no wait
  std::string rec, key = Le32(1);
  ASSERT_EQ(Get(pb, rm::kGetEqual + single, &rec, &key, 0), 0);
  ASSERT_TRUE(server->Restart());
  Child other = StartChild("lock", path);
  ASSERT_EQ(other.ReadLine(), "open 0");
  ASSERT_EQ(other.ReadLine(), "locked 0") << "the other took the lock while the holder was away";

  rec[5] = 'X';
  EXPECT_EQ(Update(pb, rec), rm::kStatusLockError) << "the holder hears its lock is gone";
  EXPECT_EQ(Update(pb, rec), rm::kStatusRecordLocked) << "and that another holds it now";
  EXPECT_EQ(Get(pb, rm::kGetEqual + single, &rec, &key, 0), rm::kStatusRecordLocked);
  EXPECT_EQ(LockRecord(pb, 2, single), 0) << "the other records are this session's to lock";

  other.Send("end");
  EXPECT_EQ(other.Wait(), 0);
  key = Le32(1);
  EXPECT_EQ(OnceFreed([&] { return Get(pb, rm::kGetEqual + single, &rec, &key, 0); },
                      rm::kStatusRecordLocked),
            0);
  rec[5] = 'Y';
  EXPECT_EQ(Update(pb, rec), 0);
}

// A call to a server that stopped answering waited for ever.
TEST_F(ServerSessionTest, ACallToAFrozenServerAnswersTheErrorAndTheNextCallWorks) {
  // The session reads its wait when it connects.
  ScopedEnv wait("CRV_SERVER_WAIT", "2");
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  ASSERT_TRUE(server->Freeze());
  const int frozen = LockRecord(pb, 2);
  server->Thaw();
  EXPECT_EQ(frozen, rm::kStatusIoError);
  EXPECT_EQ(LockRecord(pb, 2), 0) << "the next call connects again";
  EXPECT_EQ(Insert(pb, Rec(4, "after")), 0);
  EXPECT_EQ(WalkIds(pb, 0), (std::vector<int32_t>{1, 2, 3, 4}));
}

// After the first wait ran out, each call began a connect of its own (up to its
// limit, 10 s after a 65 s wait), as the quiet second was counted from the
// attempt's start.
TEST_F(ServerSessionTest, CallsWithinASecondOfAFailedConnectAnswerAtOnce) {
  ScopedEnv wait("CRV_SERVER_WAIT", "2");
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  TestClock clock;
  ASSERT_TRUE(server->Freeze());
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError) << "the wait ran out";
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError) << "a connect that did not come";
  EXPECT_EQ(clock.attempts(), 1);
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError);
  EXPECT_EQ(Insert(pb, Rec(5, "five")), rm::kStatusIoError);
  EXPECT_EQ(clock.attempts(), 1) << "calls right after the attempt's end answered at once";
  server->Thaw();
  clock.Pass(std::chrono::milliseconds(900));
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError);
  EXPECT_EQ(clock.attempts(), 1) << "still within the second";
  clock.Pass(std::chrono::milliseconds(200));
  EXPECT_EQ(LockRecord(pb, 2), 0) << "the next call after the second connects again";
  EXPECT_EQ(clock.attempts(), 2);
}

// A refused password looked like another user's lock, and the open was tried
// again with the same password about once a second until the user cancelled.
TEST_F(ServerSessionTest, ARefusedPasswordIsNotTriedAgainUntilAnotherIsGiven) {
  const std::string folderText = server->PasswordFolderText();
  ASSERT_FALSE(folderText.empty()) << "the test server has no password role";
  const std::string passwords = dir.File("pgpass");
  ScopedEnv passwordFile("PGPASSFILE", passwords);
  auto keep = [&](const std::string& password) {
    std::ofstream(passwords, std::ios::trunc)
        << "127.0.0.1:" << server->port() << ":*:crvpw:" << password << "\n";
    chmod(passwords.c_str(), 0600);
  };
  keep("wrong");
  TempDir folder;
  std::ofstream(folder.File(kRecordManagerServerFile), std::ios::trunc) << folderText;
  const std::string file = folder.File("DATA.CRV");
  const std::string refusal = "password authentication failed for user \"crvpw\"";
  const int before = server->LogCount(refusal);
  TestClock clock;
  Block block;
  for (int open = 0; open < 5; ++open) {
    EXPECT_EQ(Open(block, file), rm::kStatusPermissionDenied);
    clock.Pass(std::chrono::seconds(5));
  }
  EXPECT_EQ(Create(file, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()),
            rm::kStatusCannotCreate);
  EXPECT_EQ(server->LogCount(refusal) - before, 1) << "the server saw one refused login";
  EXPECT_EQ(clock.attempts(), 1);
  EXPECT_EQ(RecordManagerServerProblem(file).rfind("The server refused the password: ", 0), 0u)
      << RecordManagerServerProblem(file);

  keep(TestServer::kPassword);
  EXPECT_EQ(Create(file, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0)
      << "another password is tried at once";
  EXPECT_EQ(Open(block, file), 0);
  EXPECT_EQ(RecordManagerServerProblem(file), "");
  Close(block);
}

// With the server gone, an open of another file of the folder answered 2 with
// no reason, and nothing told a caller that the server was away.
TEST_F(ServerSessionTest, AServerLostWhileAFolderIsOpenIsToldOnceAndReachedAgain) {
  ASSERT_NO_FATAL_FAILURE(MakeFile());
  const std::string other = dir.File("OTHER.CRV");
  ASSERT_EQ(Create(other, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
  uint64_t before = 0;
  EXPECT_EQ(RecordManagerServerOutage(&before), "");
  TestClock clock;
  ASSERT_TRUE(server->Stop());
  Block block;
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError);
  EXPECT_EQ(Open(block, other), rm::kStatusIoError);
  const std::string problem = RecordManagerServerProblem(other);
  EXPECT_EQ(problem.rfind("The server cannot be reached: ", 0), 0u) << problem;
  EXPECT_NE(problem.find("port " + std::to_string(server->port())), std::string::npos) << problem;
  uint64_t loss = 0;
  EXPECT_EQ(RecordManagerServerOutage(&loss), problem);
  EXPECT_EQ(loss, before + 1);
  EXPECT_EQ(LockRecord(pb, 2), rm::kStatusIoError);
  EXPECT_FALSE(RecordManagerReachServers());
  EXPECT_EQ(RecordManagerServerOutage(&loss), problem);
  EXPECT_EQ(loss, before + 1) << "one loss, told once";

  ASSERT_TRUE(server->Start());
  clock.Pass(std::chrono::seconds(2));
  EXPECT_TRUE(RecordManagerReachServers());
  EXPECT_EQ(RecordManagerServerOutage(&loss), "");
  EXPECT_EQ(Open(block, other), 0);
  EXPECT_EQ(LockRecord(pb, 2), 0);
  Close(block);
}

// The number of rows another connection counts with `sql` ($1 = `value`); -1
// when it cannot.
int64_t CountOnServer(const TestServer& server, const std::string& sql, const std::string& value) {
  const std::string port = std::to_string(server.port());
  const char* keys[] = {"host", "port", "dbname", "user", "sslmode", nullptr};
  const char* values[] = {"127.0.0.1", port.c_str(), "postgres", "crv", "disable", nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  int64_t count = -1;
  if (PQstatus(conn) == CONNECTION_OK) {
    const char* params[] = {value.c_str()};
    PGresult* r = PQexecParams(conn, sql.c_str(), value.empty() ? 0 : 1, nullptr,
                               value.empty() ? nullptr : params, nullptr, nullptr, 0);
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) count = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
  }
  PQfinish(conn);
  return count;
}

// A quote in the schema's name broke every insert, and a name could run SQL of
// its own inside the sequence's literal.
TEST_F(ServerSessionTest, SchemaNamesWithQuotesAndOtherLettersHoldTheirFolderAndRunNothingElse) {
  const std::string names[] = {
      "it's", "say \"hi\"", "back\\slash", "x;--", "M\xC3\xBCller's",
      "q'||lo_create(4242)||'", "q\"||lo_create(4243)||\"", "s'); SELECT lo_create(4244); --",
  };
  // A run's own names: a server outlives one run of the test (--gtest_repeat).
  static int run = 0;
  const std::string prefix = "r" + std::to_string(++run) + " ";
  for (const std::string& given : names) {
    const std::string name = prefix + given;
    SCOPED_TRACE(name);
    TempDir folder;
    std::ofstream(folder.File(kRecordManagerServerFile), std::ios::trunc) << server->FolderText(name);
    const std::string file = folder.File("DATA.CRV");
    ASSERT_EQ(Create(file, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
    Block block;
    ASSERT_EQ(Open(block, file), 0);
    EXPECT_EQ(Insert(block, Rec(1, "one")), 0);
    EXPECT_EQ(Insert(block, Rec(2, "two")), 0);
    std::string rec, key = Le32(2);
    EXPECT_EQ(Get(block, rm::kGetEqual, &rec, &key, 0), 0);
    EXPECT_EQ(rec.substr(4, 3), "two");
    EXPECT_EQ(Delete(block), 0);
    EXPECT_EQ(WalkIds(block, 0), (std::vector<int32_t>{1}));
    Close(block);
    EXPECT_EQ(RecordsSeenByAnotherConnection(file), 1);
    EXPECT_EQ(CountOnServer(*server,
                            "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE n.nspname = $1 AND c.relname = 'crv_file'",
                            name),
              1)
        << "the folder's tables are in the schema of that very name";
  }
  EXPECT_EQ(CountOnServer(*server, "SELECT count(*) FROM pg_largeobject_metadata", ""), 0)
      << "no name ran a statement of its own";
}

// libpq's lines came out run together ("unexpectedly This probably means"), and
// an attempt repeated for each address was said again.
TEST(ServerMessageTest, LibpqsLinesReadAsSentencesOnOneLine) {
  const struct {
    const char* libpq;
    const char* shown;
  } cases[] = {
      {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n"
       "\tbefore or while processing the request.\n",
       "server closed the connection unexpectedly. This probably means the server terminated abnormally before "
       "or while processing the request."},
      {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that "
       "host and accepting TCP/IP connections?\n",
       "connection to server at \"127.0.0.1\", port 1 failed: Connection refused. Is the server running on that "
       "host and accepting TCP/IP connections?"},
      {"timeout expired\ntimeout expired\n", "timeout expired"},
      {"request.\ninvalid socket\n", "request. invalid socket"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rm::WholeMessage(c.libpq), c.shown) << c.libpq;
}

// A failed connection showed a bare status; a refused password looked like a
// server out of reach.
TEST_F(ServerSessionTest, AFailedConnectionNamesItsReason) {
  const std::string port = std::to_string(server->port());
  const std::string passwords = dir.File("pgpass");
  ScopedEnv passwordFile("PGPASSFILE", passwords);
  const struct {
    const char* name;
    std::string folder;
    std::string password;  // in the password file
    int open;
    const char* reason;
    std::vector<std::string> says;  // each once in the problem
  } cases[] = {
      {"right password", server->PasswordFolderText(), TestServer::kPassword, 0, ""},
      {"wrong password", server->PasswordFolderText(), "wrong", rm::kStatusPermissionDenied,
       "The server refused the password: "},
      {"no password", server->PasswordFolderText(), "", rm::kStatusPermissionDenied,
       "The server asks for a password"},
      {"nothing listens", "server=127.0.0.1\nport=1\ndatabase=postgres\nschema=gone\nsslmode=disable\n", "",
       rm::kStatusIoError, "The server cannot be reached: ",
       {"\"127.0.0.1\", port 1 failed: Connection refused", "Is the server running"}},
      {"no authority file",
       "server=127.0.0.1\nport=" + port + "\ndatabase=postgres\nschema=ca\nsslmode=verify-full\nsslrootcert=" +
           dir.File("none.crt") + "\n",
       "", rm::kStatusIoError, "The authority file cannot be read: ", {dir.File("none.crt")}},
      {"stranger authority", server->TlsFolderText(false), "", rm::kStatusIoError,
       "The server's certificate is not signed by a trusted authority: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.folder.empty()) << "the test server has no role for it";
    {
      std::ofstream out(passwords, std::ios::trunc);
      if (!c.password.empty()) out << "127.0.0.1:" << port << ":*:crvpw:" << c.password << "\n";
    }
    chmod(passwords.c_str(), 0600);
    TempDir folder;
    std::ofstream(folder.File(kRecordManagerServerFile), std::ios::trunc) << c.folder;
    const std::string file = folder.File("DATA.CRV");
    EXPECT_EQ(Create(file, FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()),
              c.open ? rm::kStatusCannotCreate : rm::kOk);
    Block block;
    EXPECT_EQ(Open(block, file), c.open);
    Close(block);
    const std::string problem = RecordManagerServerProblem(file);
    if (*c.reason) {
      EXPECT_EQ(problem.rfind(c.reason, 0), 0u) << problem;
      EXPECT_GT(problem.size(), std::string(c.reason).size()) << "libpq's words follow ours";
      for (const std::string& said : c.says) {
        const size_t at = problem.find(said);
        EXPECT_NE(at, std::string::npos) << problem;
        EXPECT_EQ(problem.find(said, at + 1), std::string::npos) << "said once: " << problem;
      }
    } else {
      EXPECT_EQ(problem, "");
    }
  }
}

}  // namespace
