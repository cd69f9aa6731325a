// The oldest generation's files (WQ?.DAT): texts in an OEM code page, dates and
// times as three 16-bit numbers, 12-character entry ids.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/creation_parameters.h"
#include "data/data_seams.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/appointment_records.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/task_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/folder_conversion.h"
#include "folders/private/conversion_steps.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace conversion {

namespace {

namespace fs = std::filesystem;

FileTable& Main() { return MainFileTable(); }

constexpr int32_t kOldestPasswordTexts[] = {1315, 1316, 1317};
constexpr int32_t kCompanyTextNames[] = {1970, 1971};
constexpr int32_t kExtraDateNameText = 1972;
constexpr uint32_t kOldUserLength = 1518;
constexpr uint32_t kOldEntryLength = 816;
constexpr uint32_t kOlderEntryLength = 508;

// A duplicate key counts as success, so a record already present in the target does not stop the
// step. The length is held to the buffer size because callers compute it from the text they moved.
int Insert(DataFileNumber file, std::vector<uint8_t>& record, uint32_t length, const OldFile& old) {
  int status = InsertConverted(file, record.data(), std::min<uint32_t>(length, record.size()), old);
  return status == rm::kStatusDuplicateKey ? 0 : status;
}

// Copied bytewise because the record buffers are plain byte arrays and an offset need not be
// aligned for a 16-bit or 32-bit access.
void PutWord(uint8_t* at, int16_t value) { std::memcpy(at, &value, 2); }
void PutLong(uint8_t* at, int32_t value) { std::memcpy(at, &value, 4); }
int16_t GetWord(const uint8_t* at) {
  int16_t value = 0;
  std::memcpy(&value, at, 2);
  return value;
}

// The key is the record kind in two bytes followed by the name. The buffer must hold 256 bytes;
// clearing it first pads the name with zeros and leaves it terminated.
void MakeUsersKey(char* key, int16_t kind, const char* name) {
  std::memset(key, 0, 256);
  std::memcpy(key, &kind, 2);
  std::strncpy(key + 2, name, kUserNameSize - 1);
}

// ---- Users -------------------------------------------------------------------------

// The old buffer before a read: the defaults of the record kind, which the read
// overwrites as far as the old record reaches.
void FillUserDefaults(uint8_t* old, int kind) {
  std::memset(old, 0, kOldUserLength);
  // Kind 1 is the folder's settings record, which takes its name from text 73 and has just three
  // words to preset. The other kinds get the user defaults below.
  if (kind == 1) {
    std::strncpy(reinterpret_cast<char*>(old + 2), GetText(73), kUserNameSize - 1);
    PutWord(old + 42, 1);
    PutWord(old + 44, 0);
    PutWord(old + 50, 2);
    return;
  }
  struct Words {
    uint32_t at;
    int16_t value;
  };
  static const Words words[] = {
      {22, 3},    {24, 84},   {26, 64},   {28, 0},    {30, 0},    {32, 3},    {280, 3},   {282, 1},
      {324, 66},  {326, 3},   {328, 60},  {330, 3},   {332, 80},  {334, 40},  {338, 1},   {380, 66},
      {382, 3},   {384, 60},  {386, 4},   {388, 80},  {390, 40},  {394, 1},   {436, 9},   {438, 1},
      {440, 8},   {442, 4},   {444, 40},  {450, 1},   {492, 25},  {494, 11},  {496, 19},  {498, 40},
      {500, 80},  {1012, 2},  {1014, 1},  {1018, 2},  {1020, 1},  {1022, 1},  {1024, 1},  {1026, 1},
      {1498, 1},  {1500, 7},  {1502, 1},  {1506, 1}};
  for (const Words& w : words) PutWord(old + w.at, w.value);
  // These seven words are the 14 bytes that MapOldestUser moves as one block to offset 994.
  for (uint32_t at = 1202; at <= 1214; at += 2) PutWord(old + at, 255);
  // The names of the two company texts. ConvertOldestUsers reads them back from 726 and 744 of the
  // administrator's record, so a record too short to hold them yields these defaults. Copying 17
  // characters into the cleared 18-byte fields leaves a terminator.
  std::strncpy(reinterpret_cast<char*>(old + 726), GetText(kCompanyTextNames[0]), 17);
  std::strncpy(reinterpret_cast<char*>(old + 744), GetText(kCompanyTextNames[1]), 17);
  for (uint32_t at : {1486u, 1490u, 1494u}) PutLong(old + at, -1);
}

int ReadOldUser(OldFile& old, int operation, int16_t kind, const char* name) {
  // With no name the key buffer stays as it is, which the first and next reads of the walk through
  // the users need.
  if (name) MakeUsersKey(old.key(), kind, name);
  // The defaults go in first; a read that succeeds overwrites them only as far
  // as the old record reaches.
  std::vector<uint8_t> defaults(kOldUserLength);
  FillUserDefaults(defaults.data(), kind);
  int status = old.Get(operation, 0);
  if (status == 0) {
    // The bytes read are laid over the defaults and the whole is copied back. After a record of
    // 1000 bytes, for example, offsets 1000 to 1517 hold defaults, so callers may read the full
    // length whatever the file's own record length was.
    const uint32_t read = old.length();
    std::memcpy(defaults.data(), old.data(), read);
    std::memcpy(old.data(), defaults.data(), kOldUserLength);
  }
  return status;
}

// The two 40-byte modem strings: an old pair that does not start with "ATZ" gets
// the reset prefix, as one string when it fits the first field, else divided.
void MoveModemStrings(const std::string& first, const std::string& second, char* out) {
  // Clearing all 80 bytes and copying at most 39 characters into each half leaves both strings
  // terminated.
  std::memset(out, 0, 80);
  auto keep = [&] {
    std::strncpy(out, first.c_str(), 39);
    std::strncpy(out + 40, second.c_str(), 39);
  };
  if (first.size() >= 3 && (first[0] == 'A' || first[0] == 'a') && (first[1] == 'T' || first[1] == 't') &&
      (first[2] == 'Z' || first[2] == 'z'))
    return keep();
  const std::string combined = "ATZ|~~ " + first + second;
  // The two halves hold 39 characters each, 78 together. A longer result would lose its tail, so
  // such a pair is kept unchanged and without the prefix. Two strings of 20 characters make 47
  // with the seven of the prefix: 39 go to the first half and 8 to the second.
  if (combined.size() > 78) return keep();
  std::strncpy(out, combined.substr(0, 39).c_str(), 39);
  if (combined.size() > 39) std::strncpy(out + 40, combined.substr(39).c_str(), 39);
}

// Moves an old users-file record into the current layout, field by field from old offset to new.
// Both kinds share the name; the settings record then takes its few words and returns, while a
// user goes on to printers, modem strings, options, rights and password. The old buffer must be
// filled to kOldUserLength, as ReadOldUser leaves it, because offsets up to 1216 are read whatever
// the file's record length was.
void MapOldestUser(Run& run, const uint8_t* old, UserFileRecord& record) {
  FieldMover m(run, old, kOldUserLength, record.bytes, kUserFileRecordSize);
  const int16_t kind = GetWord(old);
  PutWord(record.bytes, kind);
  m.Text(2, 12, 2, 12);
  char clear[kUserPasswordSize + 1] = {};
  std::string password = run.Text(m.OldText(12, 12));
  std::strncpy(clear, password.c_str(), kUserPasswordSize);
  std::fill(password.begin(), password.end(), '\0');
  if (kind == 1) {
    m.Text(22, 10, 26, 10);
    m.Text(32, 10, 36, 10);
    m.Word(42, 46);
    m.Word(44, 48);
    m.Word(46, 50);
    m.Word(48, 52);
    m.Word(52, 54);
    // The settings record gets no password, so the text just read is dropped before the early
    // return.
    std::memset(clear, 0, sizeof clear);
    return;
  }
  // A user without printer settings gets the default printer's.
  DefaultPrinterInfo printer;
  // The outer loop looks for the first printer without a device. Once the default printer is
  // known, the inner loop fills every such slot in one pass, and the break saves further queries.
  // Slots that already name a device keep it.
  for (const PrinterSetting& setting : record.user.printers) {
    if (setting.device[0] == 0 && GetDefaultPrinterInfo(&printer)) {
      for (PrinterSetting& each : record.user.printers) {
        if (each.device[0]) continue;
        CopyTextField(each.device, sizeof each.device, printer.device);
        CopyTextField(each.port, sizeof each.port, printer.port);
      }
      break;
    }
  }
  m.Bytes(22, 12, 26);
  for (uint32_t i = 0; i < 4; ++i) m.Text(34 + 40 * i, 40, 38 + 40 * i, 40);
  m.Word(196, 198);
  m.Word(198, 200);
  MoveModemStrings(run.Text(m.OldText(200, 40)), run.Text(m.OldText(240, 40)),
                   reinterpret_cast<char*>(record.bytes + 202));
  m.Bytes(1202, 14, 994);
  m.Word(1216, 1010);
  m.Word(1014, 982);
  m.Word(1022, 984);
  m.Word(1024, 986);
  m.Word(1026, 988);
  // Translates an old option number through a table indexed by it; a value outside the table
  // becomes 0.
  auto pick = [](int16_t value, std::initializer_list<int16_t> table) -> int16_t {
    return value >= 0 && value < static_cast<int16_t>(table.size()) ? table.begin()[value] : 0;
  };
  // Old values 0, 1, 2 and 3 become 0, 2, 1 and 3. The result goes to two words because the
  // current record keeps two settings where the old one had one.
  const int16_t dialing = pick(GetWord(old + 280), {0, 2, 1, 3});
  PutWord(record.bytes + 990, dialing);
  PutWord(record.bytes + 992, dialing);
  PutWord(record.bytes + 1040, pick(GetWord(old + 1198), {2, 1, 0}));
  PutWord(record.bytes + 1038, pick(GetWord(old + 1012), {2, 0, 1}));
  // The administrator gets every right, the windows' as well as the fields': an old
  // record without them would lock everybody out of the folder's security.
  if (CollateCompare(record.user.name, MasterUserName) == 0) {
    std::memset(record.user.fieldPermissions, 0xFF, sizeof record.user.fieldPermissions);
    std::memset(record.user.rights, 0xFF, sizeof record.user.rights);
  }
  // The clear password becomes the salted hashes at once; the clear text is not kept.
  std::memset(record.user.password, 0, sizeof record.user.password);
  // An empty old password sets nothing and leaves the cleared field above.
  if (clear[0]) SetUserPassword(&record, clear);
  std::memset(clear, 0, sizeof clear);
}

// Writes one old record into the current users file, replacing a record of the same kind and name
// or adding a new one. The name is converted before the lookup, since the target holds names in
// the converted code page. The mapped fields are laid over UserRecordBuffer, which is also used
// for the program's own user record and is overwritten here.
int WriteOldestUser(Run& run, const uint8_t* old) {
  FileTable& table = Main();
  const int16_t kind = GetWord(old);
  char name[kUserNameSize] = {};
  CopyTextField(name, sizeof name, run.Text(std::string(reinterpret_cast<const char*>(old + 2),
                                                        strnlen(reinterpret_cast<const char*>(old + 2), 11)))
                                       .c_str());
  // Read with a lock because an update may follow. Not found is the normal case in a newly created
  // file and leads to the insert; another error ends the step.
  int status = GetUserFileRecord(kUsersFile, name, kind, kLockWait, &UserRecordBuffer);
  if (status != 0 && status != rm::kStatusKeyNotFound) return status;
  MapOldestUser(run, old, UserRecordBuffer);
  uint32_t length = kUserFileRecordSize;
  char key[256] = {};
  // The status of the earlier read, not of this write, chooses between update and insert. The
  // unlock after it runs whether or not the write succeeded, and the write's own status is what
  // the caller gets.
  int written = status == 0 ? UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table)
                            : InsertRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table);
  uint32_t unlockLength = 0;
  UnlockRecord(kUsersFile, &UserRecordBuffer, &unlockLength, -2, table);
  return written;
}

// Hands the database number in the settings record to the entry file. It opens and closes the
// users file itself, so callers must have closed it. A missing settings record is not an error:
// the number is then left alone and 0 is returned.
int TakeDatabaseNumber() {
  FileTable& table = Main();
  int status = OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, table, 0);
  if (status) return status;
  if (GetUserFileRecord(kUsersFile, GetText(73), 1, kNoLock, &UserRecordBuffer) == 0)
    SetDatabaseNumber(kEntryFile, UserRecordBuffer.system.databaseNumber);
  // Read for the buffer alone, so that UserRecordBuffer ends with the administrator's record and
  // not the settings record.
  GetUserFileRecord(kUsersFile, MasterUserName, 2, kNoLock, &UserRecordBuffer);
  CloseDataFile(kUsersFile, table);
  return 0;
}

// Converts the users and collects what later steps need: the extra-date flags for the definitions
// and the company text names for the entries. A negative answer cancels. Answer 1 keeps the
// existing users file, yet the old file is still opened and the password still asked, because the
// flags and names are wanted either way. A return of 1 stops without a record manager error.
int ConvertOldestUsers(Run& run) {
  FileTable& table = Main();
  const int answer = run.AskReplaceTargetFile(kUsersFile);
  if (answer < 0) return 1;
  OldFile old(run, 'U', kOldUserLength, 12);
  int status = old.Open(OlderUsersOwnerName());
  if (status == rm::kStatusFileNotFound) {
    ShowErrorMessage(kMissingOldFileText, old.path().c_str());
    return 1;
  }
  if (status) return status;
  if (!old.CheckRecordLength(14, kOldUserLength)) return 1;
  // The six flags of the extra dates and the folder's protection.
  int16_t protection = 0;
  if (ReadOldUser(old, rm::kGetEqual, 1, GetText(73)) == 0) {
    for (int i = 0; i < 6; ++i) {
      // Six words from 54 to 64. A value other than 1 counts as 0, and the definitions step turns
      // the flag into the field type 256 or 257.
      const int16_t flag = GetWord(old.data() + 54 + 2 * i);
      run.extraDateFlag[i] = flag == 1 ? 1 : 0;
    }
    protection = GetWord(old.data() + 44);
  }
  FieldMover names(run, old.data(), kOldUserLength, nullptr, 0);
  char masterPassword[kUserPasswordSize + 1] = {};
  if (ReadOldUser(old, rm::kGetEqual, 2, MasterUserName) == 0) {
    run.companyTextName[0] = run.Text(names.OldText(726, 18));
    run.companyTextName[1] = run.Text(names.OldText(744, 18));
    std::strncpy(masterPassword, run.Text(names.OldText(12, 12)).c_str(), kUserPasswordSize);
  } else {
    run.companyTextName[0] = GetText(kCompanyTextNames[0]);
    run.companyTextName[1] = GetText(kCompanyTextNames[1]);
  }
  if (protection) {
    char typed[13] = {};
    // The password is asked before RecreateFile, so a cancelled or wrong entry leaves the existing
    // users file untouched. The busy window too waits until this dialog is done.
    const bool given = AskFolderPassword(run.owner().widget(), typed, kOldestPasswordTexts[0], kOldestPasswordTexts[1],
                                         kOldestPasswordTexts[2]) == 1;
    const bool right = given && CollateCompare(typed, masterPassword) == 0;
    std::memset(typed, 0, sizeof typed);
    std::memset(masterPassword, 0, sizeof masterPassword);
    if (!given) return 1;
    if (!right) {
      ShowInfoMessage(kWrongPasswordText);
      return 1;
    }
  }
  std::memset(masterPassword, 0, sizeof masterPassword);
  run.BeginBusyWindow();
  if (answer == 1) return TakeDatabaseNumber();
  if ((status = RecreateFile(kUsersFile))) return status;
  if ((status = OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, table, 0))) return status;
  int result = 0;
  // The settings record is written first and on its own, with the defaults of its kind. The walk
  // that follows reads with the defaults of kind 2 and passes over other kinds.
  if (ReadOldUser(old, rm::kGetEqual, 1, GetText(73)) == 0) result = WriteOldestUser(run, old.data());
  std::memset(old.key(), 0, 256);
  // A failed settings record sets a nonzero read status, which keeps the loop from starting.
  int read = result ? 1 : ReadOldUser(old, rm::kGetFirst, 2, nullptr);
  while (result == 0 && read == 0) {
    if (GetWord(old.data()) == 2) {
      if (run.Poll()) {
        result = 1;
        break;
      }
      result = WriteOldestUser(run, old.data());
    }
    read = ReadOldUser(old, rm::kGetNext, 2, nullptr);
  }
  // Closed on success and on failure alike, and before TakeDatabaseNumber, which opens the file
  // again.
  CloseDataFile(kUsersFile, table);
  if (result) return result;
  return TakeDatabaseNumber();
}

// ---- Definitions -------------------------------------------------------------------

// Whether the old field-values file holds a value of a field.
bool OldFieldHasValues(Run& run, uint16_t field) {
  // The key is the field number followed by zeros, so the greater-or-equal read on index 1 lands
  // on the first value of this field or of the next higher one. Asking for field 2 in a file with
  // values of 1 and 3 finds 3, and the answer is false. A file that cannot be opened counts as
  // having no values.
  OldFile values(run, 'D', 20, 3);
  if (values.Open("") != 0) return false;
  const uint32_t form = values.StatedRecordLength();
  std::memset(values.key(), 0, 256);
  std::memcpy(values.key(), &field, 2);
  if (values.Get(rm::kGetGreaterOrEqual, 1) != 0) return false;
  uint16_t found = 0;
  // The 16-byte form lacks the word at 12 that the longer form has, so its field number sits two
  // bytes earlier.
  std::memcpy(&found, values.data() + (form == 16 ? 12 : 14), 2);
  return found == field;
}

// Converts the field definitions, then creates the user-defined fields that take over data the old
// entries held at fixed offsets. It must run after the users step, which supplies the extra-date
// flags, and before the entries and saved searches, which use the field numbers stored in run.
int ConvertOldestDefinitions(Run& run) {
  FileProcedure p{'X', kDefinitionFile, 38, 38, 38};
  const uint16_t checked[] = {1, 2, 9000, 9001, 9002, 9004};
  bool hasValues[6] = {};
  // Asked before the definitions are read, since whether a special field keeps its old number
  // depends on its having values. The order matches valuesFlag in the rows below.
  for (int i = 0; i < 6; ++i) hasValues[i] = OldFieldHasValues(run, checked[i]);
  p.loop = [&](OldFile& old, std::vector<uint8_t>& current) -> int {
    int result = ReadEveryRecord(run, old, true, true, [&]() -> int {
      FieldMover m(run, old.data(), old.length(), current.data(), current.size());
      const uint16_t kind = m.OldWord(0), number = m.OldWord(2);
      // Adds one definition under the given number. With no name the old record's own name is
      // converted and moved. The target buffer is initialised on each call because one old record
      // can produce two definitions.
      auto insert = [&](uint16_t asNumber, const char* name, uint16_t word20) -> int {
        InitDefinitionRecord(current.data());
        m.Word(0, 8);
        m.SetWord(10, asNumber);
        m.Word(4, 12);
        m.SetWord(16, 0);
        m.SetWord(20, word20);
        if (name)
          CopyTextField(reinterpret_cast<char*>(current.data() + 102), 30, name);
        else
          m.Text(6, 32, 102, 30);
        return Insert(kDefinitionFile, current, kDefinitionRecordSize, old);
      };
      struct Row {
        uint16_t number, asNumber;
        int32_t nameText;
        int valuesFlag;
      };
      // Fields with special treatment: the number for a new definition (0 for none), the text with
      // its name and the index into hasValues. Old field 9001 with values gives two definitions,
      // 60002 with word 20 at 0 and 9001 with word 20 at 1. Old field 2 without values gives none.
      static const Row rows[] = {{1, 60001, 85, 0},    {2, 0, 0, 1},         {9000, 0, 0, 2},
                                 {9001, 60002, 86, 3}, {9002, 60003, 87, 4}, {9004, 60004, 88, 5}};
      const Row* row = nullptr;
      for (const Row& r : rows)
        if (r.number == number) row = &r;
      int status = 0;
      if (!row) {
        status = insert(number, nullptr, number == 3 ? 0 : 1);
      } else {
        // The program's own text names the new definition for records of kind 1; other kinds keep
        // the name found in the old file.
        if (row->asNumber) status = insert(row->asNumber, kind == 1 ? GetText(row->nameText) : nullptr, 0);
        if (status == 0 && hasValues[row->valuesFlag]) status = insert(number, nullptr, 1);
      }
      return status;
    });
    if (result) return result;
    // The six extra entry dates become user-defined date fields.
    for (int i = 0; i < 6; ++i) {
      std::memset(old.key(), 0, 256);
      // The old definitions of the extra dates are looked up under the numbers 1 to 6. A date
      // without one gets a default name with its number, so six fields are created in either case.
      const uint16_t key[3] = {2, 2, static_cast<uint16_t>(i + 1)};
      std::memcpy(old.key(), key, sizeof key);
      std::string name = old.Get(rm::kGetEqual, 0) == 0
                             ? run.Text(FieldMover(run, old.data(), old.length(), nullptr, 0).OldText(6, 32))
                             : FormatText(GetText(kExtraDateNameText), i + 1);
      run.extraDateField[i] = AddFieldDefinition(run.extraDateFlag[i] ? 256 : 257, name.c_str(), 1);
    }
    // The results are not needed here. The entries and saved searches steps call the same methods
    // to get the field numbers.
    run.ConvertedDateField(0);
    run.ConvertedDateField(1);
    run.ConvertedTextField();
    return 0;
  };
  return RunFileProcedure(run, p);
}

// ---- Entries -----------------------------------------------------------------------

// An entry of the older 508-byte form brought to the 816-byte form.
void BringOlderEntryForward(uint8_t* entry) {
  // The moves below overlap, so they read from this copy and not from the entry being rewritten.
  // The entry buffer must have room for 816 bytes.
  std::vector<uint8_t> older(entry, entry + kOlderEntryLength);
  std::memset(entry + kOlderEntryLength, 0, kOldEntryLength - kOlderEntryLength);
  CalendarDate today = GetTodayDate();
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  GetTimeOfDay(&hour, &minute, &second, &hundredths);
  // The older form is given the present moment as its first stamp, a date and a time of three
  // words each at 72 and 78. The second stamp at 84 stays zero.
  const int16_t stamp[] = {static_cast<int16_t>(today.year), static_cast<int16_t>(today.month),
                           static_cast<int16_t>(today.day), static_cast<int16_t>(hour),
                           static_cast<int16_t>(minute), static_cast<int16_t>(second)};
  std::memcpy(entry + 72, stamp, sizeof stamp);
  std::memset(entry + 84, 0, 12);
  PutWord(entry + 70, 0);
  PutWord(entry + 268, 0);
  // 60000 does not fit a signed word, but the cast keeps its 16 bits and an unsigned read gives
  // 60000 again.
  PutWord(entry + 96, static_cast<int16_t>(60000));
  std::memset(entry + 98, 0, 10);
  std::memset(entry + 436, 0, 80);
  auto move = [&](uint32_t from, uint32_t to, uint32_t width) {
    std::memset(entry + to, 0, width);
    // The copy ends with the older record: 40 bytes from offset 488 become 20, and the rest of the
    // target stays zero.
    std::memcpy(entry + to, older.data() + from, std::min<uint32_t>(width, kOlderEntryLength - from));
  };
  uint16_t contact = 0;
  std::memcpy(&contact, older.data() + 26, 2);
  const uint32_t kText = 40;
  // The word at 26 is the contact number: nonzero for a contact below an entry, 0 for the entry's
  // head. The two have different layouts in the older form, and the kind byte set at the end of
  // each branch tells the caller which one resulted.
  if (contact != 0) {
    move(132, 108, 22);
    move(148, 130, 6);
    move(154, 136, 22);
    move(170, 158, 6);
    move(274, 316, kText);
    move(70, 274, kText);
    move(86, 314, 2);
    move(110, 356, kText);
    move(88, 396, kText);
    move(270, 270, 2);
    move(272, 272, 2);
    entry[0] = '4';
    entry[28] = 'I';
    std::memset(entry + 164, 0, 56);  // the third and fourth blocks
  } else {
    for (uint32_t n = 0; n < 4; ++n) {
      // Each block of 16 and 6 bytes becomes one of 22 and 6, so the spacing grows from 22 to 28.
      // The second block, for instance, moves from 154 to 136 and its short part from 170 to 158.
      move(132 + 22 * n, 108 + 28 * n, 16);
      move(148 + 22 * n, 130 + 28 * n, 6);
    }
    move(376, 796, kText);
    move(468, 316, kText);
    move(70, 274, kText);
    move(86, 314, 2);
    move(110, 356, kText);
    move(88, 396, kText);
    const uint32_t from[] = {388, 428, 274, 314, 354, 370, 488};
    const uint32_t to[] = {516, 556, 596, 636, 676, 716, 756};
    // The fifth and sixth texts were just 16 bytes wide; copying 40 would pull in the text that
    // follows them.
    for (int i = 0; i < 7; ++i) move(from[i], to[i], i == 4 || i == 5 ? 16 : kText);
    entry[0] = '3';
  }
}

// What the contacts of an entry take from its head: the text at 2, the word at 12 and the new
// kind. It outlives the single record, so contacts depend on their head having been read before
// them.
struct HeadState {
  std::string id;
  std::string name;
  int16_t word12 = 0;
  bool valid = false;
  char kind = '2';
};

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Moves the fields common to the old kinds and then those a kind has: the four blocks and name
// texts for 3 and 4, the eight longer texts for 3 and 5. Offsets a kind does not use are skipped,
// so that their bytes are not taken for text. The kind byte and the fields derived from it are
// left to ConvertOldestEntries.
void MoveOldestEntry(Run& run, FieldMover& m, char oldKind) {
  const bool k34 = oldKind == '3' || oldKind == '4';
  const bool k35 = oldKind == '3' || oldKind == '5';
  m.Text(2, 12, 10, 12);
  m.Word(12, 22);
  m.Text(14, 12, 24, 24);
  m.Word(26, 48);
  m.Text(30, 40, 52, 80);
  m.Word(70, 132);
  // The old stamps at 72 and 84 are each a date followed by a time. The current record keeps the
  // two dates together, at 2363 and 2375, and then the two times.
  m.Triple(72, 2363);
  m.Triple(78, 2387);
  m.Triple(84, 2375);
  m.Triple(90, 2399);
  if (oldKind == '3') m.Word(96, 150);
  if (k34) {
    for (uint32_t n = 0; n < 4; ++n) {
      m.Text(108 + 28 * n, 22, 152 + 66 * n, 22);
      m.Text(130 + 28 * n, 6, 196 + 66 * n, 22);
    }
    const uint32_t from[] = {274, 314, 316, 356, 396};
    const uint32_t to[] = {422, 502, 582, 662, 742};
    for (int i = 0; i < 5; ++i) m.Text(from[i], 40, to[i], 80);
  }
  if (oldKind == '3') m.Word(268, 416);
  if (oldKind == '4') m.Word(270, 418);
  if (k35) {
    const uint32_t from[] = {516, 556, 596, 636, 676, 716, 756, 796};
    // Offset 982 is passed over on purpose. For a company, moveCompany later shifts the text at
    // 902 into it.
    const uint32_t to[] = {822, 902, 1062, 1142, 1222, 1302, 1382, 1462};
    for (int i = 0; i < 8; ++i) m.Text(from[i], 40, to[i], 80);
  }
  (void)run;
}

// Stores as field values what the old entry held at fixed offsets and the current entry record has
// no place for. It reads the old buffer, so that must still hold the entry being converted. The
// entry's key, 24 bytes of id and the contact number, is taken from the new record at 24.
int InsertOldestEntryValues(Run& run, const uint8_t* old, uint32_t oldLength, const uint8_t* current, char newKind) {
  FieldMover m(run, old, oldLength, nullptr, 0);
  const uint8_t* key = current + 24;
  if (newKind == '3' && m.OldWord(272) != 0) {
    FieldValueRecord value;
    InitFieldValueRecord(kNoFieldValue, &value);
    std::memcpy(value.entry.IDentification, key, 24);
    value.entry.IDentification[23] = 0;
    std::memcpy(&value.entry.Contact_Number, key + 24, 2);
    value.fieldNumber = 3;
    value.subNumber = m.OldWord(272);
    uint32_t length = kFieldValueRecordSize;
    char keyBuffer[256] = {};
    int status = InsertRecord(kFieldValueFile, &value, &length, keyBuffer, 0, Main());
    if (status && status != rm::kStatusDuplicateKey) return status;
  }
  // Kind 4 comes from the old kind 5, for which these offsets are not read as dates or text.
  if (newKind != '4') {
    auto dateAt = [&](uint32_t at) {
      return CalendarDate{static_cast<int16_t>(m.OldWord(at)), static_cast<int16_t>(m.OldWord(at + 2)),
                          static_cast<int16_t>(m.OldWord(at + 4))};
    };
    for (int i = 0; i < 6; ++i) {
      CalendarDate date = dateAt(232 + 6 * i);
      // A month of 0 marks an unset date. A field number of 0 means that the date has no
      // definition to go under.
      if (date.month == 0 || !run.extraDateField[i]) continue;
      if (int status = InsertFieldValue(key, run.extraDateField[i], &date, nullptr)) return status;
    }
    const std::string text = run.Text(m.OldText(436, 40));
    if (!text.empty())
      if (int status = InsertFieldValue(key, run.ConvertedTextField(), nullptr, text.c_str())) return status;
    for (int i = 0; i < 2; ++i) {
      CalendarDate date = dateAt(220 + 6 * i);
      if (date.month == 0) continue;
      if (int status = InsertFieldValue(key, run.ConvertedDateField(i), &date, nullptr)) return status;
    }
  }
  // The caller clears these two texts from a company's record, at 662 and 742, and they survive
  // here as field values. The definition for each is created when the first text turns up, so a
  // folder without such texts gets no such field.
  if (newKind == '1') {
    const uint32_t texts[] = {396, 356};
    for (int i = 0; i < 2; ++i) {
      const std::string text = run.Text(m.OldText(texts[i], 40));
      if (text.empty()) continue;
      if (!run.companyTextField[i])
        run.companyTextField[i] = AddFieldDefinition(807, run.companyTextName[i].c_str(), 0);
      if (int status = InsertFieldValue(key, run.companyTextField[i], nullptr, text.c_str())) return status;
    }
  }
  return 0;
}

int ConvertOldestEntries(Run& run) {
  const int entries = run.AskReplaceTargetFile(kEntryFile);
  if (entries < 0) return 1;
  // Keeping the existing entry file also means keeping the field values, so the later field values
  // step is told to do nothing.
  if (entries == 1) {
    run.skipFieldValues = true;
    return 0;
  }
  const int values = run.AskReplaceTargetFile(kFieldValueFile);
  if (values < 0) return 1;
  run.skipFieldValues = values == 1;
  FileProcedure p{'C', kEntryFile, kOldEntryLength, kOlderEntryLength, kOldEntryLength, false,
                  {kEntryFile, kFieldValueFile}, {kDefinitionFile}};
  p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) -> int {
    // Declared outside the per-record function so that a head's data is still there when its
    // contacts come by.
    HeadState head;
    return ReadEveryRecord(run, old, true, true, [&]() -> int {
      uint8_t* data = old.data();
      uint32_t length = old.length();
      // From here on the buffer holds the 816-byte form with kind 3 or 4, and the length must say
      // so or the later offsets would lie beyond it.
      if (data[0] == '1' || data[0] == '2') {
        BringOlderEntryForward(data);
        length = kOldEntryLength;
      }
      const char oldKind = static_cast<char>(data[0]);
      if (oldKind < '3' || oldKind > '5') return 0;
      uint16_t contact = 0;
      std::memcpy(&contact, data + 26, 2);
      const std::string id(reinterpret_cast<const char*>(data + 14), strnlen(reinterpret_cast<const char*>(data + 14), 12));
      if (contact == 0) {
        head.id = id;
        head.name.assign(reinterpret_cast<const char*>(data + 2), strnlen(reinterpret_cast<const char*>(data + 2), 12));
        head.word12 = GetWord(data + 12);
        head.valid = true;
      } else {
        // Contacts are matched with the last head read, by id. After the check they take over the
        // head's text and word, which makes an entry and its contacts agree in both.
        if (!head.valid || head.id != id) return 0;  // contacts whose head is missing
        std::memset(data + 2, 0, 10);
        std::memcpy(data + 2, head.name.data(), std::min<size_t>(head.name.size(), 10));
        PutWord(data + 12, head.word12);
      }
      if (oldKind == '3' || oldKind == '4') {
        for (uint32_t n = 0; n < 4; ++n) {
          const uint32_t at = 108 + 28 * n;
          std::string line = TrimBlanks(std::string(reinterpret_cast<char*>(data + at), strnlen(reinterpret_cast<char*>(data + at), 22)));
          // Clearing 22 bytes and copying at most 21 leaves a terminator even when the line had
          // filled its field.
          std::memset(data + at, 0, 22);
          std::memcpy(data + at, line.data(), std::min<size_t>(line.size(), 21));
        }
      }
      std::fill(current.begin(), current.end(), 0);
      InitEntryRecord(current.data());
      FieldMover m(run, data, length, current.data(), current.size());
      MoveOldestEntry(run, m, oldKind);
      uint8_t* entry = current.data();
      // A company's text goes one place further on, and the place it came from is emptied.
      auto moveCompany = [&] {
        std::memcpy(entry + 982, entry + 902, 80);
        std::memset(entry + 902, 0, 80);
      };
      char newKind = '2';
      if (oldKind == '3') {
        const bool person = entry[422] || entry[502] || entry[582];
        newKind = person ? '2' : '1';
        entry[50] = person ? 'I' : 'C';
        if (!person) {
          std::memset(entry + 662, 0, 80);
          std::memset(entry + 742, 0, 80);
          moveCompany();
        }
        // Remembered for the entry's contacts, which store it in byte 9 of their own records.
        head.kind = newKind;
      } else if (oldKind == '4') {
        newKind = '3';
        entry[50] = 'I';
        entry[9] = static_cast<uint8_t>(head.kind);
        int16_t option = 1;
        // The word from old offset 70 is the number of another contact under the same id. The
        // option becomes 0 when that contact's own word at 70 is set as well, and stays 1
        // otherwise. Entries of the older form have 0 there, so no lookup is made for them.
        const uint16_t pointsTo = static_cast<uint16_t>(GetWord(entry + 132));
        if (pointsTo != 0) {
          uint32_t position = 0;
          // The lookup moves the file position and overwrites the buffer. The direct read puts the
          // position back for the walk, and the saved bytes then restore the record with the
          // changes made to it above, which the file's copy lacks.
          old.GetPosition(&position);
          std::vector<uint8_t> saved(data, data + kOldEntryLength);
          std::memset(old.key(), 0, 256);
          std::memcpy(old.key(), id.data(), std::min<size_t>(id.size(), 12));
          std::memcpy(old.key() + 12, &pointsTo, 2);
          if (old.Get(rm::kGetEqual, 0) == 0 && GetWord(old.data() + 70) != 0) option = 0;
          old.GetDirect(position, 0);
          std::memcpy(old.data(), saved.data(), saved.size());
        }
        PutWord(entry + 420, option);
      } else {
        newKind = '4';
        entry[50] = 'C';
        entry[9] = static_cast<uint8_t>(head.kind);
        if (head.kind == '1') moveCompany();
      }
      entry[8] = static_cast<uint8_t>(newKind);
      uint32_t insertLength = kEntryRecordSize;
      char key[256] = {};
      int status = InsertRecord(kEntryFile, entry, &insertLength, key, 0, Main());
      // An entry already in the target is left alone, and its field values are not added either.
      if (status == rm::kStatusDuplicateKey) return 0;
      if (status) {
        ShowErrorMessage(kInsertFailedText, old.path().c_str(), status);
        return status;
      }
      return InsertOldestEntryValues(run, data, length, entry, newKind);
    });
  };
  return RunFileProcedure(run, p);
}

// ---- The other files ---------------------------------------------------------------

// A note's text as the program keeps it: line feeds become CR LF, an escape drops
// itself and the byte after it, other control bytes go.
std::string FilterNoteText(const std::string& text, size_t limit) {
  // The limit counts the output, in which a line feed takes two bytes. A pair that no longer fits
  // ends the text, so CR is never left without its LF. A carriage return in the input goes with
  // the other control bytes, which keeps CR LF from being doubled.
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      ++i;
    } else if (c == '\n') {
      if (out.size() + 2 > limit) break;
      out += "\r\n";
    } else if (c >= 32) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A document's contents: an escape drops itself and the byte after it, a line
// feed becomes 0x15, 0xFF goes, a form feed stays, other control bytes go.
std::string FilterDocumentText(const std::string& text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      ++i;
    } else if (c == '\n') {
      out += '\x15';
    } else if (c == 0xFF) {
    } else if (c == '\f' || c >= 32) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Turns an offset in the old 816-byte entry into the current search field number. An offset that
// is not in the table is searched as field 322.
uint16_t SearchFieldOfOffset(uint16_t offset) {
  static const uint16_t fields[][2] = {
      {12, 323},  {30, 325},  {108, 314}, {130, 315}, {136, 316}, {158, 317}, {164, 318}, {186, 319},
      {192, 320}, {214, 321}, {274, 300}, {314, 301}, {316, 299}, {356, 303}, {396, 304}, {516, 306},
      {556, 305}, {596, 308}, {636, 309}, {676, 310}, {716, 311}, {756, 313}, {796, 312}};
  for (const auto& field : fields)
    if (field[0] == offset) return field[1];
  return 322;
}

int ConvertOldestSavedSearches(Run& run) {
  FileProcedure p{'M', 11, 2130, 82, 2130, true, {}, {kDefinitionFile}};
  p.loop = [&run](OldFile& old, std::vector<uint8_t>&) -> int {
    // Kind 2 records are the ones converted. The key starts at the first of them, and the loop
    // ends when a record of another kind comes up.
    std::memset(old.key(), 0, 256);
    const uint16_t kind = 2;
    std::memcpy(old.key(), &kind, 2);
    int status = old.Get(rm::kGetGreaterOrEqual, 0);
    while (status == 0 && GetWord(old.data()) == 2) {
      if (run.Poll()) return 1;
      FieldMover m(run, old.data(), old.length(), nullptr, 0);
      ConvertedSearch search;
      search.owner = run.Text(m.OldText(16, 10));
      search.name = run.Text(m.OldText(28, 54));
      search.privateFlag = static_cast<int16_t>(m.OldWord(26));
      const uint16_t count = m.OldWord(82);
      uint32_t at = 84;
      // The stated count is not enough by itself: the 16 bytes before a criterion's value must
      // also lie within the record read.
      for (uint16_t i = 0; i < count && at + 16 <= old.length(); ++i) {
        const uint16_t offset = m.OldWord(at);
        const uint16_t userField = m.OldWord(at + 6);
        const uint16_t next = m.OldWord(at + 12);
        const uint16_t valueLength = m.OldWord(at + 14);
        ConvertedSearchCriterion criterion;
        criterion.values.push_back(run.Text(m.OldText(at + 16, std::min<uint32_t>(valueLength, 39))));
        // A criterion with neither offset nor user field adds another value to the one before it,
        // so it repeats that one's kind and number. As the first in a search it has nothing to
        // repeat and falls through to the next case.
        if (offset == 0 && userField == 0 && !search.criteria.empty()) {
          criterion.kind = search.criteria.back().kind;
          criterion.number = search.criteria.back().number;
        } else if (offset == 0) {
          criterion.kind = ConvertedSearchCriterion::kUserField;
          criterion.number = userField;
        } else if (offset == 220 || offset == 226) {
          criterion.kind = ConvertedSearchCriterion::kUserField;
          criterion.number = run.ConvertedDateField(offset == 226);
        } else if (offset >= 232 && offset <= 262 && (offset - 232) % 6 == 0) {
          criterion.kind = ConvertedSearchCriterion::kUserField;
          criterion.number = run.extraDateField[(offset - 232) / 6];
        } else if (offset == 436) {
          criterion.kind = ConvertedSearchCriterion::kUserField;
          criterion.number = run.ConvertedTextField();
        } else {
          criterion.kind = ConvertedSearchCriterion::kEntryField;
          criterion.number = SearchFieldOfOffset(offset);
        }
        search.criteria.push_back(std::move(criterion));
        if (next <= at) break;  // the criteria run forward only
        at = next;
      }
      if (int written = WriteConvertedSearch(search)) {
        ShowErrorMessage(kInsertFailedText, old.path().c_str(), written);
        return written;
      }
      status = old.Get(rm::kGetNext, 0);
    }
    return 0;
  };
  return RunFileProcedure(run, p);
}

}  // namespace

// Lists the steps in the order they depend on each other. The users step fills the flags and names
// in run, the definitions step creates the fields, and the entries step decides whether field
// values are converted. Each step holds a reference to run, which must outlive the returned list.
std::vector<Step> OldestSteps(Run& run) {
  std::vector<Step> steps;
  steps.push_back({"users", [&run] { return ConvertOldestUsers(run); }});
  steps.push_back({"definitions", [&run] { return ConvertOldestDefinitions(run); }});
  steps.push_back({"entries", [&run] { return ConvertOldestEntries(run); }});

  steps.push_back({"field values", [&run] {
    // Set by the entries step when the user keeps the existing field values; 0 lets the remaining
    // steps go on.
    if (run.skipFieldValues) return 0;
    FileProcedure p{'D', kFieldValueFile, 20, 16, 20, false};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      const bool shortForm = old.StatedRecordLength() == 16;
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        InitFieldValueRecord(kNoFieldValue, current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 0, 24);
        // The short form has no contact number. Its two words go to 26 and 28, and the contact
        // number at 24 keeps its initial value.
        if (shortForm) {
          m.Word(12, 26);
          m.Word(14, 28);
        } else {
          m.Word(12, 24);
          m.Word(14, 26);
          m.Word(16, 28);
          m.Word(18, 30);
        }
        return Insert(kFieldValueFile, current, kFieldValueRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"notes", [&run] {
    FileProcedure p{'N', kNoteFile, 8228, 36, 8228};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        std::fill(current.begin(), current.end(), 0);
        InitNoteRecord(current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 10, 8, 12);
        m.Text(10, 12, 20, 24);
        // When the id equals the writer's text, the word after it is not moved and stays at its
        // initial value.
        if (CollateCompare(m.OldText(10, 12).c_str(), m.OldText(0, 10).c_str()) != 0) m.Word(22, 44);
        TakeWriterAsNoteOwner(reinterpret_cast<NoteRecord*>(current.data()));
        m.Triple(24, 9338);
        m.SetTime(9350, ClockTime{static_cast<int16_t>(m.OldWord(30)), static_cast<int16_t>(m.OldWord(32)), 0});
        const uint16_t type = m.OldWord(34);
        // Types 101 to 104 become 1 to 4, so 103 gives 3; other values become 0.
        m.SetWord(46, type >= 101 && type <= 104 ? static_cast<uint16_t>(type - 100) : 0);
        const std::string raw = m.OldText(36, 8228 - 36);
        // The filter works on the old bytes before the code page conversion, while values below 32
        // still are control codes. Its limit applies after line feeds have grown to two bytes.
        const std::string text = run.Text(FilterNoteText(raw, 9214));
        std::memcpy(current.data() + 122, text.data(), text.size());
        // The text starts at 122 and its terminator is stored too, so 100 characters make a record
        // of 223 bytes.
        return Insert(kNoteFile, current, static_cast<uint32_t>(text.size()) + 123, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"tasks", [&run] {
    FileProcedure p{'H', kTaskFile, 195, 40, 40};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        // Records with another letter at 36 are passed over without an error.
        if (old.data()[36] != 'M') return 0;
        std::fill(current.begin(), current.end(), 0);
        InitTaskRecord(current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 10, 8, 12);
        // The old task has one date and one time. Each is copied to four places of the current
        // record.
        for (uint32_t to : {388u, 412u, 436u, 460u}) m.Triple(10, to);
        for (uint32_t to : {400u, 424u, 448u, 472u}) m.Triple(16, to);
        m.SetWord(54, 0);
        m.SetWord(110, 0);
        // The sense is reversed: an old byte of 0 gives 1, and other values give 0.
        m.SetWord(72, m.OldByte(38) == 0 ? 1 : 0);
        m.Text(39, 195 - 39, 268, 120);
        const uint32_t length = static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(current.data() + 268), 119)) + 269;
        return Insert(kTaskFile, current, length, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"documents", [&run] {
    FileProcedure p{'L', kDocumentFile, 12338, 50, 12338};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      // Taken once before the loop, so the documents converted in one run share the same date and
      // time.
      const CalendarDate today = GetTodayDate();
      ClockTime now{};
      int hundredths = 0;
      GetTimeOfDay(&now.hour, &now.minute, &now.second, &hundredths);
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        const uint16_t word10 = m.OldWord(10);
        const std::string raw = old.length() > 50 ? std::string(reinterpret_cast<const char*>(old.data() + 50),
                                                                old.length() - 50)
                                                  : std::string();
        // The contents end at the first zero byte, then escapes and control bytes are filtered,
        // and the code page conversion comes last.
        const std::string contents = run.Text(FilterDocumentText(raw.substr(0, strnlen(raw.c_str(), raw.size())), 12288));
        // The numbers 0 to 5 stand for numbered slots, and an empty slot is not worth a document.
        // From 6 on a document is kept even when empty.
        if (word10 <= 5 && contents.empty()) return 0;
        std::fill(current.begin(), current.end(), 0);
        InitDocumentRecord(current.data());
        m.Text(0, 10, 8, 12);
        m.SetWord(48, 1);
        m.SetLong(50, 0);
        const std::string title = run.Text(m.OldText(18, 32));
        // A slot shows its number counted from 1 before the title: number 2 with the title LETTER
        // becomes "*3 LETTER".
        const std::string shown = word10 >= 6 ? title : FormatText("*%d %s", word10 + 1, title.substr(0, 29).c_str());
        CopyTextField(reinterpret_cast<char*>(current.data() + 54), 32, shown.c_str());
        m.Word(12, 46);
        std::memcpy(current.data() + 178, contents.data(), contents.size());
        m.SetLong(86, static_cast<uint32_t>(contents.size()));
        m.SetDate(offsetof(DocumentRecord, documentDateValue), today);
        m.SetTime(offsetof(DocumentRecord, documentTimeValue), now);
        // No terminator is stored, unlike for notes. The length of the contents is kept at 86
        // instead.
        return Insert(kDocumentFile, current, static_cast<uint32_t>(contents.size()) + 178, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"saved searches", [&run] { return ConvertOldestSavedSearches(run); }});

  steps.push_back({"appointments", [&run] {
    FileProcedure p{'P', kAppointmentFile, 142, 142, 142};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        std::fill(current.begin(), current.end(), 0);
        InitAppointmentRecord(current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 10, 8, 12);
        m.Triple(10, offsetof(AppointmentRecord, startDateValue));
        m.Triple(16, offsetof(AppointmentRecord, startTimeValue));
        // The old record has one time, which serves as both start and end, so a converted
        // appointment has no duration.
        m.Triple(16, offsetof(AppointmentRecord, endTimeValue));
        m.Text(22, 120, 162, 120);
        return Insert(kAppointmentFile, current, kAppointmentRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"income and expense register", [&run] {
    FileProcedure p{'A', kIncomeExpenseFile, 66, 66, 66};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        std::fill(current.begin(), current.end(), 0);
        InitIncomeExpenseRecord(current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 10, 8, 12);
        // The owner text grows by two bytes and now starts at 8, so the fields after it keep their
        // order and widths and each lies 10 bytes further on.
        m.Word(10, 20);
        m.Word(12, 22);
        m.Text(14, 16, 24, 16);
        m.Text(30, 26, 40, 26);
        m.Word(56, 66);
        m.Long(58, 68);
        m.Long(62, 72);
        return Insert(kIncomeExpenseFile, current, 156, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"income and expense totals", [&run] {
    FileProcedure p{'E', 3, 300, 300, 300};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, true, true, [&]() -> int {
        std::fill(current.begin(), current.end(), 0);
        InitIncomeExpenseTotalRecord(current.data());
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 10, 8, 12);
        m.Word(10, 20);
        m.Word(12, 22);
        m.Word(14, 24);
        m.Text(16, 16, 26, 16);
        m.Word(32, 42);
        m.Word(34, 44);
        // Moved as raw bytes, because a text move would run these blocks through the code page
        // conversion and change them.
        m.Bytes(36, 8, 46);
        m.Bytes(44, 256, 54);
        return Insert(3, current, 390, old);
      });
    };
    return RunFileProcedure(run, p);
  }});
  return steps;
}

}  // namespace conversion
