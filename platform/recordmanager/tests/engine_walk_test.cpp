// Key order, positioning and the statuses of reads and writes, on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

constexpr uint16_t kLength = 40;
constexpr uint16_t kKeyAt = 8;  // 0-based offset of the key under test

std::string Le16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string LeD(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

struct WalkCase {
  const char* name;
  uint16_t flags;  // binary flag for plain binary keys
  uint8_t type;
  std::vector<std::string> sorted;  // values in key order, all of one length
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class OrderedWalkFixture : public testing::Test {
 protected:
  TempDir dir;
};

class OrderedWalk : public CasesOnBothBackends<OrderedWalkFixture, WalkCase> {};

// Inserted out of order, every key type walks first-to-last and last-to-first
// in its own order, and the key buffer holds each record's key value.
TEST_P(OrderedWalk, WalksForwardAndBackInKeyOrder) {
  const WalkCase& c = TestCase();
  const uint16_t width = static_cast<uint16_t>(c.sorted.front().size());
  const std::string path = dir.File("walk.dat");
  ASSERT_EQ(Create(path, FileBuilder(kLength).Key(rm::kKeyModifiable | c.flags,
                                             {{kKeyAt + 1, width, 0, c.type}})
                             .Build()),
            0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  // Odd indexes from the top, then even ones from the bottom.
  std::vector<size_t> order;
  for (size_t i = c.sorted.size(); i-- > 0;) {
    if (i % 2) order.push_back(i);
  }
  for (size_t i = 0; i < c.sorted.size(); i += 2) order.push_back(i);
  for (size_t i : order) {
    std::string rec = Record(kLength);
    PutU32(&rec, 0, static_cast<uint32_t>(i));
    Put(&rec, kKeyAt, c.sorted[i]);
    ASSERT_EQ(Insert(pb, rec), 0) << i;
  }
  std::string rec;
  std::string key(width, '\0');
  std::vector<uint32_t> forward;
  for (int st = Get(pb, rm::kGetFirst, &rec, &key, 0); st == 0; st = Get(pb, rm::kGetNext, &rec, &key, 0)) {
    forward.push_back(U32(rec, 0));
    EXPECT_EQ(key, c.sorted[U32(rec, 0)]);
  }
  std::vector<uint32_t> backward;
  for (int st = Get(pb, rm::kGetLast, &rec, &key, 0); st == 0; st = Get(pb, rm::kGetPrevious, &rec, &key, 0)) {
    backward.push_back(U32(rec, 0));
  }
  std::vector<uint32_t> expected(c.sorted.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint32_t>(i);
  EXPECT_EQ(forward, expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(backward, expected);

  // Relative gets around a middle value.
  const size_t mid = c.sorted.size() / 2;
  struct Probe {
    int op;
    int expectStatus;
    long expectIndex;
  } probes[] = {
      {rm::kGetEqual, 0, static_cast<long>(mid)},
      {rm::kGetGreater, 0, static_cast<long>(mid + 1)},
      {rm::kGetGreaterOrEqual, 0, static_cast<long>(mid)},
      {rm::kGetLess, 0, static_cast<long>(mid - 1)},
      {rm::kGetLessOrEqual, 0, static_cast<long>(mid)},
  };
  for (const Probe& p : probes) {
    key = c.sorted[mid];
    EXPECT_EQ(Get(pb, p.op, &rec, &key, 0), p.expectStatus) << p.op;
    EXPECT_EQ(U32(rec, 0), static_cast<uint32_t>(p.expectIndex)) << p.op;
  }
  key = c.sorted.back();
  EXPECT_EQ(Get(pb, rm::kGetGreater, &rec, &key, 0), rm::kStatusEndOfFile);
  key = c.sorted.front();
  EXPECT_EQ(Get(pb, rm::kGetLess, &rec, &key, 0), rm::kStatusEndOfFile);
  EXPECT_EQ(Close(pb), 0);
}

INSTANTIATE_TEST_SUITE_P(
    KeyTypes, OrderedWalk,
    CasesOnBoth(std::vector<WalkCase>{
        WalkCase{"SignedInteger", 0, rm::kTypeInteger,
                 {Le32(-1000000), Le32(-256), Le32(-1), Le32(0), Le32(1), Le32(255), Le32(256), Le32(70000)}},
        WalkCase{"BinaryFlag", rm::kKeyBinary, 0,
                 {Le16(0), Le16(1), Le16(255), Le16(256), Le16(0x7FFF), Le16(0x8000), Le16(0xFFFF)}},
        WalkCase{"UnsignedBinary", 0, rm::kTypeUnsignedBinary,
                 {Le32(0), Le32(1), Le32(256), Le32(65536), Le32(0x7FFFFFFF), Le32(-1)}},
        WalkCase{"Float", 0, rm::kTypeFloat,
                 {LeD(-1e10), LeD(-2.5), LeD(-1e-3), LeD(0.0), LeD(1e-5), LeD(2.5), LeD(1e10)}},
        WalkCase{"Date", 0, rm::kTypeDate,
                 {Date(1, 1, 1900), Date(31, 12, 1999), Date(1, 1, 2000), Date(2, 1, 2000), Date(1, 2, 2000), Date(1, 1, 2038)}},
        WalkCase{"Time", 0, rm::kTypeTime,
                 {Time(0, 0, 0, 0), Time(0, 0, 0, 1), Time(0, 0, 1, 0), Time(0, 1, 0, 0), Time(9, 59, 59, 99), Time(10, 0, 0, 0), Time(23, 59, 59, 99)}},
        WalkCase{"ZString", 0, rm::kTypeZString,
                 {Z("", 12), Z("A", 12), Z("AB", 12), Z("Ab", 12), Z("B", 12), Z("a", 12), Z("\xE9", 12)}},
        WalkCase{"String", 0, rm::kTypeString,
                 {std::string("AAAA"), std::string("AAAB"), std::string("ZZZZ"), std::string("aaaa"), std::string("\xFF\xFF\xFF\xFF")}}}),
    CaseAndBackendName<WalkCase>);

class EngineFileFixture : public OpenFileTest {
 protected:
  // Records of 40 bytes: id at 0 (4), name at 4 (16, zstring UPPER), city at 20
  // (12, zstring, null key with null value 0). Key 0: id, unique. Key 1: name,
  // duplicates, modifiable. Key 2: city, duplicates, null key.
  void SetUp() override {
    CreateAndOpen("file.dat", FileBuilder(40)
                                  .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                                  .Key(rm::kKeyDuplicates | rm::kKeyModifiable | rm::kKeyAlternate,
                                       {{5, 16, 0, rm::kTypeZString}})
                                  .Key(rm::kKeyDuplicates | rm::kKeyModifiable | rm::kKeyNullAll,
                                       {{21, 12, 0, rm::kTypeZString}})
                                  .WithAcs("UPPER", UpperTable())
                                  .Build());
  }

  static std::string Row(int32_t id, const std::string& name, const std::string& city = "") {
    std::string rec = Record(40);
    PutU32(&rec, 0, static_cast<uint32_t>(id));
    Put(&rec, 4, name);
    Put(&rec, 20, city);
    return rec;
  }
};

class EngineFile : public OnBothBackends<EngineFileFixture> {};

TEST_P(EngineFile, AlternateCollatingSequenceFoldsCaseAndAccentsOfWindows1252Text) {
  ASSERT_EQ(Insert(pb, Row(1, "\xC9mile")), 0);  // Émile
  ASSERT_EQ(Insert(pb, Row(2, "zoe")), 0);
  ASSERT_EQ(Insert(pb, Row(3, "Eric")), 0);
  ASSERT_EQ(Insert(pb, Row(4, "\xE9tienne")), 0);  // étienne
  ASSERT_EQ(Insert(pb, Row(5, "adam")), 0);
  EXPECT_EQ(Walk(1), (std::vector<int32_t>{5, 1, 3, 4, 2}));
  // A get equal through the sequence finds the accented name by its plain capitals.
  std::string rec, key = Z("EMILE", 16);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 1), 0);
  EXPECT_EQ(U32(rec, 0), 1u);
  EXPECT_EQ(key.substr(0, 6), std::string("\xC9mile\0", 6)) << "the key buffer holds the stored value";
}

TEST_P(EngineFile, DuplicatesComeBackInInsertionOrderBothWays) {
  for (int id = 1; id <= 6; ++id) ASSERT_EQ(Insert(pb, Row(id, id % 2 ? "Smith" : "SMITH")), 0);
  ASSERT_EQ(Insert(pb, Row(7, "Adams")), 0);
  EXPECT_EQ(Walk(1), (std::vector<int32_t>{7, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Walk(1, true), (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 7}));
  std::string rec, key = Z("smith", 16);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 1), 0);
  EXPECT_EQ(U32(rec, 0), 1u) << "get equal gives the first duplicate";
}

TEST_P(EngineFile, NullKeysAreLeftOutOfTheirIndexOnly) {
  ASSERT_EQ(Insert(pb, Row(1, "A", "Paris")), 0);
  ASSERT_EQ(Insert(pb, Row(2, "B", "")), 0);
  ASSERT_EQ(Insert(pb, Row(3, "C", "Berlin")), 0);
  EXPECT_EQ(Walk(2), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(Walk(0).size(), 3u);
  // An update that gives the city a value puts the record into the index.
  std::string rec, key = Le32(2);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Update(pb, Row(2, "B", "Amsterdam")), 0);
  EXPECT_EQ(Walk(2), (std::vector<int32_t>{2, 3, 1}));
}

TEST_P(EngineFile, KeyOnlyGetFillsTheKeyBufferAndLeavesTheDataBuffer) {
  ASSERT_EQ(Insert(pb, Row(10, "Miller")), 0);
  std::string data(40, 'x');
  uint32_t length = 40;
  std::string key = Z("MILLER", 16);
  ASSERT_EQ(RecordManagerCall(rm::kGetEqual + rm::kKeyOnlyBias, pb.bytes, data.data(), &length,
                              key.data(), 255, 1),
            0);
  EXPECT_EQ(data, std::string(40, 'x'));
  EXPECT_EQ(key.substr(0, 7), std::string("Miller\0", 7));
  // Key-only get less (60) as the program uses it.
  key = Z("N", 16);
  ASSERT_EQ(RecordManagerCall(rm::kGetLess + rm::kKeyOnlyBias, pb.bytes, data.data(), &length,
                              key.data(), 255, 1),
            0);
  EXPECT_EQ(key.substr(0, 6), "Miller");
}

TEST_P(EngineFile, PositionsStayValidWhileOtherRecordsAreDeleted) {
  std::vector<uint32_t> positions;
  for (int id = 1; id <= 5; ++id) {
    ASSERT_EQ(Insert(pb, Row(id, std::to_string(id))), 0);
    positions.push_back(Position(pb));
  }
  std::string rec, key = Le32(2);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Delete(pb), 0);
  key = Le32(4);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Delete(pb), 0);
  ASSERT_EQ(Insert(pb, Row(6, "N6")), 0);
  EXPECT_EQ(std::count(positions.begin(), positions.end(), Position(pb)), 0)
      << "positions are never reused";
  for (int id : {1, 3, 5}) {
    ASSERT_EQ(GetDirect(pb, rm::kGetDirect, positions[id - 1], &rec, 0), 0) << id;
    EXPECT_EQ(U32(rec, 0), static_cast<uint32_t>(id));
  }
  EXPECT_EQ(GetDirect(pb, rm::kGetDirect, positions[1], &rec, 0), rm::kStatusInvalidRecordAddress);
  // Get direct sets the path: next on key 0 continues from record 3.
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, positions[2], &rec, 0), 0);
  key = std::string(4, '\0');
  ASSERT_EQ(Get(pb, rm::kGetNext, &rec, &key, 0), 0);
  EXPECT_EQ(U32(rec, 0), 5u);
}

TEST_P(EngineFile, NextAfterDeleteContinuesBehindTheDeletedRecord) {
  for (int id = 1; id <= 4; ++id) ASSERT_EQ(Insert(pb, Row(id, "Same")), 0);
  std::string rec, key = Le32(2);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Delete(pb), 0);
  EXPECT_EQ(Position(pb), 0u) << "no current record after a delete";
  ASSERT_EQ(Get(pb, rm::kGetNext, &rec, &key, 0), 0);
  EXPECT_EQ(U32(rec, 0), 3u);
}

TEST_P(EngineFile, StatusesOfMisuse) {
  ASSERT_EQ(Insert(pb, Row(1, "One")), 0);
  std::string rec, key = Le32(1);
  struct Case {
    const char* what;
    int status;
    int expected;
  } cases[] = {
      {"duplicate on a unique key", Insert(pb, Row(1, "Again")), rm::kStatusDuplicateKey},
      {"insert shorter than the record", Insert(pb, Row(2, "Short").substr(0, 39)), rm::kStatusDataBufferTooShort},
      {"get equal of a missing key", (key = Le32(9), Get(pb, rm::kGetEqual, &rec, &key, 0)), rm::kStatusKeyNotFound},
      {"unknown key number", Get(pb, rm::kGetFirst, &rec, nullptr, 7), rm::kStatusInvalidKeyNumber},
      {"read into a short buffer", Get(pb, rm::kGetFirst, &rec, nullptr, 0, 10), rm::kStatusDataBufferTooShort},
      {"non-modifiable key changed", Update(pb, Row(2, "One")), rm::kStatusKeyNotModifiable},
      {"create over an existing file", Create(path, FileBuilder(40).Key(0, {{1, 4, 0, 1}}).Build(), -1), rm::kStatusFileExists},
      {"create in a missing folder", Create(dir.File("no/such.dat"), FileBuilder(40).Build(), -1), rm::kStatusCannotCreate},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  EXPECT_EQ(rec.size(), 10u) << "a short read returns the first bytes";
  EXPECT_EQ(U32(rec, 0), 1u);

  Block missing;
  EXPECT_EQ(Open(missing, dir.File("none.dat")), rm::kStatusFileNotFound);
  std::string backslashed = path;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  Block viaBackslashes;
  EXPECT_EQ(Open(viaBackslashes, backslashed), 0) << "backslashes separate folders too";
  Close(viaBackslashes);
  Block never;
  EXPECT_EQ(Get(never, rm::kGetFirst, &rec, nullptr, 0), rm::kStatusNotOpen);
  Block fresh;
  ASSERT_EQ(Open(fresh, path), 0);
  EXPECT_EQ(Get(fresh, rm::kGetNext, &rec, nullptr, 0), rm::kStatusInvalidPositioning);
  EXPECT_EQ(Update(fresh, Row(1, "x")), rm::kStatusInvalidPositioning);
  EXPECT_EQ(Close(fresh), 0);
  EXPECT_EQ(Close(fresh), rm::kStatusNotOpen);
}

TEST_P(EngineFile, SecondPositionBlockSeesConflictsAndLocks) {
  ASSERT_EQ(Insert(pb, Row(1, "One")), 0);
  Block other;
  ASSERT_EQ(Open(other, path), 0);
  std::string rec, key = Le32(1);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Get(other, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Update(pb, Row(1, "Changed")), 0);
  EXPECT_EQ(Update(other, Row(1, "Mine")), rm::kStatusConflict);
  EXPECT_EQ(Delete(other), rm::kStatusConflict);

  // A multiple-record lock blocks the other block's locked read, update and delete.
  ASSERT_EQ(Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0);
  EXPECT_EQ(Get(other, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), rm::kStatusRecordLocked);
  ASSERT_EQ(Get(other, rm::kGetEqual, &rec, &key, 0), 0) << "reading without a lock succeeds";
  EXPECT_EQ(Update(other, Row(1, "Mine")), rm::kStatusRecordLocked);
  EXPECT_EQ(Delete(other), rm::kStatusRecordLocked);
  // The lock outlives an update by its holder, and ends with unlock -2.
  ASSERT_EQ(Update(pb, Row(1, "Again")), 0);
  EXPECT_EQ(Get(other, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), rm::kStatusRecordLocked);
  uint32_t length = 0;
  ASSERT_EQ(RecordManagerCall(rm::kUnlock, pb.bytes, nullptr, &length, nullptr, 255, rm::kUnlockAll), 0);
  ASSERT_EQ(Get(other, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0);
  EXPECT_EQ(Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), rm::kStatusRecordLocked);
  // Closing the holder frees its locks.
  ASSERT_EQ(Close(other), 0);
  EXPECT_EQ(Get(pb, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0);
  // Unlock -1 frees the one record named by position.
  ASSERT_EQ(Open(other, path), 0);
  uint32_t pos = Position(pb);
  length = 4;
  ASSERT_EQ(RecordManagerCall(rm::kUnlock, pb.bytes, &pos, &length, nullptr, 255, rm::kUnlockOne), 0);
  EXPECT_EQ(Get(other, rm::kGetEqual + rm::kMultipleLockNoWaitBias, &rec, &key, 0), 0);
  Close(other);
}

TEST_P(EngineFile, ExclusiveOpenKeepsOtherPositionBlocksOut) {
  Block exclusive;
  EXPECT_EQ(Open(exclusive, path, rm::kOpenExclusive), rm::kStatusFileLocked) << "open elsewhere";
  EXPECT_EQ(Open(exclusive, path, rm::kOpenExclusive), rm::kStatusFileLocked)
      << "a refused open takes nothing from the open that refused it";
  ASSERT_EQ(Close(pb), 0);
  ASSERT_EQ(Open(exclusive, path, rm::kOpenExclusive), 0);
  EXPECT_EQ(Open(pb, path), rm::kStatusFileLocked);
  ASSERT_EQ(Close(exclusive), 0);
  ASSERT_EQ(Open(pb, path), 0);
}

TEST_P(EngineFile, WalkSeesWritesMadeDuringIt) {
  for (int id = 1; id <= 40; id += 2) ASSERT_EQ(Insert(pb, Row(id, "x")), 0);
  Block writer;
  ASSERT_EQ(Open(writer, path), 0);
  std::string rec, key(4, '\0');
  std::vector<int32_t> seen;
  for (int st = Get(pb, rm::kGetFirst, &rec, &key, 0); st == 0; st = Get(pb, rm::kGetNext, &rec, &key, 0)) {
    int32_t id = static_cast<int32_t>(U32(rec, 0));
    seen.push_back(id);
    // Another block inserts the even id just behind and deletes the next odd one.
    if (id % 2 == 1 && id < 20) {
      ASSERT_EQ(Insert(writer, Row(id + 1, "y")), 0);
    }
    if (id == 21) {
      std::string k = Le32(23);
      ASSERT_EQ(Get(writer, rm::kGetEqual, &rec, &k, 0), 0);
      ASSERT_EQ(Delete(writer), 0);
    }
  }
  std::vector<int32_t> expected;
  for (int id = 1; id <= 20; ++id) expected.push_back(id);
  for (int id = 21; id <= 39; id += 2) {
    if (id != 23) expected.push_back(id);
  }
  EXPECT_EQ(seen, expected);
  Close(writer);
}

// A walk long enough to be read in many batches, some of them read ahead while
// the walk is still busy with the ones before: a write by another block in the
// middle of it is seen, and no record is lost or repeated, forward or back.
TEST_P(EngineFile, LongWalkSeesWritesMadeDuringItAcrossItsBatches) {
  constexpr int kLast = 5999;
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);  // one sync for the whole fill
  for (int id = 1; id <= kLast; id += 2) ASSERT_EQ(Insert(pb, Row(id, "x")), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  Block writer;
  ASSERT_EQ(Open(writer, path), 0);
  std::string rec, key(4, '\0');
  std::vector<int32_t> seen;
  for (int st = Get(pb, rm::kGetFirst, &rec, &key, 0); st == 0; st = Get(pb, rm::kGetNext, &rec, &key, 0)) {
    const int32_t id = static_cast<int32_t>(U32(rec, 0));
    seen.push_back(id);
    // Another block inserts an even id just ahead and deletes an odd one
    // further on.
    if (id % 1200 == 1) {
      ASSERT_EQ(Insert(writer, Row(id + 1, "y")), 0);
      std::string k = Le32(id + 4);
      ASSERT_EQ(Get(writer, rm::kGetEqual, &rec, &k, 0), 0);
      ASSERT_EQ(Delete(writer), 0);
    }
  }
  std::vector<int32_t> expected;
  for (int id = 1; id <= kLast; ++id) {
    const bool inserted = id % 1200 == 2;
    const bool deleted = id % 1200 == 5;
    if ((id % 2 == 1 && !deleted) || inserted) expected.push_back(id);
  }
  EXPECT_EQ(seen, expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(WalkIds(pb, 0, true), expected);
  Close(writer);
}

// A long walk has the rows that follow on their way while it goes through the
// ones it has. Reads of another block in between need the connection: the rows
// still coming are kept for the walk, which goes on without losing or repeating
// one, to the file's end and no further.
TEST_P(EngineFile, LongWalkGoesOnAcrossReadsOfAnotherBlock) {
  constexpr int kCount = 4000;
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);  // one sync for the whole fill
  for (int id = 1; id <= kCount; ++id) ASSERT_EQ(Insert(pb, Row(id, "x")), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  Block reader;
  ASSERT_EQ(Open(reader, path), 0);
  std::string rec, other, key(4, '\0');
  std::vector<int32_t> seen;
  for (int st = Get(pb, rm::kGetFirst, &rec, &key, 0); st == 0; st = Get(pb, rm::kGetNext, &rec, &key, 0)) {
    const int32_t id = static_cast<int32_t>(U32(rec, 0));
    seen.push_back(id);
    if (id % 700 == 0) {
      std::string k = Le32(kCount + 1 - id);
      ASSERT_EQ(Get(reader, rm::kGetEqual, &other, &k, 0), 0);
    }
  }
  std::vector<int32_t> expected;
  for (int id = 1; id <= kCount; ++id) expected.push_back(id);
  EXPECT_EQ(seen, expected);
  Close(reader);
}

// Long runs of one value of a key with duplicates are read in many batches, most
// of them ending inside a run: each goes on from the record where the last one
// stopped, in insertion order within the run, forward and back, and a record
// another block adds to a run still ahead is seen while one it deletes there is
// not.
TEST_P(EngineFile, LongRunsOfOneValueGoOnFromTheirRecordAcrossBatches) {
  const char* const names[] = {"Brown", "Jones", "Smith"};
  constexpr int kCount = 4500;
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);  // one sync for the whole fill
  for (int id = 1; id <= kCount; ++id) ASSERT_EQ(Insert(pb, Row(id, names[id % 3])), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  Block writer;
  ASSERT_EQ(Open(writer, path), 0);
  constexpr int kAdded = kCount + 1;
  constexpr int kDeleted = 301;  // a Jones
  std::string rec, key(16, '\0');
  std::vector<int32_t> seen;
  for (int st = Get(pb, rm::kGetFirst, &rec, &key, 1); st == 0; st = Get(pb, rm::kGetNext, &rec, &key, 1)) {
    seen.push_back(static_cast<int32_t>(U32(rec, 0)));
    if (seen.size() == 700) {  // inside the Brown run
      ASSERT_EQ(Insert(writer, Row(kAdded, "Jones")), 0);
      std::string k = Le32(kDeleted);
      ASSERT_EQ(Get(writer, rm::kGetEqual, &rec, &k, 0), 0);
      ASSERT_EQ(Delete(writer), 0);
    }
  }
  std::vector<int32_t> expected;
  for (int run = 0; run < 3; ++run) {
    for (int id = 1; id <= kCount; ++id)
      if (id % 3 == run && id != kDeleted) expected.push_back(id);
    if (run == 1) expected.push_back(kAdded);
  }
  EXPECT_EQ(seen, expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Walk(1, true), expected);
  Close(writer);
}

TEST(EngineVersion, AnswersAVersionAboveTheProgramsMinimum) {
  uint8_t data[5] = {};
  uint32_t length = 5;
  ASSERT_EQ(RecordManagerCall(rm::kVersion, nullptr, data, &length, nullptr, 0, 0), 0);
  uint16_t major, minor;
  std::memcpy(&major, data, 2);
  std::memcpy(&minor, data + 2, 2);
  EXPECT_GT(major * 100 + minor, 614);
  length = 4;
  EXPECT_EQ(RecordManagerCall(rm::kVersion, nullptr, data, &length, nullptr, 0, 0), rm::kStatusDataBufferTooShort);
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineFile, BothBackends(), BackendName);

}  // namespace
