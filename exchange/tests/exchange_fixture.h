/*
 * Gives transfer and export tests their folders, their records and a way to run a transfer. The
 * program works on one current folder at a time, and the helpers that add or list records act on
 * whichever folder Use opened last. A test therefore starts with FillBoth or MakeEmpty, adds
 * records to A directly and to B through InB, calls Transfer, and then looks at the result through
 * All and SummaryLines. Helpers that insert through Insert open and close the data file
 * themselves, so they can be called in any order once a folder is current.
 */
#pragma once
// Two folders, A (open, the source) and B (the target, entered in the folder
// directory as "B"), records written into either by hand, and transfers of
// entries of A into B run as a command runs them.

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/list/fixture/fixture_folder.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/new_folder.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/record_context.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "exchange/copy_engine.h"
#include "exchange/field_value_transfer.h"
#include "exchange/transfer_callbacks.h"
#include "exchange/transfer_destination.h"
#include "exchange/transfer_state.h"
#include "folders/access.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "folders/tests/folders_fixture.h"

namespace exchange_test {

// The defaults ask for all five tables and leave the other switches at 0. Each character of tables
// becomes a command argument of its own, so there must be exactly five or the arguments after them
// shift.
struct Options {
  std::string tables = "11111";  // field values, documents, notes, appointments, tasks
  std::string note;
  int recordChanges = 0, replace = 0, synchronise = 0, stamp = 0;
  std::string user, password;
};

class ExchangeTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    // A fatal failure in the base only leaves the base's SetUp, so without this check the set-up
    // would go on with folders that may not be there.
    if (HasFatalFailure()) return;
    InstallTransferDestinations();
    a_ = Folder("A");
    b_ = Folder("B");
    summary_ = Folder("out") + "/summary.txt";
  }
  void TearDown() override {
    // The user and the security switch are globals. A test that changes them would otherwise hand
    // its values to the next one.
    CloseAllDataFiles();
    std::strcpy(CurrentUserId, "MASTER");
    SecurityOn = 0;
    FoldersTest::TearDown();
  }

  // Makes the folder current with every data file there.
  void Use(const std::string& folder) {
    // Files still open belong to the previous folder, so they are closed before the directory
    // changes.
    CloseAllDataFiles();
    SetDataDirectory(folder.c_str());
    ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
    // As a folder the program opens: its users file open, the user's settings read.
    OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0);
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  }
  // Fills both folders from the fixture generator, each with its own seed, enters
  // B in the folder directory and leaves A open.
  void FillBoth(int entries) {
    FixtureCounts counts;
    ASSERT_EQ(FillFixtureFolder(b_.c_str(), entries, 2, &counts, 2, 3), 0);
    ASSERT_EQ(FillFixtureFolder(a_.c_str(), entries, 1, &counts, 2, 3), 0);
    Enter();
    Use(a_);
  }
  // Use creates the data files a folder lacks, so visiting B and then A leaves both ready to take
  // records. A is opened once more after B is entered in the directory.
  void MakeEmpty() {
    Use(b_);
    Use(a_);
    Enter();
    Use(a_);
  }
  // The name given here is the one Transfer uses by default. An empty result means the folder was
  // not entered.
  void Enter() { ASSERT_FALSE(EnterFolderInDirectory(b_.c_str(), "B").empty()); }

  // Returns 0 when the record was written, -1 when the file did not open, and otherwise the status
  // of the insert. The users file is opened with its own owner name, the others with an empty one.
  static int Insert(DataFileNumber file, void* record, uint32_t length) {
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(file, 0, owner, 0, MainFileTable(), 0) != 0) return -1;
    char key[256] = {};
    const int status = InsertRecord(file, record, &length, key, 0, MainFileTable());
    CloseDataFile(file, MainFileTable());
    return status;
  }
  // Builds the record without storing it, so a test can fill in more fields before AddEntry. Kinds
  // '1' and '2' get a zero second type byte and the others a '1'; kinds '1' and '4' are named as
  // companies. Kind '4' thus gives type "41" and name kind 'C', kind '2' gives type "2" and 'I'.
  // The fixed change date and time let a test tell a kept stamp from a new one.
  static EntryRecord Entry(const char* id, uint16_t contact, char kind, const char* last, const char* first = "") {
    EntryRecord e;
    InitEntryRecord(&e);
    e.key = MakeEntryKey(id, contact);
    e.RecType[0] = kind;
    e.RecType[1] = kind == '1' || kind == '2' ? 0 : '1';
    e.nameKind[0] = kind == '1' || kind == '4' ? 'C' : 'I';
    CopyTextField(e.Last_Name, sizeof e.Last_Name, last);
    CopyTextField(e.First_Name, sizeof e.First_Name, first);
    CopyTextField(e.owner, sizeof e.owner, "MASTER");
    e.changeDateValue = CalendarDate{2020, 5, 6};
    e.changeTimeValue = ClockTime{10, 11, 12};
    return e;
  }
  // Stamping is switched off around the insert so that the change date and time in the record are
  // stored as given, then set back to what it was.
  static void AddEntry(EntryRecord e) {
    const int saved = EntryChangeStampEnabled;
    EntryChangeStampEnabled = 0;
    ASSERT_EQ(Insert(kEntryFile, &e, kEntryRecordSize), 0);
    EntryChangeStampEnabled = saved;
  }
  // All notes added here carry the same date and time, so a test that depends on newer and older
  // notes has to build one with another date itself. The record is static and reused, which is why
  // it is initialised on each call.
  static void AddNote(const char* id, uint16_t contact, const char* text, const char* owner = "MASTER",
                      uint16_t privateFlag = 0) {
    static NoteRecord note;
    InitNoteRecord(&note);
    note.entry = MakeEntryKey(id, contact);
    note.noteDateValue = CalendarDate{2021, 1, 2};
    note.noteTimeValue = ClockTime{9, 8, 7};
    note.noteFlag = privateFlag;
    CopyTextField(note.accessOwner, sizeof note.accessOwner, owner);
    CopyTextField(note.owner, sizeof note.owner, owner);
    CopyTextField(note.text, sizeof note.text, text);
    ASSERT_EQ(Insert(kNoteFile, &note, kNoteRecordSize), 0);
  }
  static void AddTask(const char* id, uint16_t contact, const char* text, const char* user) {
    TaskRecord task;
    InitTaskRecord(&task);
    CopyTextField(task.owner, sizeof task.owner, user);
    task.entry = MakeEntryKey(id, contact);
    task.taskDateValue = CalendarDate{2022, 3, 4};
    task.taskTimeValue = ClockTime{8, 0, 0};
    CopyTextField(task.text, sizeof task.text, text);
    ASSERT_EQ(Insert(kTaskFile, &task, kTaskRecordSize), 0);
  }
  static void AddAppointment(const char* id, uint16_t contact, const char* text, const char* user) {
    AppointmentRecord appointment;
    InitAppointmentRecord(&appointment);
    CopyTextField(appointment.owner, sizeof appointment.owner, user);
    appointment.entry = MakeEntryKey(id, contact);
    // The appointment starts and ends on the same day, and of its times only the start is set
    // here.
    appointment.startDateValue = appointment.endDateValue = CalendarDate{2022, 3, 5};
    appointment.startTimeValue = ClockTime{14, 0, 0};
    CopyTextField(appointment.text, sizeof appointment.text, text);
    // The length is kAppointmentFilePart, so only that leading part of the structure goes to the
    // file.
    ASSERT_EQ(Insert(kAppointmentFile, &appointment, kAppointmentFilePart), 0);
  }
  // A document of the entry with `size` bytes of contents, dated now or when given.
  static void AddDocument(const char* id, uint16_t contact, const char* title, size_t size,
                          const CalendarDate* date = nullptr, const ClockTime* time = nullptr) {
    static DocumentRecord document;
    InitDocumentRecord(&document);
    // Without a date or time the record keeps what InitDocumentRecord put there.
    if (date) document.documentDateValue = *date;
    if (time) document.documentTimeValue = *time;
    document.entry = MakeEntryKey(id, contact);
    CopyTextField(document.title, sizeof document.title, title);
    document.documentType = 1;
    document.contentsLength = static_cast<int32_t>(size);
    FileTable& files = MainFileTable();
    // Insert is not used here because it closes the file. The chunks below are appended to the
    // record just inserted, so the file must stay open from the insert to the last chunk.
    ASSERT_EQ(OpenDataFile(kDocumentFile, 0, "", 0, files, 0), 0);
    char key[256] = {};
    uint32_t length = kDocumentHeadSize;
    ASSERT_EQ(InsertRecord(kDocumentFile, &document, &length, key, 0, files), 0);
    std::vector<uint8_t> contents(size);
    // The pattern can be worked out again from the index alone. The i / 251 term keeps it from
    // repeating every 256 bytes: offset 12288 holds 48 where offset 0 holds 0, so chunks put in
    // the wrong order are noticed.
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // 30000 bytes go out as 12288, 12288 and 5424. With size 0 nothing is appended and the record
    // is its head alone.
    for (size_t at = 0; at < size; at += 12288) {
      uint32_t piece = static_cast<uint32_t>(std::min<size_t>(12288, size - at));
      ASSERT_EQ(AppendRecordChunk(kDocumentFile, contents.data() + at, &piece, key, 0, kChunkAppendMode, files), 0);
    }
    CloseDataFile(kDocumentFile, files);
  }
  // Returns the number so that a call can be used as a value. That is also why failure is reported
  // with EXPECT, since ASSERT needs a function returning void.
  static uint16_t AddField(uint16_t number, const char* name, uint16_t format, uint16_t noTransfer = 0) {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = kFieldDefinition;
    d.fieldNumber = number;
    d.valueFormat = format;
    d.word14 = noTransfer;
    CopyTextField(d.owner, sizeof d.owner, "MASTER");
    CopyTextField(d.name, sizeof d.name, name);
    EXPECT_EQ(Insert(kDefinitionFile, &d, kDefinitionRecordSize), 0);
    return number;
  }
  // The sub number is what AddValue stores to choose this value: with field 7 and sub 2 named
  // "Red", an entry's value 7, 2 means Red.
  static void AddTableValue(uint16_t field, uint16_t sub, const char* name) {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = kTableValueDefinition;
    d.fieldNumber = field;
    d.subNumber = sub;
    CopyTextField(d.owner, sizeof d.owner, "MASTER");
    CopyTextField(d.name, sizeof d.name, name);
    EXPECT_EQ(Insert(kDefinitionFile, &d, kDefinitionRecordSize), 0);
  }
  // Without a text the record is of the kind kNoFieldValue and says what it has to say through its
  // sub number, as a table field's value does.
  static void AddValue(const char* id, uint16_t contact, uint16_t field, uint16_t sub, const char* text = nullptr) {
    FieldValueRecord v;
    InitFieldValueRecord(text ? kTextFieldValue : kNoFieldValue, &v);
    v.entry = MakeEntryKey(id, contact);
    v.fieldNumber = field;
    v.subNumber = sub;
    if (text) CopyTextField(v.textValue, sizeof v.textValue, text);
    ASSERT_EQ(Insert(kFieldValueFile, &v, kFieldValueRecordSize), 0);
  }

  // Every record of a file of the current folder, in physical order.
  template <typename Record>
  static std::vector<Record> All(DataFileNumber file, uint32_t size = sizeof(Record)) {
    // Reading uses a file table of its own, so files open in the main table are not touched. A
    // file that does not open gives an empty list, the same as a file without records.
    std::vector<Record> records;
    RecordContext context;
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(file, 0, owner, 0, context.Table(), 0) != 0) return records;
    auto record = std::make_unique<Record>();
    uint32_t length = size;
    // A record longer than the size asked for is still taken, with as much as fits, which lets a
    // caller read just the head of records with long contents. The length is set again before each
    // step because the call receives it by pointer.
    for (int s = StepFirstRecord(file, record.get(), &length, context.Table());
         s == 0 || s == rm::kStatusDataBufferTooShort; s = StepNextRecord(file, record.get(), &length, context.Table())) {
      records.push_back(*record);
      length = size;
    }
    CloseDataFile(file, context.Table());
    return records;
  }
  // Runs fn with B open, then opens A again.
  void InB(const std::function<void()>& fn) {
    // Use closes all data files on the way in and out, so fn must not rely on a file opened before
    // it.
    Use(b_);
    fn();
    Use(a_);
  }

  // Transfers the entries of A by command into the folder named `name` (and
  // path), with the options; the command's error, empty when it ran.
  std::string Transfer(const std::vector<std::string>& ids, const Options& o = {}, const std::string& name = "B",
                       const std::string& path = "") {
    // The command reads its arguments by position: an empty one, name, path, user and password,
    // then five tables, the note, four switches and the summary path, 16 in all.
    std::vector<std::string> arguments = {"", name, path, o.user, o.password};
    for (char c : o.tables) arguments.push_back(std::string(1, c));
    arguments.push_back(o.note);
    for (int v : {o.recordChanges, o.replace, o.synchronise, o.stamp}) arguments.push_back(std::to_string(v));
    arguments.push_back(summary_);
    FolderCommand command(arguments);
    EntryTransferRequest request;
    // Contact number 0 makes the key that of the entry itself.
    for (const std::string& id : ids) request.entries.push_back(MakeEntryKey(id.c_str(), 0));
    TransferDriver(&command, HWND(), &IsCurrentFolderTarget, &TransferEntriesCallback, &request);
    return command.Error();
  }
  std::vector<std::string> SummaryLines() const {
    QFile file(QString::fromStdString(summary_));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    // Lines are split at LF and lose their CR, and blank ones are dropped. A text that does not
    // end in CR LF gets one line more, so a comparison with the expected lines fails; an empty
    // file gives that line alone.
    std::vector<std::string> lines;
    for (const QByteArray& line : text.split('\n'))
      if (!line.isEmpty()) lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString());
    if (!text.endsWith("\r\n")) lines.push_back("(no line end)");
    return lines;
  }

  std::string a_, b_, summary_;
};

inline std::string Id(const EntryRecord& e) { return FieldText(e.key.IDentification); }

}  // namespace exchange_test
