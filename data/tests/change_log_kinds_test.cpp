// The change log of the record kinds beyond the entries: what an insert, a field
// change and a delete of field values, tasks, documents, definitions,
// opportunities and opportunity links write, a field value moved to another field,
// and the entry lock records that write nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/change_log.h"
#include "data/entry_record.h"
#include "data/field_values.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/task_records.h"
#include "data/tests/records_fixture.h"

namespace {

using records_test::RecordsTest;

class ChangeLogKindsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    SetChangeLogging(0, 1);
  }

  // The log records written since the last call.
  std::vector<ChangeLogRecord> NewLogRecords() {
    std::vector<ChangeLogRecord> all;
    const bool wasOpen = Main()[kChangeLogFile].openCount > 0;
    if (!wasOpen && Open(kChangeLogFile)) return all;
    std::vector<uint8_t> buffer(kChangeLogRecordSize);
    uint32_t length = 0;
    for (int status = StepFirstRecord(kChangeLogFile, buffer.data(), &length, Main()); status == 0;
         status = StepNextRecord(kChangeLogFile, buffer.data(), &length, Main())) {
      ChangeLogRecord r{};
      std::memcpy(&r, buffer.data(), std::min<size_t>(length, sizeof r));
      all.push_back(r);
    }
    if (!wasOpen) CloseDataFile(kChangeLogFile, Main());
    std::vector<ChangeLogRecord> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

  template <typename Record>
  int Insert(DataFileNumber file, Record& r, char* key, int keyNumber = 0) {
    uint32_t length = sizeof r;
    return InsertRecord(file, &r, &length, key, keyNumber, Main());
  }
  // Reads the record of `key` under a lock (so the update knows what it was).
  template <typename Record>
  int ReadLocked(DataFileNumber file, Record& r, char* key, int keyNumber = 0) {
    uint32_t length = sizeof r;
    return GetRecord(rm::kGetEqual, file, &r, &length, key, keyNumber, kLockWait, Main());
  }
  template <typename Record>
  int Update(DataFileNumber file, Record& r, char* key, int keyNumber = 0) {
    uint32_t length = sizeof r;
    return UpdateRecord(file, &r, &length, key, keyNumber, Main());
  }
  template <typename Record>
  int Delete(DataFileNumber file, Record& r, char* key, int keyNumber = 0) {
    uint32_t length = sizeof r;
    return DeleteRecord(file, &r, &length, key, keyNumber, Main());
  }

  // A field definition (kind 1) of a value type: 1 date, 2 number, 3 text.
  RecordId AddDefinition(uint16_t fieldNumber, int valueType, uint16_t kind = kFieldDefinition,
                         uint16_t subNumber = 0) {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = kind;
    d.fieldNumber = fieldNumber;
    d.subNumber = subNumber;
    d.valueFormat = static_cast<uint16_t>(valueType << 8 | 40);
    CopyTextField(d.name, sizeof d.name, ("Field " + std::to_string(fieldNumber)).c_str());
    char key[256] = {};
    EXPECT_EQ(Insert(kDefinitionFile, d, key), 0);
    return d.id;
  }

  static std::string DataText(const ChangeLogRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.data));
  }
  static EntryKey DataEntryKey(const ChangeLogRecord& r) {
    EntryKey key;
    std::memcpy(&key, r.data, sizeof key);
    return key;
  }
  static RecordId DataRecordId(const ChangeLogRecord& r) {
    RecordId id;
    std::memcpy(&id, r.data, sizeof id);
    return id;
  }

  size_t seen_ = 0;
};

bool SameId(const RecordId& a, const RecordId& b) {
  return a.databaseNumber == b.databaseNumber && a.sequenceNumber == b.sequenceNumber;
}

// Kind 2: a field value is identified by its definition and its entry; its value
// is the data; moved to another field it writes the new definition (code 2); the
// entry lock records write nothing at all.
TEST_F(ChangeLogKindsTest, FieldValuesTheirMoveAndTheLockRecordsThatWriteNothing) {
  ASSERT_EQ(Open(kEntryFile), 0);
  ASSERT_EQ(Open(kDefinitionFile), 0);
  ASSERT_EQ(Open(kFieldValueFile), 0);
  EntryRecord entry;
  InitEntryRecord(&entry);
  CopyTextField(entry.key.IDentification, sizeof entry.key.IDentification, "ACME");
  CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
  CopyTextField(entry.Last_Name, sizeof entry.Last_Name, "Acme Tools");
  char entryKey[256] = {};
  ASSERT_EQ(Insert(kEntryFile, entry, entryKey), 0);
  const RecordId colour = AddDefinition(7, kTextFieldValue);
  const RecordId size = AddDefinition(8, kTextFieldValue);
  NewLogRecords();

  FieldValueRecord value;
  InitFieldValueRecord(kTextFieldValue, &value);
  value.entry = MakeEntryKey("ACME", 0);
  value.fieldNumber = 7;
  CopyTextField(value.textValue, sizeof value.textValue, "blue");
  char key[256] = {};
  ASSERT_EQ(Insert(kFieldValueFile, value, key), 0);
  auto log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 2);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_TRUE(SameId(log[0].changedId, colour)) << "the definition";
  EXPECT_TRUE(SameId(log[0].relatedId, entry.id)) << "the entry";
  EXPECT_STREQ(log[0].entry.IDentification, "ACME");
  EXPECT_EQ(log[0].dataLength, 5);
  EXPECT_EQ(DataText(log[0]), "blue");

  // Moved to field 8, its value unchanged: one record, code 2, the new definition,
  // identified by the definition it had.
  ASSERT_EQ(ReadLocked(kFieldValueFile, value, key), 0);
  value.fieldNumber = 8;
  ASSERT_EQ(Update(kFieldValueFile, value, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeField);
  EXPECT_EQ(log[0].fieldCode, 2);
  EXPECT_TRUE(SameId(log[0].changedId, colour));
  EXPECT_TRUE(SameId(DataRecordId(log[0]), size));

  // An entry lock record: inserted, changed and deleted without a trace.
  FieldValueRecord lock;
  InitFieldValueRecord(kNoFieldValue, &lock);
  lock.entry = MakeEntryKey("ACME", 0);
  lock.fieldNumber = kEntryLockFieldNumber;
  char lockKey[256] = {};
  ASSERT_EQ(Insert(kFieldValueFile, lock, lockKey), 0);
  ASSERT_EQ(ReadLocked(kFieldValueFile, lock, lockKey), 0);
  lock.valueFlags = 1;
  ASSERT_EQ(Update(kFieldValueFile, lock, lockKey), 0);
  ASSERT_EQ(ReadLocked(kFieldValueFile, lock, lockKey), 0);
  ASSERT_EQ(Delete(kFieldValueFile, lock, lockKey), 0);
  EXPECT_TRUE(NewLogRecords().empty());
  EXPECT_TRUE(boxes_.empty());
}

// Kind 4: a task names its entry and owner; its text is field 25; its delete
// carries the second link as an entry key.
TEST_F(ChangeLogKindsTest, TasksNameTheirEntryAndDeletesCarryTheSecondLink) {
  ASSERT_EQ(Open(kTaskFile), 0);
  NewLogRecords();
  TaskRecord task;
  InitTaskRecord(&task);
  task.entry = MakeEntryKey("ACME", 2);
  CopyTextField(task.linkText, sizeof task.linkText, "LINKED");
  task.linkWord = 3;
  CopyTextField(task.text, sizeof task.text, "call back");
  char key[256] = {};
  ASSERT_EQ(Insert(kTaskFile, task, key), 0);
  auto log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 4);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_TRUE(SameId(log[0].changedId, task.id));
  EXPECT_STREQ(log[0].entry.IDentification, "ACME");
  EXPECT_EQ(log[0].entry.Contact_Number, 2);
  EXPECT_STREQ(log[0].owner, "MASTER");
  EXPECT_EQ(log[0].dataLength, 0);

  ASSERT_EQ(ReadLocked(kTaskFile, task, key), 0);
  CopyTextField(task.text, sizeof task.text, "sent");
  ASSERT_EQ(Update(kTaskFile, task, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].fieldCode, 25);
  EXPECT_EQ(DataText(log[0]), "sent");

  ASSERT_EQ(ReadLocked(kTaskFile, task, key), 0);
  ASSERT_EQ(Delete(kTaskFile, task, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeDelete);
  EXPECT_EQ(log[0].dataLength, static_cast<int32_t>(sizeof(EntryKey)));
  EXPECT_STREQ(DataEntryKey(log[0]).IDentification, "LINKED");
  EXPECT_EQ(DataEntryKey(log[0]).Contact_Number, 3);
}

// Kind 5: a document whose contents alone changed writes an insert record again.
TEST_F(ChangeLogKindsTest, ADocumentWhoseContentsAloneChangedIsWrittenWhole) {
  ASSERT_EQ(Open(kDocumentFile), 0);
  NewLogRecords();
  DocumentRecord document;
  InitDocumentRecord(&document);
  document.entry = MakeEntryKey("ACME", 0);
  CopyTextField(document.title, sizeof document.title, "Offer");
  std::memcpy(document.contents, "first", 5);
  document.contentsLength = 5;
  char key[256] = {};
  ASSERT_EQ(Insert(kDocumentFile, document, key), 0);
  auto log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 5);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_STREQ(log[0].entry.IDentification, "ACME");

  ASSERT_EQ(ReadLocked(kDocumentFile, document, key), 0);
  std::memcpy(document.contents, "other", 5);
  ASSERT_EQ(Update(kDocumentFile, document, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_EQ(log[0].fieldCode, kNoFieldCode);
  EXPECT_TRUE(SameId(log[0].changedId, document.id));
}

// Kind 10: a definition refers to itself; the delete of a category value gives the
// field's code and the value's number instead of data.
TEST_F(ChangeLogKindsTest, DefinitionsAndTheDeleteOfACategoryValue) {
  ASSERT_EQ(Open(kDefinitionFile), 0);
  NewLogRecords();
  const RecordId field = AddDefinition(9, kTextFieldValue);
  auto log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 10);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_TRUE(SameId(log[0].changedId, field));
  EXPECT_TRUE(SameId(log[0].relatedId, field));

  AddDefinition(kCategoryFieldNumber, kTextFieldValue, kTableValueDefinition, 5);
  NewLogRecords();
  DefinitionRecord value;
  char key[256] = {};
  const uint16_t words[3] = {kTableValueDefinition, kCategoryFieldNumber, 5};
  std::memcpy(key, words, sizeof words);
  ASSERT_EQ(ReadLocked(kDefinitionFile, value, key), 0);
  ASSERT_EQ(Delete(kDefinitionFile, value, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeDelete);
  EXPECT_EQ(log[0].fieldCode, kCategoryFieldNumber);
  EXPECT_EQ(log[0].dataLength, 5) << "the value's number";
}

// Kinds 16 and 26: an opportunity's delete carries its competitor as an entry key;
// a link's delete carries the id of the opportunity it named.
TEST_F(ChangeLogKindsTest, OpportunitiesAndTheirLinks) {
  ASSERT_EQ(Open(kOpportunityFile), 0);
  ASSERT_EQ(Open(kOpportunityLinkFile), 0);
  NewLogRecords();
  OpportunityRecord opportunity;
  InitOpportunityRecord(&opportunity);
  CopyTextField(opportunity.Client_Identification, 24, "ACME");
  CopyTextField(opportunity.Opportunity_Identification, 24, "OPP1");
  CopyTextField(opportunity.Competitor_Lost_Identification, 24, "RIVAL");
  opportunity.Competitor_Lost_Number = 2;
  CopyTextField(opportunity.Opportunity_Name, sizeof opportunity.Opportunity_Name, "Big deal");
  char key[256] = {};
  ASSERT_EQ(Insert(kOpportunityFile, opportunity, key), 0);
  auto log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 16);
  EXPECT_TRUE(SameId(log[0].changedId, opportunity.id));
  EXPECT_STREQ(log[0].entry.IDentification, "ACME");

  OpportunityLinkRecord link;
  InitOpportunityLinkRecord(&link);
  CopyTextField(link.linkedId, sizeof link.linkedId, "OPP1");
  char linkKey[256] = {};
  ASSERT_EQ(Insert(kOpportunityLinkFile, link, linkKey), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 26);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_EQ(log[0].dataLength, 0);
  ASSERT_EQ(ReadLocked(kOpportunityLinkFile, link, linkKey), 0);
  ASSERT_EQ(Delete(kOpportunityLinkFile, link, linkKey), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeDelete);
  ASSERT_EQ(log[0].dataLength, static_cast<int32_t>(sizeof(RecordId)));
  EXPECT_TRUE(SameId(DataRecordId(log[0]), opportunity.id));

  std::memset(key, 0, sizeof key);
  std::memcpy(key, &opportunity.id, sizeof opportunity.id);
  ASSERT_EQ(ReadLocked(kOpportunityFile, opportunity, key), 0);
  ASSERT_EQ(Delete(kOpportunityFile, opportunity, key), 0);
  log = NewLogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].changeType, kChangeDelete);
  EXPECT_STREQ(DataEntryKey(log[0]).IDentification, "RIVAL");
  EXPECT_EQ(DataEntryKey(log[0]).Contact_Number, 2);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
