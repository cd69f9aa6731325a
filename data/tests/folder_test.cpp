// A new folder on the real record manager: files created on their first open,
// record ids, the change log, the users file, entries end to end.

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/collation.h"
#include "data/change_log.h"
#include "data/creation_parameters.h"
#include "data/entry_record.h"
#include "data/file_structure.h"
#include "data_fixture.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

using data_test::DataTest;
using data_test::ScriptedRecordManager;

// Exercises the file layer against a real folder: opening creates the files, writing draws ids
// from a counter file, and the stored records are read back to see what the layer added or kept.
// The helpers go through the one main file table, whose position blocks remember the current
// record, so an update or delete needs a read before it. Tests that put a scripted record manager
// in between install it before the first open and take it out before they end. The later tests
// clone a file's structure and drop and rebuild its indexes.
FileTable& Main() { return MainFileTable(); }

int Open(DataFileNumber file, const char* owner = "") {
  return OpenDataFile(file, 0, owner, 0, Main(), 0);
}

// The owner is the current user, so a change of owner in a test is a real difference from what was
// stored.
EntryRecord NewEntry(const char* id, uint16_t contact, const char* last, const char* first) {
  EntryRecord r;
  InitEntryRecord(&r);
  CopyTextField(r.key.IDentification, sizeof r.key.IDentification, id);
  r.key.Contact_Number = contact;
  CopyTextField(r.Last_Name, sizeof r.Last_Name, last);
  CopyTextField(r.First_Name, sizeof r.First_Name, first);
  CopyTextField(r.owner, sizeof r.owner, CurrentUserId);
  return r;
}

// The record is taken by reference because the insert writes into it: the id that was assigned is
// read from r afterwards.
int InsertEntry(EntryRecord& r) {
  char key[256] = {};
  uint32_t length = kEntryRecordSize;
  return InsertRecord(kEntryFile, &r, &length, key, 0, Main());
}

// Rewrites the current record of the entry file, so ReadEntry has to come first; that read also
// supplies the state against which changes are found.
int UpdateEntry(EntryRecord& r) {
  char key[256] = {};
  uint32_t length = kEntryRecordSize;
  return UpdateRecord(kEntryFile, &r, &length, key, 0, Main());
}

// Key 0 is the whole EntryKey. The struct starts zeroed so that bytes behind a short
// identification match those of the stored key.
int ReadEntry(const char* id, uint16_t contact, EntryRecord* r, int lockType = kNoLock) {
  char key[256] = {};
  EntryKey k{};
  CopyTextField(k.IDentification, sizeof k.IDentification, id);
  k.Contact_Number = contact;
  std::memcpy(key, &k, sizeof k);
  uint32_t length = kEntryRecordSize;
  return GetRecord(rm::kGetEqual, kEntryFile, r, &length, key, 0, lockType, Main());
}

// Every record of an open file, in physical order (the call layer's steps).
std::vector<std::vector<uint8_t>> AllRecords(DataFileNumber file) {
  std::vector<std::vector<uint8_t>> records;
  // The size comes from the file table, so one buffer holds the longest record of whichever file
  // is asked for.
  std::vector<uint8_t> buffer(Main()[file].recordLength);
  uint32_t length = 0;
  int status = StepFirstRecord(file, buffer.data(), &length, Main());
  while (status == 0) {
    // Copies the length that was delivered, not the buffer size; otherwise a short record would
    // carry leftovers of the one before it.
    records.emplace_back(buffer.begin(), buffer.begin() + length);
    status = StepNextRecord(file, buffer.data(), &length, Main());
  }
  return records;
}

// Opens the log just when nobody else has, and closes it just in that case, so the open count is
// the same afterwards. The records come in physical order, which the tests rely on: the insert is
// log[0] and later changes follow. A log that cannot be opened gives an empty list.
std::vector<ChangeLogRecord> LogRecords() {
  std::vector<ChangeLogRecord> log;
  bool wasOpen = Main()[kChangeLogFile].openCount > 0;
  if (!wasOpen && Open(kChangeLogFile)) return log;
  for (const auto& bytes : AllRecords(kChangeLogFile)) {
    // Log records vary in length. The zeroed struct fills in for a short one, and the smaller of
    // the two sizes keeps the copy inside both.
    ChangeLogRecord r{};
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    log.push_back(r);
  }
  if (!wasOpen) CloseDataFile(kChangeLogFile, Main());
  return log;
}

// The counter file may already be open on behalf of another file, so this open and close just
// raise and lower its count. The check is an EXPECT because googletest allows the fatal kind only
// in functions that return nothing.
IdCounterRecord ReadCounter(int16_t kind) {
  IdCounterRecord counter{};
  char key[256] = {};
  std::memcpy(key, &kind, 2);
  uint32_t length = sizeof counter;
  Open(kIdCounterFile);
  EXPECT_EQ(GetRecord(rm::kGetEqual, kIdCounterFile, &counter, &length, key, 0, kNoLock, Main()),
            0);
  CloseDataFile(kIdCounterFile, Main());
  return counter;
}

class FolderTest : public DataTest {};

// Opening the entry file also brings the counter file KVZID.CRV into being, since entries need
// ids. The statistics are then compared with the buffer used for creation: both hold a head of 16
// bytes, followed by 16 bytes for each key segment.
TEST_F(FolderTest, FirstOpenCreatesTheFileWithItsCreationParameters) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(DataPath() + "/KVZC.CRV")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(DataPath() + "/KVZID.CRV")));
  std::vector<uint8_t> stat(rm::kStatBufferSize);
  ASSERT_EQ(GetFileStat(kEntryFile, stat.data(), Main()), 0);
  std::vector<uint8_t> expected = BuildCreateBuffer(*GetCreationParameters(kEntryFile));
  rm::FileSpecHeader head;
  std::memcpy(&head, stat.data(), sizeof head);
  EXPECT_EQ(head.recordLength, 2038);
  EXPECT_EQ(head.pageSize, 4096);
  EXPECT_EQ(head.keyCount, 8);
  // Segment positions, lengths and types as created.
  for (size_t i = 0; i < GetCreationParameters(kEntryFile)->segments.size(); ++i) {
    rm::KeySegmentSpec got, want;
    std::memcpy(&got, stat.data() + 16 + 16 * i, 16);
    std::memcpy(&want, expected.data() + 16 + 16 * i, 16);
    EXPECT_EQ(got.position, want.position) << i;
    EXPECT_EQ(got.length, want.length) << i;
    EXPECT_EQ(got.extendedType, want.extendedType) << i;
    // The supplemental bit in the answer is masked out, so the comparison covers the flags that
    // were asked for at creation.
    EXPECT_EQ(got.flags & ~rm::kKeySupplemental, want.flags) << i;
  }
  EXPECT_TRUE(boxes_.empty());
}

// The rows share one file and must run in this order: it is missing, gets created, is opened in
// several ways, is deleted, and is missing again.
TEST_F(FolderTest, OpenFileWithModeFollowsTheOpenFileFlags) {
  const std::string path = DataPath() + "\\NOTE.TXT";  // a program path
  struct Case {
    const char* what;
    int mode;
    bool handle;  // a handle comes back (else 0)
    int result;   // without a handle: 0 or -1
  };
  const Case cases[] = {
      {"missing: exists?", OF_EXIST, false, -1},
      {"missing: read", OF_READ, false, -1},
      {"create", OF_CREATE | OF_WRITE, true, 0},
      {"exists?", OF_EXIST, false, 0},
      {"read", OF_READ, true, 0},
      {"read and write", OF_READWRITE, true, 0},
      {"parse", OF_PARSE, false, 0},
      {"delete", OF_DELETE, false, 0},
      {"deleted: exists?", OF_EXIST, false, -1},
      {"deleted: delete", OF_DELETE, false, -1},
  };
  for (const Case& c : cases) {
    const int result = OpenFileWithMode(path.c_str(), c.mode);
    if (c.handle) {
      EXPECT_GT(result, 0) << c.what;
      // A handle that comes back belongs to the caller, so the test closes it.
      if (result > 0) close(result);
    } else {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
  EXPECT_EQ(OpenFileWithMode("", OF_READ), -1);
}

TEST_F(FolderTest, CalendarFileIsLookedForInTheProgramFolder) {
  std::string path = Main()[kCalendarFile].path;
  // rfind with start 0 can match at the very beginning alone, so this asks whether the path starts
  // with the program folder.
  EXPECT_EQ(path.rfind(ProgramPath(""), 0), 0u) << path;
  EXPECT_EQ(std::string(Main()[kEntryFile].path), DataPath() + "/KVZC.CRV");
}

// The counter file was opened along with the entry file and has to be closed with it. The second
// call meets a folder that is already closed and must change nothing.
TEST_F(FolderTest, CloseAllWithNoFolderDoesNothing) {
  ASSERT_EQ(Open(kEntryFile), 0);
  CloseAllDataFiles();
  EXPECT_EQ(Main()[kEntryFile].openCount, 0);
  EXPECT_EQ(Main()[kIdCounterFile].openCount, 0);
  EXPECT_EQ(FolderIsOpen, 0);
  CloseAllDataFiles();
  EXPECT_EQ(FolderIsOpen, 0);
}

// The spy passes calls on to the real record manager and counts them by position block, which
// tells the counter file from the entry file. Element i holds the count before insert i + 1, so
// the difference between elements 1 and 2 is what the second insert cost.
TEST_F(FolderTest, IdsComeInBlocksOfTenFromTheCounter) {
  ScriptedRecordManager spy;
  spy.forward = true;
  SetRecordManager(&spy);
  ASSERT_EQ(Open(kEntryFile), 0);
  const void* counterBlock = Main()[kIdCounterFile].positionBlock;
  std::vector<int> counterCallsBefore;
  for (int i = 1; i <= 11; ++i) {
    counterCallsBefore.push_back(spy.CountOn(counterBlock));
    EntryRecord r = NewEntry(("E" + std::to_string(i)).c_str(), 0, "Name", "");
    ASSERT_EQ(InsertEntry(r), 0) << i;
    EXPECT_EQ(r.id.sequenceNumber, i);
    EXPECT_EQ(r.id.databaseNumber, 4711);
  }
  counterCallsBefore.push_back(spy.CountOn(counterBlock));
  // The first insert reserves 1 to 10 and the eleventh 11 to 20; the others take
  // their ids without touching the counter file.
  for (int i = 1; i < 10; ++i)
    EXPECT_EQ(counterCallsBefore[i + 1], counterCallsBefore[i]) << "insert " << i + 1;
  EXPECT_GT(counterCallsBefore[11], counterCallsBefore[10]);
  // Eleven inserts reserved two blocks, 1 to 20, so the stored next number is 21 although just 11
  // ids are in use.
  EXPECT_EQ(FieldValue(ReadCounter(1).nextSequence), 21);
  // The spy lives on this stack frame, so it must be taken out before the test returns and the
  // fixture closes files.
  SetRecordManager(nullptr);
}

// With a counter for each file both would hand out 1 first. File 21 gets nine of the 25 inserts
// and file 17 the other 16, mixed, and more than one block of ten is used up.
TEST_F(FolderTest, FilesOfOneIdFamilyNeverShareASequenceNumber) {
  ASSERT_EQ(Open(17), 0);
  ASSERT_EQ(Open(21), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 25; ++i) {
    DataFileNumber file = i % 3 ? 17 : 21;
    // The record starts with the 8 bytes of its RecordId, filled in by the insert; the number for
    // key 1 goes right behind them.
    std::vector<uint8_t> record(474);
    int32_t number = 1000 + i;  // key 1 is unique
    std::memcpy(record.data() + 8, &number, 4);
    char key[256] = {};
    uint32_t length = 220;
    ASSERT_EQ(InsertRecord(file, record.data(), &length, key, 0, Main()), 0);
    RecordId id;
    std::memcpy(&id, record.data(), sizeof id);
    // insert answers false in its second part when the number was already in the set.
    EXPECT_TRUE(seen.insert(id.sequenceNumber).second) << id.sequenceNumber;
  }
}

// A gets id 1. A record with id 500 is then stored past the counter, and at the next opening of
// the folder the counter has to catch up to 501. Without that, later inserts would in time reach
// 500 again.
TEST_F(FolderTest, OpeningMovesTheCounterPastIdsAlreadyStored) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord r = NewEntry("A", 0, "Name", "");
  ASSERT_EQ(InsertEntry(r), 0);
  // A record copied in from elsewhere with a higher sequence number.
  EntryRecord copied = NewEntry("B", 0, "Name", "");
  // The folder has to be closed and set anew, because stored ids are looked at when files are
  // opened and not during a plain insert.
  CloseAllDataFiles();
  SetDataDirectory(DataPath().c_str());
  ASSERT_EQ(Open(kEntryFile), 0);
  FileDescriptor& d = Main()[kEntryFile];
  d.preWrite = nullptr;  // store the id as it is
  copied.id = RecordId{4711, 500};
  char key[256] = {};
  uint32_t length = kEntryFilePartSize;
  ASSERT_EQ(InsertRecord(kEntryFile, &copied, &length, key, 0, Main()), 0);
  CloseAllDataFiles();
  SetDataDirectory(DataPath().c_str());
  ASSERT_EQ(Open(kEntryFile), 0);
  EXPECT_EQ(FieldValue(ReadCounter(1).nextSequence), 501);
  // This insert gets an id again, so the hook cleared above is back once the folder has been set
  // anew.
  EntryRecord next = NewEntry("C", 0, "Name", "");
  ASSERT_EQ(InsertEntry(next), 0);
  EXPECT_EQ(next.id.sequenceNumber, 501);
}

TEST_F(FolderTest, FailedCounterReadFailsTheInsert) {
  // Regression: the previous id was handed out again and the insert went on.
  ScriptedRecordManager spy;
  spy.forward = true;
  SetRecordManager(&spy);
  ASSERT_EQ(Open(kEntryFile), 0);
  const int insertsBefore = spy.Count(rm::kInsert);
  // The counter is read with get-equal plus 400, so the scripted status hits that read and leaves
  // other gets alone. One status is given, so the next such read goes through to the real manager.
  spy.Script(rm::kGetEqual + 400, {rm::kStatusIoError});
  EntryRecord r = NewEntry("A", 0, "Name", "");
  EXPECT_EQ(InsertEntry(r), rm::kStatusIoError);
  // The entry's own insert must not reach the record manager when no id could be reserved.
  EXPECT_EQ(spy.Count(rm::kInsert), insertsBefore);
  EXPECT_EQ(ReportedStatuses(), std::vector<int>{rm::kStatusIoError});
  boxes_.clear();
  EXPECT_EQ(InsertEntry(r), 0);  // the counter reads again: a block is reserved
  // The failed attempt used up no number.
  EXPECT_EQ(r.id.sequenceNumber, 1);
  SetRecordManager(nullptr);
}

TEST_F(FolderTest, WithoutLoggingNeitherTheLogNorABeforeImage) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EXPECT_EQ(Main()[kChangeLogFile].openCount, 0);
  EXPECT_EQ(Main()[kEntryFile].beforeImage, nullptr);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(DataPath() + "/KVZLOG.CRV")));
}

class ChangeLogTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Has to be set before the entry file is opened, because that open decides whether the log is
    // opened with it.
    SetChangeLogging(0, 1);
    ASSERT_EQ(Open(kEntryFile), 0);
    ASSERT_EQ(Main()[kChangeLogFile].openCount, 1);
  }
};

// An insert is logged once for the whole record, with 65535 where a changed field would give its
// own code, instead of once for each field.
TEST_F(ChangeLogTest, InsertWritesOneIdentifyingRecord) {
  EntryRecord r = NewEntry("ACME", 0, "Acme", "");
  ASSERT_EQ(InsertEntry(r), 0);
  auto log = LogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 1);
  EXPECT_EQ(log[0].changeType, kChangeInsert);
  EXPECT_EQ(log[0].fieldCode, 65535);
  EXPECT_EQ(log[0].changedId.sequenceNumber, r.id.sequenceNumber);
  EXPECT_STREQ(log[0].entry.IDentification, "ACME");
  EXPECT_EQ(log[0].databaseNumber, 4711);
  EXPECT_EQ(log[0].date.year, GetTodayDate().year);
}

// The twin has the same identification and contact number and is refused as a duplicate. The log
// keeps its single record, the one from the first insert.
TEST_F(ChangeLogTest, FailedInsertWritesNothing) {
  EntryRecord r = NewEntry("ACME", 0, "Acme", "");
  ASSERT_EQ(InsertEntry(r), 0);
  EntryRecord twin = NewEntry("ACME", 0, "Other", "");
  EXPECT_EQ(InsertEntry(twin), rm::kStatusDuplicateKey);
  EXPECT_EQ(LogRecords().size(), 1u);
}

// The update is compared with the record as it was read, and just the difference is logged. "Jack"
// has a logged length of 5: four letters and the closing zero.
TEST_F(ChangeLogTest, FirstNameOnlyUpdateWritesOneFieldRecord) {
  EntryRecord r = NewEntry("SMITH", 0, "Smith", "John");
  ASSERT_EQ(InsertEntry(r), 0);
  EntryRecord read;
  ASSERT_EQ(ReadEntry("SMITH", 0, &read, kLockWait), 0);
  CopyTextField(read.First_Name, sizeof read.First_Name, "Jack");
  ASSERT_EQ(UpdateEntry(read), 0);
  auto log = LogRecords();
  ASSERT_EQ(log.size(), 2u);
  const ChangeLogRecord& change = log[1];
  EXPECT_EQ(change.changeType, kChangeField);
  EXPECT_EQ(change.fieldCode, 31);
  EXPECT_EQ(change.dataLength, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(change.data)), "Jack");
  EXPECT_STREQ(change.entry.IDentification, "SMITH");

  // Writing it again unchanged logs nothing more.
  ASSERT_EQ(ReadEntry("SMITH", 0, &read, kLockWait), 0);
  ASSERT_EQ(UpdateEntry(read), 0);
  EXPECT_EQ(LogRecords().size(), 2u);
}

// Three records: the insert, the owner (code 4) and the private flag (code 5). The test leaves the
// flag itself alone; it is logged because the owner changed.
TEST_F(ChangeLogTest, OwnerChangeAlsoWritesThePrivateFlag) {
  EntryRecord r = NewEntry("SMITH", 0, "Smith", "John");
  ASSERT_EQ(InsertEntry(r), 0);
  EntryRecord read;
  ASSERT_EQ(ReadEntry("SMITH", 0, &read, kLockWait), 0);
  CopyTextField(read.owner, sizeof read.owner, "ANNA");
  ASSERT_EQ(UpdateEntry(read), 0);
  auto log = LogRecords();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].fieldCode, 4);
  EXPECT_EQ(log[2].fieldCode, 5);
  EXPECT_EQ(log[2].dataLength, 2);
}

TEST_F(ChangeLogTest, DeleteWritesOneRecord) {
  EntryRecord r = NewEntry("GONE", 0, "Gone", "");
  ASSERT_EQ(InsertEntry(r), 0);
  EntryRecord read;
  // Makes the record current for the delete. An update or delete without this read would have no
  // record to work on.
  ASSERT_EQ(ReadEntry("GONE", 0, &read), 0);
  char key[256] = {};
  uint32_t length = kEntryRecordSize;
  ASSERT_EQ(DeleteRecord(kEntryFile, &read, &length, key, 0, Main()), 0);
  auto log = LogRecords();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].changeType, kChangeDelete);
  EXPECT_EQ(log[1].changedId.sequenceNumber, r.id.sequenceNumber);
}

// Plays two users: mine is read, theirs is read and saved with a new owner, then mine is saved
// with the old owner and a new city. The stored record must hold both changes. The order counts,
// since mine has to be read before the other save to be out of date.
TEST_F(FolderTest, UpdateConflictKeepsTheOtherUsersOwnerOfAContact) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord contact = NewEntry("ACME", 2, "Jones", "Ann");
  CopyTextField(contact.RecType, sizeof contact.RecType, "31");
  ASSERT_EQ(InsertEntry(contact), 0);

  // A second position block on the same file: another user's view of it.
  constexpr DataFileNumber kOther = 30;
  ASSERT_EQ(SetUpDynamicFile(kOther, 2, kEntryRecordSize, kEntryFile, -1, -1), 0);
  // The second table slot gets the same path, so it opens the same file with a position of its
  // own.
  std::strcpy(Main()[kOther].path, Main()[kEntryFile].path);
  ASSERT_EQ(Open(kOther), 0);

  EntryRecord mine;
  ASSERT_EQ(ReadEntry("ACME", 2, &mine), 0);
  EntryRecord theirs;
  char key[256] = {};
  std::memcpy(key, &mine.key, sizeof mine.key);
  uint32_t length = kEntryRecordSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, kOther, &theirs, &length, key, 0, kNoLock, Main()), 0);
  CopyTextField(theirs.owner, sizeof theirs.owner, "ANNA");
  length = kEntryRecordSize;
  ASSERT_EQ(UpdateRecord(kOther, &theirs, &length, key, 0, Main()), 0);

  SetEntryMergeMode(1);  // merge mode 3
  CopyTextField(mine.city, sizeof mine.city, "Berlin");
  length = kEntryRecordSize;
  ASSERT_EQ(UpdateRecord(kEntryFile, &mine, &length, key, 0, Main()), 0);
  EntryRecord stored;
  ASSERT_EQ(ReadEntry("ACME", 2, &stored), 0);
  EXPECT_STREQ(stored.owner, "ANNA");
  // The city comes from the later save, the owner from the earlier one, and no message was shown
  // on the way.
  EXPECT_STREQ(stored.city, "Berlin");
  CloseDataFile(kOther, Main());
  // The slot is given back after its file is closed, so that it can be set up again.
  FreeDynamicFile(kOther);
  EXPECT_TRUE(boxes_.empty());
}

// An empty last name is stored as one blank. From "1-2 x3" the digits 1, 2 and 3 are kept and
// turned round to "321", so a search by the last digits of a number becomes a search from the
// start of key 6.
TEST_F(FolderTest, EntryWriteFillsDerivedFieldsAndKeepsTheStoredPart) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord r = NewEntry("X1", 0, "", "");
  CopyTextField(r.phones[0].number, sizeof r.phones[0].number, "1-2 x3");
  r.changeTime.hundredths = 0;
  ASSERT_EQ(InsertEntry(r), 0);
  EntryRecord read;
  ASSERT_EQ(ReadEntry("X1", 0, &read), 0);
  EXPECT_STREQ(read.Last_Name, " ");
  EXPECT_STREQ(read.phones[0].reversedDigits, "321");
  EXPECT_EQ(FieldValue(read.changeDateValue.year), GetTodayDate().year);
  // Key 6 finds it by the last digits of its first phone.
  char key[256] = {};
  std::strcpy(key, "321");
  uint32_t length = kEntryRecordSize;
  EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &read, &length, key, 6, kNoLock, Main()), 0);
}

// Kind 8 on contact 2 marks the company record (contact 0) and raises its highest contact to 2,
// while the contact stays untouched. Kind 32768 marks the contact itself. An entry that does not
// exist gives key not found and one message.
TEST_F(FolderTest, TouchRaisesTheCompanyMarksAndFlags) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord company = NewEntry("ACME", 0, "Acme", "");
  EntryRecord contact = NewEntry("ACME", 2, "Jones", "Ann");
  ASSERT_EQ(InsertEntry(company), 0);
  ASSERT_EQ(InsertEntry(contact), 0);
  EntryRecord callers = NewEntry("KEEP", 0, "Kept", "");
  // The shared buffer may hold a record the caller is working on. It is filled here to see that
  // touching other entries leaves its contents in place.
  EntryBuffer = callers;

  EXPECT_EQ(TouchEntryRecord(8, "ACME", 2, 0), 0);
  EntryRecord read;
  ASSERT_EQ(ReadEntry("ACME", 0, &read), 0);
  EXPECT_EQ(FieldValue(read.highestContact), 2);
  EXPECT_EQ(FieldValue(read.changeFlags), 8u | kEntryChangeFlagTouched);
  ASSERT_EQ(ReadEntry("ACME", 2, &read), 0);
  EXPECT_EQ(FieldValue(read.changeFlags), 0u);  // kind 8 touches the company only
  EXPECT_STREQ(EntryBuffer.Last_Name, "Kept");

  EXPECT_EQ(TouchEntryRecord(32768, "ACME", 2, 0), 0);
  ASSERT_EQ(ReadEntry("ACME", 2, &read), 0);
  EXPECT_EQ(FieldValue(read.changeFlags), 32768u | kEntryChangeFlagTouched);

  EXPECT_EQ(TouchEntryRecord(4096, "NOBODY", 0, 0), rm::kStatusKeyNotFound);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "note entry missing");
}

// The search answers with a status and leaves the shared buffer as it was. An empty identification
// gives -1 without a message; the single message comes from "NONE".
TEST_F(FolderTest, FindEntryByKeyLeavesTheBufferAlone) {
  ASSERT_EQ(Open(kEntryFile), 0);
  EntryRecord r = NewEntry("ACME", 0, "Acme", "");
  ASSERT_EQ(InsertEntry(r), 0);
  EntryBuffer = NewEntry("OTHER", 0, "Other", "");
  EXPECT_EQ(FindEntryByKey("ACME", 0, 1), 0);
  EXPECT_STREQ(EntryBuffer.Last_Name, "Other");
  EXPECT_EQ(FindEntryByKey("", 0, 1), -1);
  EXPECT_EQ(FindEntryByKey("NONE", 0, 1), rm::kStatusKeyNotFound);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "entry missing");
}

TEST_F(FolderTest, CloneCreatesAnEmptyFileOfTheSameStructure) {
  ASSERT_EQ(Open(kIdCounterFile), 0);
  constexpr DataFileNumber kTarget = 32;
  ASSERT_EQ(SetUpDynamicFile(kTarget, 5, 16, -1, -1, -1), 0);
  QDir(QString::fromStdString(DataPath())).mkdir("copy");
  std::string target = DataPath() + "/copy/KVZID.CRV";
  std::strcpy(Main()[kTarget].path, target.c_str());
  // Starts as neither 0 nor 1, so the checks see a value that the clone wrote.
  int existed = -1;
  EXPECT_EQ(CloneFileStructure(kIdCounterFile, kTarget, -1, &existed, nullptr), 0);
  EXPECT_EQ(existed, 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
  // Once more onto the file now there: accepted as it is.
  EXPECT_EQ(CloneFileStructure(kIdCounterFile, kTarget, -1, &existed, nullptr), 0);
  EXPECT_EQ(existed, 1);
  FreeDynamicFile(kTarget);

  // A file of another record length in its place is refused.
  ASSERT_EQ(Open(kUsersFile, GetUsersFileOwnerName()), 0);
  // The file at the target still has the 16-byte records of the counters. The slot is set up for
  // the longer user records, and the clone must refuse instead of accepting the file as it did
  // before.
  ASSERT_EQ(SetUpDynamicFile(kTarget, 12, 2590, -1, -1, -1), 0);
  std::strcpy(Main()[kTarget].path, target.c_str());
  boxes_.clear();
  EXPECT_EQ(CloneFileStructure(kUsersFile, kTarget, -1, &existed, nullptr), -1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Users has another record length");
  FreeDynamicFile(kTarget);
}

// An index added after creation is not part of the creation parameters, so the clone has to take
// it from the source file itself. The copy must then show two keys.
TEST_F(FolderTest, CloneAddsTheSourcesSupplementalIndexes) {
  ASSERT_EQ(Open(kIdCounterFile), 0);
  // A supplemental index on the block size word of the counters.
  rm::KeySegmentSpec segment{};
  segment.position = 7;
  segment.length = 2;
  segment.flags = rm::kKeyDuplicates | rm::kKeyBinary | rm::kKeyExtendedType;
  segment.extendedType = rm::kTypeUnsignedBinary;
  char key[256] = {};
  uint32_t length = sizeof segment;
  ASSERT_EQ(CallRecordManager(rm::kCreateIndex, Main()[kIdCounterFile].positionBlock, &segment,
                              &length, key, 0),
            0);
  constexpr DataFileNumber kTarget = 32;
  ASSERT_EQ(SetUpDynamicFile(kTarget, 5, 16, -1, -1, -1), 0);
  QDir(QString::fromStdString(DataPath())).mkdir("copy");
  std::strcpy(Main()[kTarget].path, (DataPath() + "/copy/KVZID.CRV").c_str());
  int existed = -1;
  ASSERT_EQ(CloneFileStructure(kIdCounterFile, kTarget, -1, &existed, nullptr), 0);
  ASSERT_EQ(Open(kTarget), 0);
  std::vector<uint8_t> stat(rm::kStatBufferSize);
  ASSERT_EQ(GetFileStat(kTarget, stat.data(), Main()), 0);
  rm::FileSpecHeader head;
  std::memcpy(&head, stat.data(), sizeof head);
  EXPECT_EQ(head.keyCount, 2);
  rm::KeySegmentSpec second;
  // 32 is the head of 16 bytes plus one segment of 16, which leads to the segment of the second
  // key.
  std::memcpy(&second, stat.data() + 32, sizeof second);
  EXPECT_EQ(second.position, 7);
  // The flag was not in the segment handed over above; the record manager marks an index added
  // later this way.
  EXPECT_TRUE(second.flags & rm::kKeySupplemental);
  CloseDataFile(kTarget, Main());
  FreeDynamicFile(kTarget);
}

// Kept outside the test because the busy window's lambdas capture nothing and can reach just
// variables of this kind.
int busySteps = 0;
std::vector<std::string> busyLines;

TEST_F(FolderTest, IndexesDroppedForABulkLoadAndBuiltAgain) {
  ASSERT_EQ(Open(kEntryFile), 0);
  for (const char* id : {"C", "A", "B"}) {
    EntryRecord r = NewEntry(id, 0, id, "");
    ASSERT_EQ(InsertEntry(r), 0);
  }
  // Saved before the indexes go, as the rebuild reads its key descriptions from here and the file
  // itself no longer has them.
  std::vector<uint8_t> definition(rm::kStatBufferSize);
  ASSERT_EQ(GetFileStat(kEntryFile, definition.data(), Main()), 0);
  auto keyCount = [] {
    std::vector<uint8_t> stat(rm::kStatBufferSize);
    EXPECT_EQ(GetFileStat(kEntryFile, stat.data(), Main()), 0);
    rm::FileSpecHeader head;
    std::memcpy(&head, stat.data(), sizeof head);
    return head.keyCount;
  };
  ASSERT_EQ(DropSupplementalIndexes(kEntryFile, definition.data(), definition.size(), 1, Main()), 0);
  EXPECT_EQ(keyCount(), 0);

  // Cancel in the busy window: the index being built is kept, nothing after it.
  busySteps = 0;
  busyLines.clear();
  SetBusyWindowSeam(BusyWindowSeam{
      [](int line, const char* text) { busyLines.push_back(std::to_string(line) + ":" + text); },
      [] { return ++busySteps >= 2 ? 1 : 0; }});
  // The first question about cancelling is answered no and the second yes. By then two of the
  // eight indexes exist, and they stay although the call answers -1.
  EXPECT_EQ(CreateSupplementalIndexes(kEntryFile, definition.data(), definition.size(), 1, 405, Main()), -1);
  EXPECT_EQ(keyCount(), 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "cancelled");
  EXPECT_EQ(busyLines.front(), "1:building");
  EXPECT_EQ(busyLines[1], "4:index 1 of 8");
  EXPECT_EQ(busyLines.back(), "4:");

  // Dropping stops at the first key that is not there (the third), unreported.
  boxes_.clear();
  EXPECT_EQ(DropSupplementalIndexes(kEntryFile, definition.data(), definition.size(), 1, Main()),
            rm::kStatusInvalidKeyNumber);
  EXPECT_EQ(keyCount(), 0);
  EXPECT_TRUE(boxes_.empty());
  SetBusyWindowSeam(BusyWindowSeam{});
  // Works from the same saved definition after a cancelled build and a second drop, and restores
  // all eight keys.
  EXPECT_EQ(CreateSupplementalIndexes(kEntryFile, definition.data(), definition.size(), 1, 405, Main()), 0);
  EXPECT_EQ(keyCount(), 8);
  // The name key orders the entries again.
  char key[256] = {};
  EntryRecord r;
  uint32_t length = kEntryRecordSize;
  // The entries were inserted as C, A, B, so getting A first shows that the index was filled from
  // the records already there.
  ASSERT_EQ(GetRecord(rm::kGetFirst, kEntryFile, &r, &length, key, 1, kNoLock, Main()), 0);
  EXPECT_STREQ(r.Last_Name, "A");

  // Fault guarded: a definition was read as if it always filled a stat buffer.
  // Cut short (the head alone, then the head and half a segment), it gives no key.
  ASSERT_EQ(DropSupplementalIndexes(kEntryFile, definition.data(), definition.size(), 1, Main()), 0);
  // The head still tells of eight keys, so the number of bytes given, not the head, has to limit
  // what is read. Half a segment counts as none, and the call answers 0 with no index built.
  for (const size_t size : {sizeof(rm::FileSpecHeader), sizeof(rm::FileSpecHeader) + 8}) {
    const std::vector<uint8_t> cut(definition.begin(), definition.begin() + static_cast<long>(size));
    EXPECT_EQ(CreateSupplementalIndexes(kEntryFile, cut.data(), cut.size(), 1, 405, Main()), 0);
    EXPECT_EQ(keyCount(), 0);
  }
}

}  // namespace
