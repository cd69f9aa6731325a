// Groups of writes: what another connection sees of a group before and after it
// ends, what an abort or a failed write inside a group leaves, and the statuses
// of begin, end and abort out of turn.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

class WriteGroupFixture : public OpenFileTest {
 protected:
  void SetUp() override {
    definition = FileBuilder(40).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build();
    ASSERT_NO_FATAL_FAILURE(CreateAndOpen("a.dat", definition));
    other = dir.File("b.dat");
    ASSERT_EQ(Create(other, definition), 0);
    ASSERT_EQ(Open(otherPb, other), 0);
  }
  void TearDown() override {
    GroupCall(rm::kAbortGroup);  // a failed test leaves no group to the next
    Close(otherPb);
    OpenFileTest::TearDown();
  }
  std::string definition;
  std::string other;
  Block otherPb;
};

class WriteGroup : public OnBothBackends<WriteGroupFixture> {};

TEST_P(WriteGroup, ReachesEveryFileAtItsEndAndASingleWriteAtOnce) {
  ASSERT_EQ(Insert(pb, Rec(1)), 0);
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 1) << "a write outside a group is in the file when its call returns";

  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  for (int32_t id = 2; id <= 4; ++id) ASSERT_EQ(Insert(pb, Rec(id)), 0);
  ASSERT_EQ(Insert(otherPb, Rec(9)), 0);
  EXPECT_EQ(Walk(0), (std::vector<int32_t>{1, 2, 3, 4})) << "the group's own reads see its writes";
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 1);
  EXPECT_EQ(RecordsSeenByAnotherConnection(other), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 4);
  EXPECT_EQ(RecordsSeenByAnotherConnection(other), 1);

  ASSERT_EQ(Insert(pb, Rec(5)), 0);
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 5) << "after the group, writes are single again";
}

TEST_P(WriteGroup, AbortUndoesInsertsUpdatesAndDeletesAndTheRecordCount) {
  for (int32_t id = 1; id <= 2; ++id) ASSERT_EQ(Insert(pb, Rec(id, "kept")), 0);
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  ASSERT_EQ(Insert(pb, Rec(3)), 0);
  std::string record, key = Le32(1);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &record, &key, 0), 0);
  ASSERT_EQ(Update(pb, Rec(1, "changed")), 0);
  key = Le32(2);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &record, &key, 0), 0);
  ASSERT_EQ(Delete(pb), 0);
  ASSERT_EQ(Insert(otherPb, Rec(7)), 0);
  ASSERT_EQ(GroupCall(rm::kAbortGroup), 0);

  EXPECT_EQ(Walk(0), (std::vector<int32_t>{1, 2}));
  key = Le32(1);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &record, &key, 0), 0);
  EXPECT_EQ(record.substr(4, 4), "kept");
  std::string stat;
  ASSERT_EQ(Stat(pb, &stat), 0);
  EXPECT_EQ(U32(stat, 6), 2u) << "the record count comes back with the records";
  EXPECT_EQ(RecordsSeenByAnotherConnection(other), 0);
}

TEST_P(WriteGroup, AFailedWriteKeepsTheGroupsEarlierWrites) {
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  ASSERT_EQ(Insert(pb, Rec(1)), 0);
  EXPECT_EQ(Insert(pb, Rec(1)), rm::kStatusDuplicateKey);
  ASSERT_EQ(Insert(pb, Rec(2)), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  EXPECT_EQ(Walk(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(RecordsSeenByAnotherConnection(path), 2);
}

// Inside a group an insert whose value of any unique key is in use answers 5 and
// leaves the group's other writes as they were, a key the record leaves out
// (all blank) colliding with nothing.
TEST_P(WriteGroup, AnInsertCollidingOnAnyUniqueKeyFailsAlone) {
  const std::string keyed = dir.File("keyed.dat");
  ASSERT_EQ(Create(keyed, FileBuilder(40)
                              .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                              .Key(rm::kKeyNullAll, {{5, 8, 0, rm::kTypeZString}})
                              .Build()),
            0);
  Block block;
  ASSERT_EQ(Open(block, keyed), 0);
  struct Case {
    int32_t id;
    const char* code;
    int status;
  };
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  for (const Case& c : {Case{1, "A", 0}, Case{2, "A", rm::kStatusDuplicateKey}, Case{3, "", 0},
                        Case{4, "", 0}, Case{1, "B", rm::kStatusDuplicateKey}, Case{5, "B", 0}}) {
    EXPECT_EQ(Insert(block, Rec(c.id, c.code)), c.status) << c.id << " " << c.code;
  }
  std::string stat;
  ASSERT_EQ(Stat(block, &stat), 0);
  EXPECT_EQ(U32(stat, 6), 4u) << "the count inside the group";
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  EXPECT_EQ(WalkIds(block, 0), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(WalkIds(block, 1), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(RecordsSeenByAnotherConnection(keyed), 4);
  Block again;
  ASSERT_EQ(Open(again, keyed), 0);
  ASSERT_EQ(Stat(again, &stat), 0);
  EXPECT_EQ(U32(stat, 6), 4u) << "the count after the group";
  Close(again);
  Close(block);
}

// The group's writes keep the file's record count without a write of it per
// record: the count inside the group, after a write that failed, and once the
// group is in the file, seen by another open of it.
TEST_P(WriteGroup, KeepsTheRecordCountThroughItsWrites) {
  const auto count = [](Block& block) {
    std::string stat;
    EXPECT_EQ(Stat(block, &stat), 0);
    return stat.size() >= 10 ? U32(stat, 6) : 0u;
  };
  ASSERT_EQ(Insert(pb, Rec(1)), 0);
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  for (int32_t id = 2; id <= 5; ++id) ASSERT_EQ(Insert(pb, Rec(id)), 0);
  EXPECT_EQ(Insert(pb, Rec(3)), rm::kStatusDuplicateKey);
  std::string record, key = Le32(4);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &record, &key, 0), 0);
  ASSERT_EQ(Delete(pb), 0);
  EXPECT_EQ(count(pb), 4u);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  EXPECT_EQ(count(pb), 4u);
  Block again;
  ASSERT_EQ(Open(again, path), 0);
  EXPECT_EQ(count(again), 4u);
  Close(again);

  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  ASSERT_EQ(Insert(pb, Rec(9)), 0);
  ASSERT_EQ(GroupCall(rm::kAbortGroup), 0);
  EXPECT_EQ(count(pb), 4u) << "an aborted group's count goes with its records";
  ASSERT_EQ(Insert(pb, Rec(10)), 0);
  EXPECT_EQ(count(pb), 5u) << "a single write after it counts at once";
}

TEST_P(WriteGroup, AFileClosedInsideTheGroupIsCommittedAtItsEnd) {
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  ASSERT_EQ(Insert(otherPb, Rec(1)), 0);
  ASSERT_EQ(Close(otherPb), 0);
  EXPECT_EQ(RecordsSeenByAnotherConnection(other), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  EXPECT_EQ(RecordsSeenByAnotherConnection(other), 1);
  ASSERT_EQ(Open(otherPb, other), 0);
}

// Fault guarded: each group's commit copied its whole log into the file, so a
// long fill wrote the pages that every group touches again (its keys) twice per
// group. A group's log now stays until it has grown large; the records are in
// the file for everyone all the same, and the first write or read after the group
// copies the log at SQLite's usual threshold again.
// Fault guarded: only a write copied it, and every read meanwhile looked for each
// page it took in the group's log, so that a walk by a key after a fill of a
// million records took twice as long as on the same file with its log copied.
TEST_P(WriteGroup, ItsLogIsCopiedIntoTheFileOnlyOnceItHasGrown) {
  SKIP_ON_SERVER();
  const auto bytesOf = [](const std::string& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : int64_t{0};
  };
  // About 6 MB of records: far more than the thousand log pages after which a
  // commit copies the log, far less than the log a group may keep.
  constexpr int32_t kRecords = 3000;
  const auto recordOf = [](int32_t id) {
    std::string record = Record(2000, 'x');
    PutU32(&record, 0, static_cast<uint32_t>(id));
    return record;
  };
  struct Case {
    const char* what;  // follows the group
    std::function<int(Block&)> call;
    int64_t records;   // another connection sees after it
  };
  const Case cases[] = {
      {"a single write", [&](Block& pb) { return Insert(pb, recordOf(kRecords + 1)); }, kRecords + 1},
      {"a read by a key",
       [](Block& pb) {
         std::string record, key(4, '\0');
         return Get(pb, rm::kGetFirst, &record, &key, 0);
       },
       kRecords},
      {"a read by position", [](Block& pb) { std::string record; return GetDirect(pb, rm::kGetDirect, 1, &record, 0); },
       kRecords},
  };
  Close(pb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string big = dir.File(std::string("big-") + std::to_string(&c - cases) + ".dat");
    ASSERT_EQ(Create(big, FileBuilder(2000, 4096).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
    ASSERT_EQ(Open(pb, big), 0);
    const int64_t emptyFile = bytesOf(big);
    ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
    for (int32_t id = 1; id <= kRecords; ++id) ASSERT_EQ(Insert(pb, recordOf(id)), 0);
    ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
    EXPECT_GE(bytesOf(big + "-wal"), 2000 * kRecords) << "the group's pages are in the log";
    EXPECT_LT(bytesOf(big), emptyFile + (1 << 20)) << "and not yet copied into the file";
    EXPECT_EQ(RecordsSeenByAnotherConnection(big), kRecords);

    ASSERT_EQ(c.call(pb), 0);
    EXPECT_GE(bytesOf(big), 2000 * kRecords) << "what follows the group copies the log";
    EXPECT_EQ(RecordsSeenByAnotherConnection(big), c.records);
    Close(pb);
  }
}

TEST(WriteGroupOutOfTurn, AnswersItsStatus) {
  struct Case {
    std::vector<int> before;
    int operation;
    int status;
  };
  const Case cases[] = {
      {{}, rm::kEndGroup, rm::kStatusNoGroup},
      {{}, rm::kAbortGroup, rm::kStatusNoGroup},
      {{rm::kBeginGroup}, rm::kBeginGroup, rm::kStatusGroupActive},
      {{rm::kBeginGroup, rm::kEndGroup}, rm::kEndGroup, rm::kStatusNoGroup},
      {{rm::kBeginGroup, rm::kAbortGroup}, rm::kBeginGroup, rm::kOk},
  };
  for (const Case& c : cases) {
    for (int operation : c.before) ASSERT_EQ(GroupCall(operation), 0);
    EXPECT_EQ(GroupCall(c.operation), c.status) << "operation " << c.operation << " after " << c.before.size();
    GroupCall(rm::kAbortGroup);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, WriteGroup, BothBackends(), BackendName);

}  // namespace
