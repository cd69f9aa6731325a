// Two processes on one data file: locks, exclusive opens and conflicts seen
// across processes, and nothing lost or left locked when a process is killed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "process_child.h"
#include "rm_test_support.h"
#include "test_server.h"

namespace {

using namespace rmtest;

class TwoProcessesFixture : public OpenFileTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CreateAndOpen(
        "shared.dat", FileBuilder(40)
                          .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                          .Key(rm::kKeyDuplicates | rm::kKeyModifiable, {{5, 16, 0, rm::kTypeZString}})
                          .Build()));
    for (int32_t id = 1; id <= 3; ++id) {
      std::string rec(40, '\0');
      std::memcpy(rec.data(), &id, 4);
      rec[4] = 'A';
      ASSERT_EQ(Insert(pb, rec), 0);
    }
  }
};

class TwoProcesses : public OnBothBackends<TwoProcessesFixture> {};

TEST_P(TwoProcesses, RecordLockOfAnotherProcessGives84AndDiesWithIt) {
  Child child = StartChild("lock", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  ASSERT_EQ(child.ReadLine(), "locked 0");
  std::string rec, key = Le32(1);
  EXPECT_EQ(Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), rm::kStatusRecordLocked);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0) << "a read without lock bias succeeds";
  EXPECT_EQ(Update(pb, rec), rm::kStatusRecordLocked);
  EXPECT_EQ(Delete(pb), rm::kStatusRecordLocked);
  key = Le32(2);
  EXPECT_EQ(Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0) << "other records are free";

  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + 9);
  key = Le32(1);
  EXPECT_EQ(OnceFreed([&] { return Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0); },
                      rm::kStatusRecordLocked),
            0)
      << "the killed process left no lock behind";
  EXPECT_EQ(Update(pb, rec), 0);
}

TEST_P(TwoProcesses, ExclusiveOpenOfAnotherProcessGives85UntilItEnds) {
  Child refused = StartChild("exclusive", path);
  EXPECT_EQ(refused.ReadLine(), "open 85") << "this process has the file open";
  refused.Send("end");
  refused.Wait();

  ASSERT_EQ(Close(pb), 0);
  Child holder = StartChild("exclusive", path);
  ASSERT_EQ(holder.ReadLine(), "open 0");
  EXPECT_EQ(Open(pb, path), rm::kStatusFileLocked);
  holder.Kill();
  holder.Wait();
  EXPECT_EQ(OnceFreed([&] { return Open(pb, path); }, rm::kStatusFileLocked), 0);
}

TEST_P(TwoProcesses, UpdateAfterAnotherProcessChangedTheRecordGives80) {
  std::string rec, key = Le32(1);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  Child child = StartChild("update", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  ASSERT_EQ(child.ReadLine(), "updated 0");
  EXPECT_EQ(child.Wait(), 0);
  rec[4] = 'P';
  EXPECT_EQ(Update(pb, rec), rm::kStatusConflict);
  // Read again, the update goes through and the child's change is what was read.
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  EXPECT_EQ(rec[4], 'C');
  rec[4] = 'P';
  EXPECT_EQ(Update(pb, rec), 0);
}

TEST_P(TwoProcesses, WriterKilledMidStreamLosesNoAcknowledgedRecordAndLeavesNoLock) {
  ASSERT_EQ(Close(pb), 0);
  Child child = StartChild("insert-forever", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  int32_t last = 0;
  for (int i = 0; i < 300; ++i) last = std::stoi(child.ReadLine());
  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + 9);
  // Lines written before the kill are still in the pipe.
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) {
    last = std::stoi(line);
  }
  ASSERT_GE(last, 1299);

  Block exclusive;
  ASSERT_EQ(OnceFreed([&] { return Open(exclusive, path, rm::kOpenExclusive); }, rm::kStatusFileLocked), 0)
      << "no open left behind";
  if (CurrentBackend() == Backend::kDisk) {
    // The open recovered the file: its log went into the data file itself.
    EXPECT_GE(RecordsInDataFileAlone(path), last - 1000 + 1 + 3);
  } else {
    EXPECT_GE(RecordsSeenByAnotherConnection(path), last - 1000 + 1 + 3);
  }
  std::string rec;
  for (int32_t id = 1000; id <= last; ++id) {
    std::string key = Le32(id);
    ASSERT_EQ(Get(exclusive, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0) << id;
  }
  // Every key walks the same records the file counts.
  std::string stat;
  ASSERT_EQ(Stat(exclusive, &stat), 0);
  const uint32_t count = U32(stat, 6);
  EXPECT_GE(count, static_cast<uint32_t>(last - 1000 + 1 + 3));
  for (int keyNumber : {0, 1}) {
    uint32_t walked = 0;
    std::string key(16, '\0');
    for (int st = Get(exclusive, rm::kGetFirst, &rec, &key, keyNumber); st == 0;
         st = Get(exclusive, rm::kGetNext, &rec, &key, keyNumber)) {
      ++walked;
    }
    EXPECT_EQ(walked, count) << "key " << keyNumber;
  }
  ASSERT_EQ(Close(exclusive), 0);
  ASSERT_EQ(Open(pb, path), 0);
}

// Another process's inserts, alone and a group of them, reach a walk of this
// process that has read past where they go (its rows read ahead are dropped
// once the change is heard of), and the record count it reads.
TEST_P(TwoProcesses, InsertsOfAnotherProcessReachAWalkUnderWayAndTheCount) {
  for (int32_t id : {10, 30, 40}) ASSERT_EQ(Insert(pb, Rec(id)), 0);
  Child child = StartChild("insert-told", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  struct Case {
    const char* ids;
    uint32_t count;
    std::vector<int32_t> rest;
  };
  for (const Case& c : {Case{"20", 7, {3, 10, 20, 30, 40}}, Case{"25 35", 9, {3, 10, 20, 25, 30, 35, 40}}}) {
    std::string rec, key(16, '\0');
    ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, &key, 0), 0);
    ASSERT_EQ(Get(pb, rm::kGetNext, &rec, &key, 0), 0) << "the walk reads ahead from here";
    child.Send(c.ids);
    ASSERT_EQ(child.ReadLine(), "inserted 0");
    std::string stat;
    ASSERT_EQ(Stat(pb, &stat), 0);
    EXPECT_EQ(U32(stat, 6), c.count) << c.ids;
    // The change is heard of by that call's answer at the latest; a process
    // looks for changes at most once a millisecond.
    usleep(2000);
    std::vector<int32_t> rest;
    while (Get(pb, rm::kGetNext, &rec, &key, 0) == 0) rest.push_back(static_cast<int32_t>(U32(rec, 0)));
    EXPECT_EQ(rest, c.rest) << c.ids;
  }
  child.Send("end");
  EXPECT_EQ(child.Wait(), 0);
}

// A process killed between its writes and their commit: the data is as if it
// had never begun them (on a server folder, the server's own transaction), and
// nothing of it stays locked.
TEST_P(TwoProcesses, WriterKilledBeforeItsGroupEndsLeavesTheDataAsBeforeTheGroup) {
  const std::vector<int32_t> before = Walk(0);
  ASSERT_EQ(before, (std::vector<int32_t>{1, 2, 3}));
  Child child = StartChild("group-unended", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  ASSERT_EQ(child.ReadLine(), "written 0");
  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + 9);

  Block exclusive;
  ASSERT_EQ(Close(pb), 0);
  ASSERT_EQ(OnceFreed([&] { return Open(exclusive, path, rm::kOpenExclusive); }, rm::kStatusFileLocked), 0)
      << "no open left behind";
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 3);
  EXPECT_EQ(WalkIds(exclusive, 0), before);
  EXPECT_EQ(WalkIds(exclusive, 1), before) << "the name key holds the old records";
  std::string rec, key = Le32(1);
  ASSERT_EQ(Get(exclusive, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0)
      << "the record the group updated is not locked";
  EXPECT_EQ(rec[4], 'A') << "the group's update is not there";
  rec[4] = 'P';
  EXPECT_EQ(Update(exclusive, rec), 0);
  EXPECT_EQ(Insert(exclusive, Rec(50, "after")), 0) << "the group's insert left no key behind";
  ASSERT_EQ(Close(exclusive), 0);
}

// The server goes away while another process writes: every record is left as
// it was before a write or after it, each process answers the error status
// meanwhile, and both go on once the server is back.
TEST_P(TwoProcesses, ACutConnectionLeavesEachRecordOldOrNewAndWorkGoesOnAfter) {
  if (CurrentBackend() == Backend::kDisk) GTEST_SKIP() << "a folder on disk has no server to lose";
  Child child = StartChild("update-forever", path);
  ASSERT_EQ(child.ReadLine(), "open 0");
  for (int i = 0; i < 20; ++i) ASSERT_EQ(child.ReadLine().rfind("generation ", 0), 0u);
  Block second;
  ASSERT_EQ(Open(second, path), 0);
  std::string why;
  TestServer* server = TestServer::Get(&why);
  ASSERT_NE(server, nullptr) << why;
  ASSERT_TRUE(server->Stop());
  std::string line = child.ReadLine();
  while (line.rfind("generation ", 0) == 0) line = child.ReadLine();
  EXPECT_EQ(line, "failed 2");
  std::string rec, key = Le32(1);
  EXPECT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), rm::kStatusIoError);
  EXPECT_EQ(Close(second), 0) << "a close closes while the server is away";

  ASSERT_TRUE(server->Start());
  child.Send("again");
  for (line = child.ReadLine(); line.rfind("failed ", 0) == 0; line = child.ReadLine()) {
    EXPECT_EQ(line, "failed 2");
    child.Send("again");
  }
  EXPECT_EQ(line.rfind("generation ", 0), 0u) << "the other process writes again: " << line;
  child.Kill();
  child.Wait();
  for (int32_t id = 1; id <= 3; ++id) {
    key = Le32(id);
    ASSERT_EQ(OnceFreed([&] { return Get(pb, rm::kGetEqual, &rec, &key, 0); }, rm::kStatusIoError), 0)
        << "this process reads again";
    EXPECT_EQ(rec.substr(4, 16), rec.substr(20, 16)) << "record " << id << " half written";
  }
  rec[4] = 'X';
  EXPECT_EQ(Update(pb, rec), 0);
  ASSERT_EQ(Close(pb), 0);
  EXPECT_EQ(OnceFreed([&] { return Open(pb, path, rm::kOpenExclusive); }, rm::kStatusFileLocked), 0)
      << "no open of this process was left behind";
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoProcesses, BothBackends(), BackendName);

}  // namespace
