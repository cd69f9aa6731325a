// File structure: create and stat, supplemental indexes, blank truncation and
// autoincrement keys.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

constexpr uint16_t kZ = rm::kTypeZString;
constexpr uint16_t kUpper = rm::kKeyAlternate;
constexpr uint16_t kBin = rm::kKeyBinary;
// Combines with the alternate and null flags below, so many records may share a value and an
// update may change it.
constexpr uint16_t kDupMod = rm::kKeyDuplicates | rm::kKeyModifiable;

// The Address Book entry file as a new folder creates it.
FileBuilder EntryFileBuilder() {
  FileBuilder definition(2038, 4096, rm::kFileVariableLength | rm::kFileCompression);
  // Segment positions count from 1, so {25, 24} covers bytes 24 to 47 of the record. Keys are
  // numbered in the order they are added here: this one is key 0, and the loop below makes keys 2
  // to 6.
  definition.Key(rm::kKeyModifiable, {{25, 24, kUpper, kZ}, {49, 2, kBin}})
      .Key(kDupMod, {{51, 2, kUpper, kZ}, {53, 40, kUpper, kZ}});
  // These offsets count from 0, hence the at + 1. For example 1462 becomes position 1463 with
  // length 20, 174 becomes 175 with length 22, and the other three are 40 long. Reordering the
  // list would renumber the keys.
  for (uint16_t at : {1222, 1302, 1462, 902, 174}) {
    const uint16_t length = at == 1462 ? 20 : at == 174 ? 22 : 40;
    definition.Key(kDupMod | rm::kKeyNullAll, {{static_cast<uint16_t>(at + 1), length, kUpper, kZ}});
  }
  definition.Key(0, {{1, 4, kBin}, {5, 4, kBin}});
  return definition.WithAcs("UPPER", UpperTable());
}

// The field-value file: keys whose segments carry null values.
FileBuilder FieldValueFileBuilder() {
  FileBuilder definition(244, 1024, rm::kFileVariableLength | rm::kFileCompression);
  const uint16_t any = kDupMod | rm::kKeyNullAny;
  definition.Key(rm::kKeyModifiable, {{1, 24, kUpper, kZ}, {25, 2, kBin}, {27, 2, kBin}, {29, 2, kBin}})
      .Key(any, {{27, 2, kBin}, {29, 2, kBin}, {1, 24, kUpper, kZ}})
      .Key(any, {{27, 2, kBin}, {37, 8, 0, rm::kTypeFloat, 255}, {1, 24, kUpper, kZ}})
      .Key(any, {{27, 2, kBin}, {33, 4, 0, rm::kTypeDate, 255}, {1, 24, kUpper, kZ}})
      .Key(any, {{27, 2, kBin}, {45, 40, kUpper, kZ, 255}, {1, 24, kUpper, kZ}})
      .Key(any, {{27, 2, kBin}, {33, 2, kBin, 0, 255}, {1, 24, kUpper, kZ}});
  return definition.WithAcs("UPPER", UpperTable());
}

// Holds a function rather than a built definition, so the buffer is made only when the test calls
// it.
struct FolderFile {
  const char* name;
  FileBuilder (*definition)();
};

// GoogleTest finds this overload by the argument's type and prints the case by its name in failure
// messages.
void PrintTo(const FolderFile& file, std::ostream* os) { *os << file.name; }

class StatOfCreatedFile : public CasesOnBothBackends<testing::Test, FolderFile> {};

TEST_P(StatOfCreatedFile, EqualsItsCreateBufferWithKeyNumbers) {
  TempDir dir;
  const std::string create = TestCase().definition().Build();
  ASSERT_EQ(Create(dir.File("f.dat"), create), 0);
  Block pb;
  ASSERT_EQ(Open(pb, dir.File("f.dat")), 0);
  std::string stat;
  ASSERT_EQ(Stat(pb, &stat), 0);
  // Stat should give back the create buffer with one change: byte 14 of each 16-byte segment holds
  // the number of its key. The segmented flag at offset 4 says that another segment of the same
  // key follows. In the entry file the segments at 16 and 32 both get 0, and those at 48 and 64
  // get 1.
  std::string expected = create;
  const uint16_t keys = U16(create, 4);
  size_t at = 16;
  for (uint16_t k = 0; k < keys; ++k) {
    for (;;) {
      expected[at + 14] = static_cast<char>(k);
      const bool more = U16(create, at + 4) & rm::kKeySegmented;
      // Advances before the break, so that the next key starts behind the last segment of this
      // one.
      at += 16;
      if (!more) break;
    }
  }
  // Comparing whole strings also covers the record count in the header, still 0 in a new file, and
  // the collating sequence behind the segments.
  EXPECT_EQ(stat, expected);
  // 16-byte header, 16 per segment, 265 for the collating sequence.
  EXPECT_LE(stat.size(), rm::kStatBufferSize);
  Close(pb);
}

INSTANTIATE_TEST_SUITE_P(FolderFiles, StatOfCreatedFile,
                         CasesOnBoth(std::vector<FolderFile>{{"EntryFile", &EntryFileBuilder},
                                                             {"FieldValueFile", &FieldValueFileBuilder}}),
                         CaseAndBackendName<FolderFile>);

class StructureFixture : public OpenFileTest {
 protected:
  // 32-byte records: id at 0 (key 0, integer), name at 4 (16, zstring), group at 20 (2).
  void SetUp() override {
    // A fatal assertion inside a helper returns only from that helper; the wrapper stops SetUp
    // too, so nothing is inserted into a file that failed to open.
    ASSERT_NO_FATAL_FAILURE(CreateAndOpen("s.dat", FileBuilder(32, 1024, rm::kFileVariableLength)
                                                       .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                                                       .Key(kDupMod, {{5, 16, 0, kZ}})
                                                       .Build()));
    // Names run against the ids, from F for id 1 down to A for id 6, so a walk by name differs
    // from one by id. Groups go 1, 2, 0, 1, 2, 0, which gives every group two records.
    for (int32_t id = 1; id <= 6; ++id) {
      std::string rec = Record(32);
      PutU32(&rec, 0, static_cast<uint32_t>(id));
      Put(&rec, 4, std::string(1, static_cast<char>('G' - id)));
      PutU16(&rec, 20, static_cast<uint16_t>(id % 3));
      ASSERT_EQ(Insert(pb, rec), 0);
    }
  }

  // The key number is either kIndexNextFree or kIndexAsNumber + k. The segments are copied because
  // the call takes a writable buffer.
  int AddIndex(const std::string& segments, int keyNumber) {
    std::string data = segments;
    uint32_t length = static_cast<uint32_t>(data.size());
    char key[256] = {};
    return RecordManagerCall(rm::kCreateIndex, pb.bytes, data.data(), &length, key, 255, keyNumber);
  }
  int DropIndex(int keyNumber) {
    uint32_t length = 0;
    char key[256] = {};
    return RecordManagerCall(rm::kDropIndex, pb.bytes, nullptr, &length, key, 255, keyNumber);
  }
  // Gives one number per key, taken from its last segment. It reads everything behind the header
  // as segments, which holds only while the file has no collating sequence.
  std::vector<int> KeyNumbers() {
    std::string stat;
    EXPECT_EQ(Stat(pb, &stat), 0);
    std::vector<int> numbers;
    for (size_t at = 16; at + 16 <= stat.size(); at += 16) {
      if (!(U16(stat, at + 4) & rm::kKeySegmented)) numbers.push_back(static_cast<uint8_t>(stat[at + 14]));
    }
    return numbers;
  }
};

class Structure : public OnBothBackends<StructureFixture> {};

// A caller that reads only the definition (the change log's check at its open, a
// structure copied to another file) is spared the count of the records: the same
// bytes, the count left 0.
TEST_P(Structure, AStatWithoutTheCountGivesTheDefinitionAlone) {
  std::string full, bare;
  ASSERT_EQ(Stat(pb, &full), 0);
  ASSERT_EQ(Stat(pb, &bare, rm::kStatWithoutCount), 0);
  EXPECT_EQ(U32(full, 6), 6u);
  EXPECT_EQ(U32(bare, 6), 0u);
  // With the count filled in by hand, all other bytes must match.
  PutU32(&bare, 6, 6);
  EXPECT_EQ(bare, full);
}

TEST_P(Structure, SupplementalIndexesAreAddedDroppedAndRenumbered) {
  const std::string byGroup = FileBuilder::IndexBuffer(rm::kKeyDuplicates | kBin, {{21, 2, 0}});
  ASSERT_EQ(AddIndex(byGroup, rm::kIndexNextFree), 0);
  EXPECT_EQ(KeyNumbers(), (std::vector<int>{0, 1, 2}));
  // Group 0 holds 3 and 6, group 1 holds 1 and 4, group 2 holds 2 and 5; within a group the
  // records keep their insertion order.
  EXPECT_EQ(Walk(2), (std::vector<int32_t>{3, 6, 1, 4, 2, 5})) << "existing records are indexed";
  std::string stat;
  Stat(pb, &stat);
  // Skips the 16-byte header and the segments of keys 0 and 1 to reach the flags of key 2; the
  // next line reads those of key 0.
  EXPECT_TRUE(U16(stat, 16 + 32 + 4) & rm::kKeySupplemental);
  EXPECT_FALSE(U16(stat, 16 + 4) & rm::kKeySupplemental);

  // A unique index over colliding values is refused and leaves nothing behind.
  EXPECT_EQ(AddIndex(FileBuilder::IndexBuffer(kBin, {{21, 2, 0}}), rm::kIndexNextFree), rm::kStatusDuplicateKey);
  EXPECT_EQ(KeyNumbers(), (std::vector<int>{0, 1, 2}));
  std::string rec = Record(32);
  PutU32(&rec, 0, 7);
  ASSERT_EQ(Insert(pb, rec), 0) << "inserts still work after the refused index";

  // Dropping key 1 renumbers key 2 to 1; dropping with 128 + k keeps numbers.
  ASSERT_EQ(DropIndex(1), 0);
  EXPECT_EQ(KeyNumbers(), (std::vector<int>{0, 1}));
  // Key 1 is now the group index, and it also holds the record inserted after the refusal.
  EXPECT_EQ(Walk(1).size(), 7u);
  ASSERT_EQ(DropIndex(rm::kIndexAsNumber + 0), 0);
  EXPECT_EQ(KeyNumbers(), (std::vector<int>{1}));
  // Number 0 is a gap now: the remaining key kept number 1 instead of moving down.
  EXPECT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), rm::kStatusInvalidKeyNumber);
  // Re-added as key 0 by 128 + 0.
  ASSERT_EQ(AddIndex(FileBuilder::IndexBuffer(0, {{1, 4, 0, rm::kTypeInteger}}), rm::kIndexAsNumber + 0), 0);
  EXPECT_EQ(KeyNumbers(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Walk(0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(AddIndex(byGroup, rm::kIndexAsNumber + 1), rm::kStatusInvalidKeyNumber) << "number in use";
}

TEST_P(Structure, FileWithoutKeysStillInsertsAndSteps) {
  ASSERT_EQ(DropIndex(0), 0);
  // The first drop renumbered the name key from 1 to 0, so the same number is dropped twice.
  ASSERT_EQ(DropIndex(0), 0);
  EXPECT_TRUE(KeyNumbers().empty());
  std::string rec = Record(32);
  PutU32(&rec, 0, 8);
  ASSERT_EQ(Insert(pb, rec), 0);
  std::vector<int32_t> stepped;
  uint32_t length = 0;
  for (int op = rm::kStepFirst;; op = rm::kStepNext) {
    std::string data(32, '\0');
    // Set again on each turn, because the call receives the length by pointer and may change it.
    length = 32;
    if (RecordManagerCall(op, pb.bytes, data.data(), &length, nullptr, 255, 0) != 0) break;
    stepped.push_back(static_cast<int32_t>(U32(data, 0)));
  }
  EXPECT_EQ(stepped, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 8}));
  // Keys come back as supplemental indexes over the records already there.
  ASSERT_EQ(AddIndex(FileBuilder::IndexBuffer(0, {{1, 4, 0, rm::kTypeInteger}}), rm::kIndexNextFree), 0);
  EXPECT_EQ(Walk(0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 8}));
}

class BlankTruncation : public OnBothBackends<testing::Test> {};

TEST_P(BlankTruncation, StoresTheTextWithoutItsTrailingBlanksAndReturnsWhatWasInserted) {
  TempDir dir;
  const std::string path = dir.File("defs.dat");
  ASSERT_EQ(Create(path, FileBuilder(88, 2048, rm::kFileVariableLength | rm::kFileBlankTruncation)
                             .Key(rm::kKeyModifiable, {{9, 2, kBin}, {11, 2, kBin}})
                             .Build()),
            0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  // Blanks fill the record, then the 88 fixed bytes are zeroed and the text is put behind them,
  // leaving a long run of trailing blanks.
  std::string definition = Record(16472, ' ');
  std::memset(definition.data(), 0, 88);
  PutU16(&definition, 8, 2);
  Put(&definition, 88, "column set-up");
  ASSERT_EQ(Insert(pb, definition), 0);
  std::string shortText = definition.substr(0, 200);
  // Changes the second key segment, so the keys are (2, 0) and (2, 1): the unique key accepts both
  // records, and the short one comes second in the walk.
  PutU16(&shortText, 10, 1);
  ASSERT_EQ(Insert(pb, shortText), 0);

  std::string rec, key(4, '\0');
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, &key, 0), 0);
  EXPECT_EQ(rec, definition) << "the full length comes back, blanks included";
  ASSERT_EQ(Get(pb, rm::kGetNext, &rec, &key, 0), 0);
  EXPECT_EQ(rec, shortText);
  Close(pb);

  // Both records, 16472 and 200 bytes long when inserted, are stored as the 88 fixed bytes plus
  // the 13 characters of the text. The blank inside the text stays, since only trailing ones are
  // cut.
  EXPECT_EQ(SeenByAnotherConnection(path, "max(length(data))"), 88 + 13);
}

class AutoIncrement : public OnBothBackends<testing::Test> {};

TEST_P(AutoIncrement, ZeroTakesTheNextNumberAndTheCallerSeesIt) {
  TempDir dir;
  const std::string path = dir.File("lists.dat");
  ASSERT_EQ(Create(path, FileBuilder(100, 4096, rm::kFileVariableLength)
                             .Key(0, {{9, 2, 0, rm::kTypeAutoIncrement}})
                             .Key(0, {{1, 4, kBin}, {5, 4, kBin}})
                             .Build()),
            0);
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  struct Step {
    uint16_t given;
    int status;
    uint16_t numbered;
  } steps[] = {{0, 0, 1}, {0, 0, 2}, {10, 0, 10}, {0, 0, 11}, {2, rm::kStatusDuplicateKey, 2}};
  uint32_t id = 0;
  for (const Step& s : steps) {
    std::string rec = Record(100);
    // A new id each time keeps the other unique key free of collisions, so the duplicate status
    // can come only from the numbered key.
    PutU32(&rec, 0, ++id);
    PutU16(&rec, 8, s.given);
    uint32_t length = 100;
    char key[256] = {};
    // Passes the record's own buffer, where the assigned number is written back for the check
    // below.
    EXPECT_EQ(RecordManagerCall(rm::kInsert, pb.bytes, rec.data(), &length, key, 255, 0), s.status);
    EXPECT_EQ(U16(rec, 8), s.numbered);
  }
  Close(pb);
}

INSTANTIATE_TEST_SUITE_P(Backends, Structure, BothBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, BlankTruncation, BothBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, AutoIncrement, BothBackends(), BackendName);

}  // namespace
