// Damaged and crafted data files: a file whose structure is not one the engine
// writes does not open, a damaged record answers 2 and walks go on past it, and
// callers' key buffers and extended-get answers are never overrun. The damage is
// done through SQLite to a good file while the engine has it closed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

// Runs one statement on the file through a separate SQLite connection. A failed ASSERT returns
// from this function only, so the caller wraps it in ASSERT_NO_FATAL_FAILURE. SQLITE_OK tells that
// the statement ran, not that it changed a row: a WHERE clause that matches nothing leaves the
// file as it was.
void Damage(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // EXPECT rather than ASSERT, so that a failed statement still reaches the two calls that free
  // the message and close the connection. The message stays null on success, which sqlite3_free
  // accepts.
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

constexpr char kOwner[] = "Qx4!owner";

// One case of a parameterized suite. The name becomes part of the test's name, so it must keep to
// letters, digits and underscores. Cases that need no owner leave the last member out.
struct Damaged {
  const char* name;
  const char* sql;
  bool encrypted = false;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

// A fixed-length file of 32-byte records: id at 0 (key 0, integer), a counter at
// 8 (key 1, autoincrement), a name at 12 (key 2, through the collating sequence).
// Records 1 to 5; record 3 is the one damaged.
class DamagedFile : public testing::TestWithParam<Damaged> {
 protected:
  void SetUp() override {
    path = dir.File("d.dat");
    // Segment positions count from 1 here, while the tests address record bytes from 0: {13, 16}
    // covers offsets 12 to 27.
    ASSERT_EQ(Create(path, FileBuilder(32)
                               .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                               .Key(0, {{9, 4, 0, rm::kTypeAutoIncrement}})
                               .Key(rm::kKeyDuplicates | rm::kKeyAlternate, {{13, 16, 0, rm::kTypeZString}})
                               .WithAcs("UPPER", UpperTable())
                               .Build()),
              0);
    ASSERT_EQ(Open(pb, path), 0);
    if (GetParam().encrypted) {
      // The owner is set while the file is still empty, so in the encrypted cases all five inserts
      // come after it.
      ASSERT_EQ(SetOwner(pb, kOwner, rm::kOwnerNameForAnyAccessEncrypted), 0);
    }
    for (int32_t id = 1; id <= 5; ++id) {
      std::string rec = Record(32);
      PutU32(&rec, 0, static_cast<uint32_t>(id));
      // Id 1 gets the name "b" and id 3 the name "d", which is what the test that writes record 3
      // anew puts back.
      Put(&rec, 12, std::string(1, static_cast<char>('a' + id)));
      ASSERT_EQ(Insert(pb, rec), 0);
    }
    // The file must be closed before Damage changes it, and the tests must open it afresh, so that
    // the engine meets the damage at or after an open.
    ASSERT_EQ(Close(pb), 0);
    ASSERT_NO_FATAL_FAILURE(Damage(path, GetParam().sql));
  }
  void TearDown() override { Close(pb); }
  int OpenIt() { return Open(pb, path, 0, GetParam().encrypted ? kOwner : ""); }

  TempDir dir;
  std::string path;
  Block pb;
};

// Adds nothing to the fixture; a type of its own gives these cases their own suite, apart from the
// ones whose file still opens.
class DamagedStructure : public DamagedFile {};

TEST_P(DamagedStructure, DoesNotOpen) {
  EXPECT_EQ(OpenIt(), rm::kStatusNotRecordManagerFile);
}

// Some values are picked to look right once cut to a narrower type: 65568 is 65536 + 32, which 16
// bits turn into the true record length 32, and 4294967301 is 2^32 + 5, which 32 bits turn into
// position 5. A 4-byte segment at 30 would need 34 bytes of a 32-byte record. The salt case needs
// a file with an owner, hence its true at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStructure,
    testing::Values(
        Damaged{"SegmentBeyondTheRecord", "UPDATE crv_key SET seg_offset = 30 WHERE number = 0"},
        Damaged{"SegmentOffsetNegative", "UPDATE crv_key SET seg_offset = -1 WHERE number = 0"},
        Damaged{"SegmentLengthZero", "UPDATE crv_key SET length = 0 WHERE number = 2"},
        Damaged{"RecordLengthZero", "UPDATE crv_file SET record_length = 0"},
        Damaged{"RecordLengthBeyond16Bits", "UPDATE crv_file SET record_length = 65568"},
        Damaged{"RecordLengthAsText", "UPDATE crv_file SET record_length = 'thirty-two'"},
        Damaged{"AutoIncrementOf3Bytes", "UPDATE crv_key SET length = 3 WHERE number = 1"},
        Damaged{"AutoIncrementOf16Bytes", "UPDATE crv_key SET length = 16 WHERE number = 1"},
        Damaged{"PageSizeOutOfRange", "UPDATE crv_file SET page_size = 70000"},
        Damaged{"RecordCountNegative", "UPDATE crv_file SET record_count = -1"},
        Damaged{"KeyNumberOutOfRange", "UPDATE crv_key SET number = 500 WHERE number = 2"},
        Damaged{"SegmentsWithAGap", "UPDATE crv_key SET segment = 4 WHERE number = 0"},
        Damaged{"KeyColumnNotAllotted", "UPDATE crv_file SET next_column = 1"},
        Damaged{"TwoKeysInOneColumn", "UPDATE crv_key SET col = 0 WHERE number = 1"},
        Damaged{"CollatingSequenceCut", "UPDATE crv_acs SET map = zeroblob(10)"},
        Damaged{"CollatingSequenceMissing", "DELETE FROM crv_acs"},
        Damaged{"OwnerModeUnknown", "UPDATE crv_file SET owner_mode = 3"},
        Damaged{"OwnerSaltCut", "UPDATE crv_file SET owner_salt = zeroblob(3)", true},
        Damaged{"PositionBeyond32Bits", "UPDATE crv_record SET pos = 4294967301 WHERE pos = 5"}),
    [](const testing::TestParamInfo<Damaged>& info) { return std::string(info.param.name); });

class DamagedRecord : public DamagedFile {
 protected:
  // The id of each record a walk delivers, or -status for a record refused.
  std::vector<int> WalkStatuses(int first, int next, int keyNumber) {
    std::vector<int> seen;
    std::string rec, key(16, '\0');
    // At most ten calls are made, so a walk that sticks at the damaged record ends in a failed
    // comparison and not in an endless loop. The five records and the end of the file take six.
    for (int op = first, guard = 0; guard < 10; op = next, ++guard) {
      const int st = Get(pb, op, &rec, &key, keyNumber);
      if (st == rm::kStatusEndOfFile) break;
      // Ids are positive, so a negated status cannot be taken for one.
      seen.push_back(st == 0 ? static_cast<int>(U32(rec, 0)) : -st);
    }
    return seen;
  }
};

// The damage sits in one row of crv_record, so the open succeeds and the fault shows only when
// record 3 is read. Walking by two keys and physically checks that each kind of walk reports it
// once and keeps its place.
TEST_P(DamagedRecord, Answers2AndWalksGoOnPastIt) {
  ASSERT_EQ(OpenIt(), 0);
  const std::vector<int> forward{1, 2, -rm::kStatusIoError, 4, 5};
  const std::vector<int> backward{5, 4, -rm::kStatusIoError, 2, 1};
  EXPECT_EQ(WalkStatuses(rm::kGetFirst, rm::kGetNext, 0), forward) << "by key 0";
  EXPECT_EQ(WalkStatuses(rm::kGetLast, rm::kGetPrevious, 1), backward) << "by key 1";
  EXPECT_EQ(WalkStatuses(rm::kStepFirst, rm::kStepNext, 0), forward) << "physically";

  std::string rec, key = Le32(3);
  // The refused read still sets the position: the Get Next after it goes on from key 3 and
  // delivers record 4.
  EXPECT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), rm::kStatusIoError);
  EXPECT_EQ(Get(pb, rm::kGetNext, &rec, &key, 0), 0);
  EXPECT_EQ(U32(rec, 0), 4u);
  // Records went in by rising id into an empty file, so position 3 is record 3.
  EXPECT_EQ(GetDirect(pb, rm::kGetDirect, 3, &rec, 0), rm::kStatusIoError);

  // An extended get ends its answer before the damaged record, then answers 2
  // for it alone and goes on after it.
  std::string request(8, '\0');
  // Zero records and one field. A count of 0 does not hold the answer to nothing: the third call
  // below is expected to deliver two records.
  rm::ExtendedExtractorHead extractor{0, 1};
  request.append(reinterpret_cast<const char*>(&extractor), sizeof extractor);
  rm::ExtendedExtractorField field{4, 0};
  request.append(reinterpret_cast<const char*>(&field), sizeof field);
  // The head carries the length of the whole request, so it is filled in last, over the 8 bytes
  // kept free for it at the front.
  rm::ExtendedGetHead head{static_cast<uint16_t>(request.size()), {'E', 'G'}, 0, 0};
  std::memcpy(request.data(), &head, sizeof head);
  key = Le32(1);
  // Stands on record 1. With the "EG" header the extended get starts after the current record, so
  // the first one it looks at is record 2.
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  std::vector<int> statuses, counts;
  for (int call = 0; call < 3; ++call) {
    // The answer is written over the request in the same buffer, so each call needs a fresh copy.
    std::string buffer = request;
    buffer.resize(512, '\0');
    uint32_t length = 512;
    statuses.push_back(RecordManagerCall(rm::kExtendedGetNext, pb.bytes, buffer.data(), &length,
                                         key.data(), 255, 0));
    counts.push_back(statuses.back() == rm::kStatusIoError ? 0 : U16(buffer, 0));
  }
  // The first call delivers record 2 and stops before record 3, the second is refused for record
  // 3, and the third delivers 4 and 5 and meets the end of the file. That last status comes
  // together with two records.
  EXPECT_EQ(statuses, (std::vector<int>{0, rm::kStatusIoError, rm::kStatusEndOfFile}));
  EXPECT_EQ(counts, (std::vector<int>{1, 0, 2}));

  // The damaged record can be written over.
  ASSERT_EQ(GetDirect(pb, rm::kGetDirect, 3, &rec, 0), rm::kStatusIoError);
  rec = Record(32);
  PutU32(&rec, 0, 3);
  // The counter of record 3, put back by hand at offset 8 as key 1 needs it.
  PutU32(&rec, 8, 3);
  Put(&rec, 12, "d");
  EXPECT_EQ(Update(pb, rec), 0);
  EXPECT_EQ(WalkIds(pb, 0), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// The cases set the stored bytes and the len column at odds in both directions, or change both
// together, as with 132 = 32 + 100 bytes in a file of fixed 32-byte records. In the encrypted
// cases the byte count stays right: record 4's bytes are whole in themselves and wrong only at
// position 3, so the check must tie them to their record.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecord,
    testing::Values(
        Damaged{"ShorterThanTheFixedPart", "UPDATE crv_record SET data = substr(data, 1, 10), len = 10 WHERE pos = 3"},
        Damaged{"StoredBytesShorterThanTheFixedPart", "UPDATE crv_record SET data = substr(data, 1, 10) WHERE pos = 3"},
        Damaged{"LengthZero", "UPDATE crv_record SET len = 0 WHERE pos = 3"},
        Damaged{"LengthAbsurd", "UPDATE crv_record SET len = 4000000000 WHERE pos = 3"},
        Damaged{"LengthNegative", "UPDATE crv_record SET len = -1 WHERE pos = 3"},
        Damaged{"LongerThanTheFileHolds", "UPDATE crv_record SET data = data || zeroblob(100), len = 132 WHERE pos = 3"},
        Damaged{"StoredLongerThanItsLength", "UPDATE crv_record SET data = data || zeroblob(100) WHERE pos = 3"},
        Damaged{"SealBroken", "UPDATE crv_record SET data = zeroblob(length(data)) WHERE pos = 3", true},
        Damaged{"SealOfAnotherRecord", "UPDATE crv_record SET data = (SELECT data FROM crv_record WHERE pos = 4) WHERE pos = 3", true}),
    [](const testing::TestParamInfo<Damaged>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Callers' buffers

class CallerBuffersFixture : public OpenFileTest {
 protected:
  // 40-byte records: a 24-byte name at 0 (key 0).
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CreateAndOpen(
        "b.dat", FileBuilder(40, 1024, rm::kFileVariableLength).Key(0, {{1, 24, 0, rm::kTypeZString}}).Build()));
    std::string rec = Record(40);
    Put(&rec, 0, "first");
    ASSERT_EQ(Insert(pb, rec), 0);
  }
  // The key length is passed as the test gives it, apart from the string's real size. A test can
  // thus claim a short buffer while owning a longer one, and then look at the bytes behind the
  // claimed end.
  int Call(int op, std::string* data, std::string* key, int keyLength, int keyNumber) {
    uint32_t length = static_cast<uint32_t>(data->size());
    return RecordManagerCall(op, pb.bytes, data->data(), &length, key->data(), keyLength, keyNumber);
  }
};

class CallerBuffers : public OnBothBackends<CallerBuffersFixture> {};

// A key length of 0 or less once meant "unchecked" and let the key run past the
// caller's buffer.
TEST_P(CallerBuffers, KeyBufferShorterThanTheKeyAnswers21AndIsNotWrittenPast) {
  // The key takes 24 bytes, so 23 is the longest length that must still be refused; 0 and the
  // negative lengths must count as too short as well.
  struct Case {
    int operation;
    int keyLength;
  } cases[] = {{rm::kGetFirst, 0},  {rm::kGetFirst, -1}, {rm::kGetFirst, 23},
               {rm::kGetEqual, 0},  {rm::kGetEqual, 10}, {rm::kInsert, 0},
               {rm::kInsert, 23},   {rm::kUpdate, -5},   {rm::kGetDirect, 0}};
  for (const Case& c : cases) {
    std::string data = Record(40);
    Put(&data, 0, c.operation == rm::kInsert ? "second" : "first");
    // Get Direct takes the wanted position from the first 4 bytes of the data buffer.
    if (c.operation == rm::kGetDirect) PutU32(&data, 0, 1);
    if (c.operation == rm::kUpdate) {
      // Update needs a current record. The null key keeps this preparing read away from the key
      // buffer under test.
      ASSERT_EQ(Get(pb, rm::kGetFirst, &data, nullptr, 0), 0);
    }
    std::string key(64, '\x7f');
    Put(&key, 0, std::string("first") + '\0');
    const std::string before = key;
    EXPECT_EQ(Call(c.operation, &data, &key, c.keyLength, 0), rm::kStatusKeyBufferTooShort)
        << "operation " << c.operation << ", key length " << c.keyLength;
    // A negative length leaves no room at all, so it is compared from byte 0. With length 23 the
    // bytes from 23 to 63 must be unchanged, while those before are the caller's to lose.
    const size_t room = static_cast<size_t>(std::max(c.keyLength, 0));
    EXPECT_EQ(key.substr(room), before.substr(room)) << "operation " << c.operation;
  }
  EXPECT_EQ(WalkIds(pb, 0).size(), 1u) << "the refused insert added nothing";
}

TEST_P(CallerBuffers, InsertWithANegativeKeyNumberAnswers6AndAddsNothing) {
  std::string data = Record(40);
  Put(&data, 0, "second");
  // The key buffer is long enough, which leaves the negative key number as the reason for the
  // refusal.
  std::string key(256, '\0');
  EXPECT_EQ(Call(rm::kInsert, &data, &key, 255, -1), rm::kStatusInvalidKeyNumber);
  EXPECT_EQ(WalkIds(pb, 0).size(), 1u);
}

// The answer gives each record's extracted length in 16 bits; more once wrapped.
TEST_P(CallerBuffers, ExtendedGetThatWouldExtractMoreThan16BitsIsRefused) {
  std::string rec;
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), 0);
  std::string request(8, '\0');
  rm::ExtendedExtractorHead extractor{1, 3};
  request.append(reinterpret_cast<const char*>(&extractor), sizeof extractor);
  for (int i = 0; i < 3; ++i) {
    // Each length fits 16 bits, but the three add up to 90000, which would wrap to 24464. The
    // record has just 40 bytes, so the refusal goes by the lengths asked for, not by what the
    // record could give.
    rm::ExtendedExtractorField field{30000, 0};
    request.append(reinterpret_cast<const char*>(&field), sizeof field);
  }
  rm::ExtendedGetHead head{static_cast<uint16_t>(request.size()), {'U', 'C'}, 0, 0};
  std::memcpy(request.data(), &head, sizeof head);
  // 131072 bytes hold more than the 90000 asked for, so a short data buffer cannot be the cause of
  // the refusal.
  request.resize(1 << 17, '\0');
  std::string key(256, '\0');
  EXPECT_EQ(Call(rm::kExtendedGetNext, &request, &key, 255, 0), rm::kStatusInvalidDescriptor);
}

// ---------------------------------------------------------------------------
// A file cut short under an open read

// A share that goes away or another process truncating the file must not end the
// program through a fault in a read: the reads that reach past the file's new end
// answer an error, whichever way the walk goes.
TEST(ShortenedFile, ReadsPastItsNewEndAnswerAnError) {
  // 16384 is four pages of 4096 bytes, while 300 records of 1000 bytes need far more. A cut to 0
  // takes away even the first page.
  struct Case {
    const char* name;
    off_t keptBytes;
    int first, next;
  } cases[] = {{"by key, cut to four pages", 16384, rm::kGetFirst, rm::kGetNext},
               {"physically, cut to four pages", 16384, rm::kStepFirst, rm::kStepNext},
               {"by key, cut to nothing", 0, rm::kGetFirst, rm::kGetNext}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("s.dat");
    ASSERT_EQ(Create(path, FileBuilder(1000, 4096).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
    Block pb;
    ASSERT_EQ(Open(pb, path), 0);
    for (int32_t id = 1; id <= 300; ++id) {
      std::string rec = Record(1000, 'x');
      PutU32(&rec, 0, static_cast<uint32_t>(id));
      ASSERT_EQ(Insert(pb, rec), 0);
    }
    ASSERT_EQ(Close(pb), 0);
    // Reopened so that the walk reads a file that was completely written and closed, not one this
    // block has just filled.
    ASSERT_EQ(Open(pb, path), 0);
    std::string rec, key(16, '\0');
    ASSERT_EQ(Get(pb, c.first, &rec, &key, 0), 0) << c.name;
    ASSERT_EQ(truncate(path.c_str(), c.keptBytes), 0);
    int status = 0, read = 1;
    // After the first record 299 are left, so a walk that never met an error would reach the end
    // of the file within these 300 calls and fail the comparison with its status.
    for (; read <= 300 && status == 0; ++read) status = Get(pb, c.next, &rec, &key, 0);
    EXPECT_EQ(status, rm::kStatusIoError) << c.name << " after " << read << " records";
    Close(pb);
  }
}

// ---------------------------------------------------------------------------
// The data file alone holds the data

// A close while another connection kept the log open left the records in the
// log alone, so a copy of the closed folder lacked them.
TEST(DataFileAlone, HoldsEveryRecordOnceClosed) {
  TempDir dir;
  const std::string path = dir.File("c.dat");
  ASSERT_EQ(Create(path, FileBuilder(16).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // SQLite puts off opening the file until it is first used; the query makes this connection
  // really hold it.
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM crv_record", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int32_t id = 1; id <= 50; ++id) {
    std::string rec = Record(16);
    PutU32(&rec, 0, static_cast<uint32_t>(id));
    ASSERT_EQ(Insert(pb, rec), 0);
  }
  ASSERT_EQ(Close(pb), 0);
  EXPECT_EQ(RecordsInDataFileAlone(path), 50);
  // Closed only after the count, so that the records are looked for while the second connection
  // still has the file open.
  sqlite3_close(other);
}

INSTANTIATE_TEST_SUITE_P(Backends, CallerBuffers, BothBackends(), BackendName);

}  // namespace
