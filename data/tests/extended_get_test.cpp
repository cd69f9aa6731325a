// Extended gets over a field-value file, record counts, and the application lock
// of an entry held through record contexts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/record_context.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

// Checks extended gets, which filter records and hand over chosen byte ranges, against a file of
// field values with known contents. The fixture fills that file, and a test builds a filter, runs
// it with RunExtendedGet and then empties it with NextExtractedRecord until that answers end of
// file. A run can deliver records together with a closing status, so the filter is emptied before
// the status is judged. The last two tests use plain contexts instead and show that an entry's
// application lock is shared between file tables.
class ExtendedGetTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // An ASSERT in the base SetUp leaves just that function, so without this check the inserts
    // below would run on a fixture that failed to start.
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kFieldValueFile), 0);
    // Entries E0 to E(n-1), each with one text value of field 5 and, for every
    // third, a number value of field 6.
    for (int i = 0; i < kEntries; ++i) {
      AddValue(i, 5, kTextFieldValue);
      if (i % 3 == 0) AddValue(i, 6, kNumberFieldValue);
    }
  }
  void TearDown() override {
    FreeExtendedGetFilter(filter_);
    CloseDataFile(kFieldValueFile, Main());
    RecordsTest::TearDown();
  }

  static constexpr int kEntries = 12;

  // Numbering from 100 gives the identifications one width, E100 to E111, so their text order is
  // their numeric order. The text is "t" plus the plain index: entry 9 holds "t9" and entry 10
  // "t10".
  void AddValue(int entry, uint16_t field, int type) {
    FieldValueRecord value;
    InitFieldValueRecord(type, &value);
    CopyTextField(value.entry.IDentification, 24, ("E" + std::to_string(100 + entry)).c_str());
    value.fieldNumber = field;
    if (type == kTextFieldValue) CopyTextField(value.textValue, 120, ("t" + std::to_string(entry)).c_str());
    else value.numberValue = entry;
    uint32_t length = kFieldValueRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }

  // Runs the filter from the first record of key 1 (field, sub, entry) and takes
  // out everything each run delivers, until a run ends with something but 0.
  int Collect(std::vector<std::string>* entries, const uint16_t* limits = nullptr) {
    char key[256] = {};
    FieldValueRecord position;
    int positioning = rm::kGetFirst;
    for (;;) {
      int status = RunExtendedGet(rm::kExtendedGetNext, positioning, kFieldValueFile, filter_,
                                  &position, nullptr, key, 2, limits, Main());
      // The first run positions on the first record; later ones pass -1 and go on from where the
      // last run stopped. Repeating kGetFirst would deliver the same page again without end.
      positioning = -1;
      FieldValueRecord record;
      std::memset(&record, 0, sizeof record);
      // Taken out before the status is looked at, because the run that reports end of file may
      // carry the last records.
      while (NextExtractedRecord(filter_, kFieldValueFile, &record, nullptr, Main()) == 0)
        entries->push_back(record.entry.IDentification);
      if (status) return status;
    }
  }

  ExtendedGetFilter* filter_ = nullptr;
};

TEST_F(ExtendedGetTest, RecordsDeliveredWithTheEndAreTakenOut) {
  // Key 2 (field, number, entry) holds only the number values: 4 of them. A page
  // of 3 records: one full run, then the last record comes with the end of file.
  filter_ = CreateExtendedGetFilter(3, 0);
  ASSERT_TRUE(AddExtractorField(filter_, 0, 24));
  std::vector<std::string> entries;
  EXPECT_EQ(Collect(&entries), rm::kStatusEndOfFile);
  EXPECT_EQ(entries, (std::vector<std::string>{"E100", "E103", "E106", "E109"}));
}

// The two terms are joined by "or": the text at offset 44 equals "t9", or the field number at
// offset 26 equals 6. E109 passes twice, once with its text value and once with its number value;
// E100, E103 and E106 pass by number alone.
TEST_F(ExtendedGetTest, TermsFilterAndOnlyExtractedFieldsArrive) {
  filter_ = CreateExtendedGetFilter(50, 0);
  // The term compares a field of 120 bytes, so the constant is an array of that size, with zeros
  // after "t9".
  const char wanted[120] = "t9";
  ASSERT_TRUE(AddFilterTerm(filter_, kFilterZString, 120, 44, rm::kCompareEqual,
                            rm::kConnectorOr, wanted));
  ASSERT_TRUE(AddFilterTermNumber(filter_, kFilterUnsignedBinary, 2, 26, rm::kCompareEqual,
                                  rm::kConnectorLast, 6));
  ASSERT_TRUE(AddExtractorField(filter_, 0, 24));
  ASSERT_TRUE(AddExtractorField(filter_, 44, 4));
  char key[256] = {};
  FieldValueRecord position;
  // Key 0 from its first record: every value, in entry order.
  ASSERT_EQ(RunExtendedGet(rm::kExtendedGetNext, rm::kGetFirst, kFieldValueFile, filter_,
                           &position, nullptr, key, 0, nullptr, Main()),
            rm::kStatusEndOfFile);
  std::vector<std::string> got;
  FieldValueRecord record;
  // Filled with a pattern so that bytes the extraction leaves alone can be told apart: two bytes
  // of 0x11 read as 0x1111, which is 4369.
  std::memset(&record, 0x11, sizeof record);
  uint32_t position4 = 0;
  while (NextExtractedRecord(filter_, kFieldValueFile, &record, &position4, Main()) == 0) {
    got.push_back(std::string(record.entry.IDentification) + ":" + std::to_string(record.fieldNumber));
    EXPECT_NE(position4, 0u);
  }
  // Field numbers were not extracted: the buffer's bytes stay.
  EXPECT_EQ(got, (std::vector<std::string>{"E100:4369", "E103:4369", "E106:4369", "E109:4369",
                                           "E109:4369"}));
  const FieldValueRecord untouched = record;
  EXPECT_EQ(NextExtractedRecord(filter_, kFieldValueFile, &record, nullptr, Main()),
            rm::kStatusEndOfFile);
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
}

// 0+24, 24+2 and 26+2 touch and become one field of 28 bytes. The last range starts at 0 again,
// not at 28, so it stays a second field and the extracted length is 28 + 4 = 32. Offset 0 lies in
// both and is answered with its place in the first; 28 and 44 lie in neither and give -1.
TEST_F(ExtendedGetTest, NeighbouringFieldsJoinAndKeepTheirPlaces) {
  filter_ = CreateExtendedGetFilter(50, 0);
  ASSERT_TRUE(AddExtractorField(filter_, 0, 24));
  ASSERT_TRUE(AddExtractorField(filter_, 24, 2));
  ASSERT_TRUE(AddExtractorField(filter_, 26, 2));
  ASSERT_TRUE(AddExtractorField(filter_, 0, 4));
  EXPECT_EQ(filter_->fieldCount, 2);
  EXPECT_EQ(filter_->extractedLength, 32);
  const struct {
    uint16_t offset;
    int place;
  } places[] = {{0, 0}, {24, 24}, {27, 27}, {28, -1}, {44, -1}};
  for (const auto& p : places) EXPECT_EQ(ExtractedFieldPlace(filter_, p.offset), p.place) << p.offset;

  // Key 2 holds the number values (field 6) only.
  char key[256] = {};
  FieldValueRecord position;
  ASSERT_EQ(RunExtendedGet(rm::kExtendedGetNext, rm::kGetFirst, kFieldValueFile, filter_,
                           &position, nullptr, key, 2, nullptr, Main()),
            rm::kStatusEndOfFile);
  std::vector<std::string> got;
  FieldValueRecord record;
  std::memset(&record, 0, sizeof record);
  while (NextExtractedRecord(filter_, kFieldValueFile, &record, nullptr, Main()) == 0)
    got.push_back(std::string(record.entry.IDentification) + ":" + std::to_string(record.fieldNumber));
  EXPECT_EQ(got, (std::vector<std::string>{"E100:6", "E103:6", "E106:6", "E109:6"}));
}

// In key 0 order the text values of E100, E101 and E102 all come before the next match at E103.
// That is more than the two rejects allowed, so the first run stops with the number value of E100
// as its one record.
TEST_F(ExtendedGetTest, RejectLimitAndNewPageSizeStopOrResizeARun) {
  filter_ = CreateExtendedGetFilter(50, 0);
  ASSERT_TRUE(AddFilterTermNumber(filter_, kFilterUnsignedBinary, 2, 26, rm::kCompareEqual,
                                  rm::kConnectorLast, 6));
  ASSERT_TRUE(AddExtractorField(filter_, 0, 24));
  char key[256] = {};
  FieldValueRecord position;
  // Two rejects allowed: status 60 is a normal end of the run with what was found.
  const uint16_t fewRejects[2] = {2, 50};
  ASSERT_EQ(RunExtendedGet(rm::kExtendedGetNext, rm::kGetFirst, kFieldValueFile, filter_,
                           &position, nullptr, key, 0, fewRejects, Main()),
            0);
  FieldValueRecord record;
  int taken = 0;
  while (NextExtractedRecord(filter_, kFieldValueFile, &record, nullptr, Main()) == 0) ++taken;
  EXPECT_EQ(taken, 1);
  // A page of one record from then on.
  const uint16_t onePage[2] = {0, 1};
  std::vector<std::string> rest;
  // Collect walks key 2, where the filter's term holds for each record, so the reject limit plays
  // no part. With one record a run, the four number values still all arrive.
  EXPECT_EQ(Collect(&rest, onePage), rm::kStatusEndOfFile);
  EXPECT_EQ(rest.size(), 4u);
  EXPECT_EQ(filter_->recordCount, 1);
}

TEST_F(ExtendedGetTest, FailedRunLeavesNothingToTakeOut) {
  filter_ = CreateExtendedGetFilter(5, 0);
  ASSERT_TRUE(AddExtractorField(filter_, 0, 24));
  char key[256] = {};
  // Key 9 does not exist: the record manager answers without records.
  RecordErrorsSuppressed = 1;
  int status = RunExtendedGet(rm::kExtendedGetNext, -1, kFieldValueFile, filter_, nullptr, nullptr,
                              key, 9, nullptr, Main());
  // The switch is a global, so it is put back right after the call, before an expectation can
  // fail.
  RecordErrorsSuppressed = 0;
  EXPECT_NE(status, 0);
  EXPECT_NE(status, rm::kStatusEndOfFile);
  FieldValueRecord record;
  EXPECT_EQ(NextExtractedRecord(filter_, kFieldValueFile, &record, nullptr, Main()),
            rm::kStatusEndOfFile);
}

// Twelve text values and the four number values of entries 0, 3, 6 and 9 make 16 records.
TEST_F(ExtendedGetTest, FieldValueCountComesFromTheStatistics) {
  int keys = 0;
  EXPECT_EQ(GetFieldValueCount(&keys), static_cast<uint32_t>(kEntries + 4));
  EXPECT_EQ(keys, 6);
}

// Each context has its own file table, so the two behave as separate holders of locks even within
// one process. The lock is tried in both directions, and a release by one holder has to let the
// other in.
TEST_F(RecordsTest, EntryLockHeldThroughOneContextMakesAnotherContextsNoWaitLockAnswer84) {
  RecordContext first, second;
  ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, first.Table(), 0), 0);
  ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, second.Table(), 0), 0);
  EntryKey entry{};
  CopyTextField(entry.IDentification, 24, "ACME");

  // Never taken: nothing to release.
  EXPECT_EQ(ReleaseEntryKeyLock(kFieldValueFile, &entry, first.Table()), rm::kStatusKeyNotFound);
  ASSERT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, first.Table()), 0);
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, second.Table()),
            rm::kStatusRecordLocked);
  // Another entry is free.
  EntryKey other = entry;
  // The contact number is part of what is locked: ACME with contact 1 is free while ACME with
  // contact 0 is held.
  other.Contact_Number = 1;
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &other, kLockNoWait, second.Table()), 0);
  // A waiting lock whose wait is given up answers the lock status too.
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockWait, second.Table()),
            rm::kStatusRecordLocked);

  EXPECT_EQ(ReleaseEntryKeyLock(kFieldValueFile, &entry, first.Table()), 0);
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, second.Table()), 0);
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, first.Table()),
            rm::kStatusRecordLocked);
  // Drops what the second context still holds, the lock on the entry and the one on contact 1,
  // without naming either.
  EXPECT_EQ(UnlockAllRecords(kFieldValueFile, second.Table()), 0);
  EXPECT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, first.Table()), 0);
  CloseDataFile(kFieldValueFile, first.Table());
  CloseDataFile(kFieldValueFile, second.Table());
  EXPECT_TRUE(boxes_.empty());
}

// The lock is taken through the field value file and met by a read of the entry file. It therefore
// belongs to the entry key and not to the file through which it was requested.
TEST_F(RecordsTest, GetWithEntryLockTypeTakesTheApplicationLock) {
  RecordContext other;
  ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, other.Table(), 0), 0);
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryKey entry{};
  CopyTextField(entry.IDentification, 24, "ACME");
  ASSERT_EQ(LockEntryKey(kFieldValueFile, &entry, kLockNoWait, other.Table()), 0);
  std::vector<uint8_t> record(Main()[kEntryFile].recordLength);
  char key[256] = {};
  std::memcpy(key, &entry, sizeof entry);
  uint32_t length = 0;
  EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, record.data(), &length, key, 0,
                      kEntryLockNoWait, Main()),
            rm::kStatusRecordLocked);
  CloseDataFile(kEntryFile, Main());
  CloseDataFile(kFieldValueFile, other.Table());
}

}  // namespace
