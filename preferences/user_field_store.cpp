/*
 * Reads and changes user-defined field definitions, the values of Table fields and the values
 * stored for entries, and carries out the commands that create and export them. Fields and table
 * values share the definition file, told apart by their kind; stored values are in a second file.
 * A typical operation opens its files through FileOpen, builds a key, reads, and hands back the
 * first status that stops it. Lists, copies and exports pass a visitor to WalkDefinitions, while
 * the deletions lock stored values first and remove the definition last. DefinitionBuffer is
 * program-wide state: ReadFieldType, FindTableFieldByName and the create and add commands
 * overwrite it, so a caller takes what it needs before the next of these calls.
 */
#include "preferences/user_field_store.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "platform/files/file_replacement.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kTypeWordTexts = 1911;
constexpr int kOtherTypeWordText = 1915;
constexpr int kFirstBuiltInTableName = 85;
constexpr int kLastBuiltInTableName = 99;
// A longer path is cut to this length without a message, so the export then goes to the shortened
// name.
constexpr std::size_t kLongestCommandPath = 79;
constexpr std::size_t kLongestTypeWord = 39;
// Keys of the field-value file by the type of the value.
constexpr int kTableValueKey = 1;
constexpr int kNumberValueKey = 2;
constexpr int kDateValueKey = 3;
constexpr int kTextValueKey = 4;
// Start of a walk over a field's numbers. A zero here would begin behind the negative values and
// leave them out of a deletion.
constexpr double kLowestNumber = -1.7e308;

FileTable& Main() { return MainFileTable(); }

bool IsMaster() { return CollateCompare(CurrentUserId, MasterUserName) == 0; }

// The bit as it stands in rights word 0, not reduced to 1. Without a rights source the right
// counts as not held.
int OthersRight() {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights ? static_cast<int>(rights(0) & kRightSeesOthersPrivate) : 0;
}

bool MayAccess(const DefinitionRecord& record) {
  return CanAccessRecordOwner(record.privateFlag, record.owner, OthersRight()) == 1;
}

// Key 0 of the definitions: kind, field number and sub-number, two bytes each at offsets 0, 2 and
// 4, the rest zero. `key` must hold kKeyBufferSize bytes. With number 7 and sub 0, a
// greater-or-equal read finds the first table value of field 7, or whatever follows when it has
// none, so the caller has to check what came back.
void MakeKey0(char* key, uint16_t kind, uint16_t number, uint16_t sub) {
  std::memset(key, 0, kKeyBufferSize);
  std::memcpy(key, &kind, 2);
  std::memcpy(key + 2, &number, 2);
  std::memcpy(key + 4, &sub, 2);
}

// Opens a data file of the program-wide table for one operation (nested opens only
// count).
struct FileOpen {
  DataFileNumber file;
  int status;
  // The constructor cannot report failure, so users test `status` before the first record call.
  // The destructor closes only an open that succeeded, which keeps the count of nested opens
  // balanced on every return path.
  explicit FileOpen(DataFileNumber f) : file(f), status(OpenDataFile(f, rm::kOpenNormal, "", 0, Main(), 0)) {}
  ~FileOpen() {
    if (status == 0) CloseDataFile(file, Main());
  }
};

// The extra zero byte ends a name that fills its field to the last character.
std::string NameOf(const DefinitionRecord& record) {
  char name[sizeof record.name + 1] = {};
  std::memcpy(name, record.name, sizeof record.name);
  return name;
}

// Walks the kind-`kind` records of key 0 from (number, sub) while `more` says so.
template <typename Visit>
int WalkDefinitions(uint16_t kind, uint16_t number, uint16_t sub, Visit visit) {
  // The walk itself does not look at kind or number: the visitor must return false at the first
  // record that is not its own, or it is handed the records of other fields and kinds too.
  char key[kKeyBufferSize];
  MakeKey0(key, kind, number, sub);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, Main());
  while (status == 0) {
    // A visitor's stop gives 0, just like the end of the file. A visitor that stops because of an
    // error must keep that in a variable of its own, as the exports do with `whole`.
    if (!visit(record)) return 0;
    // The length is passed by address and may come back changed, so the full record size is set
    // again before each read.
    length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &record, &length, key, 0, kNoLock, Main());
  }
  return status == rm::kStatusEndOfFile ? 0 : status;
}

// The key through which a field's stored values are found, and its start.
int ValueKeyOf(uint8_t type, uint16_t field, char* key) {
  // The field number leads in each of these keys, and the zeros after it place the start before
  // the field's first value. Numbers need the lowest number instead, since negative ones sort
  // before zero.
  std::memset(key, 0, kKeyBufferSize);
  std::memcpy(key, &field, 2);
  switch (type) {
  case kTableField: return kTableValueKey;
  case kDateField: return kDateValueKey;
  case kNumericField: std::memcpy(key + 2, &kLowestNumber, sizeof kLowestNumber); return kNumberValueKey;
  default: return kTextValueKey;
  }
}

// Deletes the stored values that a walk of `keyNumber` from `startKey` finds while
// `belongs` says so, whole or not at all: every one is locked before the first is
// deleted, so one that another user holds (84) or a cancel from `keepGoing` (-1)
// leaves them all. The caller releases the locks of file 2.
int DeleteStoredValues(int keyNumber, const char* startKey, const std::function<bool(const FieldValueRecord&)>& belongs,
                       const std::function<bool(long)>& keepGoing, long* deleted) {
  // First pass: lock and count, delete nothing. The count includes the record just locked, so
  // `keepGoing` first hears 1. Every return from here leaves the locks in place for the caller.
  char key[kKeyBufferSize];
  std::memcpy(key, startKey, kKeyBufferSize);
  FieldValueRecord value;
  long locked = 0;
  uint32_t length = kFieldValueRecordSize;
  int status =
      GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, keyNumber, kLockNoWait, Main());
  while (status == 0 && belongs(value)) {
    ++locked;
    if (keepGoing && !keepGoing(locked)) return -1;
    length = kFieldValueRecordSize;
    status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, keyNumber, kLockNoWait, Main());
  }
  if (status != 0 && status != rm::kStatusEndOfFile) return status;

  // Second pass: each round starts again from `startKey`, because the record found last is gone
  // and the next one of the set is now the first match. It ends when the first record found no
  // longer belongs. `*deleted` is only counted up, so the caller sets it to 0 beforehand.
  for (;;) {
    std::memcpy(key, startKey, kKeyBufferSize);
    length = kFieldValueRecordSize;
    status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, keyNumber, kLockNoWait, Main());
    if (status == rm::kStatusEndOfFile || (status == 0 && !belongs(value))) return 0;
    if (status == 0) {
      length = kFieldValueRecordSize;
      status = DeleteRecord(kFieldValueFile, &value, &length, key, keyNumber, Main());
    }
    if (status) return status;
    ++*deleted;
  }
}

// Argument n (from 1) of the command.
const std::string* Argument(const FieldCommandArguments& arguments, std::size_t n) {
  // Counting starts at 1, so argument 2 is arguments[1]. One beyond the end and one given as
  // nullopt both yield nullptr; an empty string is an argument that is present.
  if (n < 1 || n > arguments.size() || !arguments[n - 1]) return nullptr;
  return &*arguments[n - 1];
}

std::string Cut(const std::string& text, std::size_t longest) { return text.substr(0, longest); }

// Finds the Table field named `name` (key 1, names compared through the
// collation); the definition lands in DefinitionBuffer. 0, 4 when there is none,
// or the status.
int FindTableFieldByName(const std::string& name) {
  // Key 1 is the name followed by the kind, so the search starts at the first field definition of
  // this name.
  char key[kKeyBufferSize] = {};
  CopyTextField(key, sizeof DefinitionBuffer.name, name.c_str());
  const uint16_t kind = kFieldDefinition;
  std::memcpy(key + sizeof DefinitionBuffer.name, &kind, 2);
  uint32_t length = kDefinitionRecordSize;
  int status =
      GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &DefinitionBuffer, &length, key, 1, kNoLock, Main());
  while (status == 0) {
    // Records of equal name lie together in key 1, so the first different name ends the search.
    // DefinitionBuffer then holds that other record, not a match.
    if (CollateCompare(NameOf(DefinitionBuffer).c_str(), name.c_str()) != 0) return rm::kStatusKeyNotFound;
    // A table value or a field of another type may bear the same name; it is passed over and the
    // search goes on.
    if (DefinitionBuffer.kind == kFieldDefinition && FieldTypeOf(DefinitionBuffer) == kTableField) return 0;
    length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &DefinitionBuffer, &length, key, 1, kNoLock, Main());
  }
  return status == rm::kStatusEndOfFile ? rm::kStatusKeyNotFound : status;
}


}  // namespace

// Rights word 2. Without a rights source it is 0, so every command that tests a bit of it is
// refused.
unsigned FieldDefinitionRights() {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights ? rights(2) : 0;
}

bool IsReservedFieldNumber(uint16_t number) {
  return number >= kFirstReservedFieldNumber && number <= kLastReservedFieldNumber;
}

bool MaySeeFieldNumber(uint16_t number) { return !IsReservedFieldNumber(number) || IsMaster(); }

int ListUserFieldDefinitions(std::vector<UserFieldRow>* rows) {
  rows->clear();
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  return WalkDefinitions(kFieldDefinition, 0, 0, [&](const DefinitionRecord& record) {
    // Field numbers ascend in key 0, so the first built-in number ends the list. A field the user
    // may not see is only skipped, as later ones may still be visible.
    if (record.kind != kFieldDefinition || record.fieldNumber >= kFirstBuiltInTableNumber) return false;
    if (MaySeeFieldNumber(record.fieldNumber) && MayAccess(record))
      rows->push_back({record.fieldNumber, NameOf(record), FieldTypeOf(record), record.appliesTo, record.word14 != 0});
    return true;
  });
}

// The bits are those of a definition's usage word: 7 is 1 + 2 + 4. The opportunity usage 0x8000
// shares no bit with them, so a field of opportunities only is not offered to an entry of any
// kind.
unsigned EntryKindUsage(char kind) {
  switch (kind) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 4;
    case '5': return 7;
    default: return 0;
  }
}

bool EntryHoldsFieldValue(const char* entryId, uint16_t contact, uint16_t field, uint16_t sub) {
  FileOpen open(kFieldValueFile);
  if (open.status) return false;
  // Key 0 of the values: the entry's key, the field and the sub-number.
  FieldValueRecord value;
  // The key is cut from the front of a record, up to valueFlags, so it depends on the order of the
  // members there. Clearing the record first pads a short identification with zeros; leftover
  // bytes would make the exact read miss.
  std::memset(&value, 0, sizeof value);
  std::memcpy(value.entry.IDentification, entryId, strnlen(entryId, sizeof value.entry.IDentification - 1));
  value.entry.Contact_Number = contact;
  value.fieldNumber = field;
  value.subNumber = sub;
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &value, offsetof(FieldValueRecord, valueFlags));
  uint32_t length = kFieldValueRecordSize;
  // Only the existence matters, so just the key is read. Any status other than 0, not only a
  // missing key, counts as no value.
  return GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, 0, kKeyOnly, Main()) == 0;
}

// The rows come from whatever the listing had collected, even when it stopped early, so the status
// has to be tested as well.
int FieldsToAddToEntry(char kind, const char* entryId, uint16_t contact, std::vector<UserFieldRow>* rows) {
  std::vector<UserFieldRow> all;
  const int status = ListUserFieldDefinitions(&all);
  rows->clear();
  const unsigned usage = EntryKindUsage(kind);
  for (const UserFieldRow& row : all) {
    // One common bit is enough: for an individual (2), a field of usage 3 stays and one of usage 5
    // is left out.
    if (!(row.usage & usage)) continue;
    if (row.type != kTableField && EntryHoldsFieldValue(entryId, contact, row.number, 0)) continue;
    rows->push_back(row);
  }
  return status;
}

int SetFieldNoTransfer(uint16_t field, bool noTransfer) {
  // What transfers carry is the administrator's to decide, however it is asked.
  if (!IsMaster()) return -1;
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  char key[kKeyBufferSize];
  MakeKey0(key, kFieldDefinition, field, 0);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kLockWait, Main());
  // The rights are checked on the locked record itself, so the owner and private flag tested are
  // those of the record about to be written. A refusal skips the update but still passes the
  // unlock below.
  if (status == 0 && !(MaySeeFieldNumber(field) && MayAccess(record))) status = -1;
  if (status == 0) {
    record.word14 = noTransfer ? 1 : 0;
    length = kDefinitionRecordSize;
    status = UpdateRecord(kDefinitionFile, &record, &length, key, 0, Main());
  }
  UnlockAllRecords(kDefinitionFile, Main());
  return status;
}

// In these rows `number` is the sub-number, not the field, and `noTransfer` stays false because
// that mark belongs to the field.
int ListTableFieldValues(uint16_t field, std::vector<UserFieldRow>* rows) {
  rows->clear();
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  return WalkDefinitions(kTableValueDefinition, field, 0, [&](const DefinitionRecord& record) {
    if (record.kind != kTableValueDefinition || record.fieldNumber != field) return false;
    if (MayAccess(record)) rows->push_back({record.subNumber, NameOf(record), kTableField, record.appliesTo});
    return true;
  });
}

// The whole record stays in DefinitionBuffer for the caller. With `lock` it also stays locked
// after the return, until the caller releases the locks of the definition file.
uint8_t ReadFieldType(uint16_t field, bool lock) {
  char key[kKeyBufferSize];
  MakeKey0(key, kFieldDefinition, field, 0);
  uint32_t length = kDefinitionRecordSize;
  if (GetRecord(rm::kGetEqual, kDefinitionFile, &DefinitionBuffer, &length, key, 0, lock ? kLockWait : kNoLock,
                Main()))
    return kUnreadableFieldType;
  return FieldTypeOf(DefinitionBuffer);
}

// The order is stored values, then table values, then the definition. The definition names the
// type, and with it the key that finds the stored values, so it has to outlast them; as long as it
// exists the deletion can be started again.
int DeleteUserFieldWithValues(uint16_t field, const std::function<bool(long)>& keepGoing, long* deleted) {
  *deleted = 0;
  FileOpen definitions(kDefinitionFile);
  if (definitions.status) return definitions.status;
  FileOpen values(kFieldValueFile);
  if (values.status) return values.status;
  // Called on each way out once both files are open, before the FileOpen destructors close them.
  auto unlockAll = [] {
    UnlockAllRecords(kFieldValueFile, Main());
    UnlockAllRecords(kDefinitionFile, Main());
  };

  char key[kKeyBufferSize];
  MakeKey0(key, kFieldDefinition, field, 0);
  DefinitionRecord definition;
  uint32_t length = kDefinitionRecordSize;
  // Taken without waiting: if another user holds the definition, the call ends here with nothing
  // deleted.
  int status = GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kLockNoWait, Main());
  if (status) {
    unlockAll();
    return status;
  }
  const uint8_t type = FieldTypeOf(definition);

  char valueKey[kKeyBufferSize];
  const int keyNumber = ValueKeyOf(type, field, valueKey);
  status = DeleteStoredValues(keyNumber, valueKey, [field](const FieldValueRecord& v) { return v.fieldNumber == field; },
                              keepGoing, deleted);
  if (status) {
    unlockAll();
    return status;
  }

  if (type == kTableField) {
    for (;;) {
      // Each round looks for the field's first table value again, since the one before has just
      // been deleted. The loop ends at the end of the file or at the first record of another kind
      // or field.
      MakeKey0(key, kTableValueDefinition, field, 0);
      DefinitionRecord tableValue;
      length = kDefinitionRecordSize;
      status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &tableValue, &length, key, 0, kLockNoWait, Main());
      if (status == rm::kStatusEndOfFile ||
          (status == 0 && (tableValue.kind != kTableValueDefinition || tableValue.fieldNumber != field)))
        break;
      if (status == 0) {
        length = kDefinitionRecordSize;
        status = DeleteRecord(kDefinitionFile, &tableValue, &length, key, 0, Main());
      }
      if (status) {
        unlockAll();
        return status;
      }
    }
  }

  // The loop above has read other records of this file since the definition was locked, so it is
  // read once more to be the record that DeleteRecord follows on.
  MakeKey0(key, kFieldDefinition, field, 0);
  length = kDefinitionRecordSize;
  status = GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kLockNoWait, Main());
  if (status == 0) {
    length = kDefinitionRecordSize;
    status = DeleteRecord(kDefinitionFile, &definition, &length, key, 0, Main());
  }
  unlockAll();
  return status;
}

// Without `withStoredValues`, entries keep the sub-number they chose although the table no longer
// lists it. AddTableValueFromCommand therefore asks whether a number is in use before giving it
// out again.
int DeleteTableValue(uint16_t field, uint16_t sub, bool withStoredValues, long* deleted) {
  *deleted = 0;
  FileOpen definitions(kDefinitionFile);
  if (definitions.status) return definitions.status;
  FileOpen values(kFieldValueFile);
  if (values.status) return values.status;
  char key[kKeyBufferSize];
  MakeKey0(key, kTableValueDefinition, field, sub);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kLockNoWait, Main());
  if (status == 0 && withStoredValues) {
    // Start of the walk in the table value key: field, then sub-number. For field 7 and value 3 it
    // begins at (7, 3) and ends at the first record with another pair, such as (7, 4).
    char valueKey[kKeyBufferSize] = {};
    std::memcpy(valueKey, &field, 2);
    std::memcpy(valueKey + 2, &sub, 2);
    status = DeleteStoredValues(
        kTableValueKey, valueKey,
        [field, sub](const FieldValueRecord& v) { return v.fieldNumber == field && v.subNumber == sub; }, nullptr,
        deleted);
    if (status == 0) {
      MakeKey0(key, kTableValueDefinition, field, sub);
      length = kDefinitionRecordSize;
      status = GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kLockNoWait, Main());
    }
  }
  if (status == 0) {
    length = kDefinitionRecordSize;
    status = DeleteRecord(kDefinitionFile, &record, &length, key, 0, Main());
  }
  UnlockAllRecords(kFieldValueFile, Main());
  UnlockAllRecords(kDefinitionFile, Main());
  return status;
}

int RenameTableValue(uint16_t field, uint16_t sub, const std::string& text) {
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  char key[kKeyBufferSize];
  MakeKey0(key, kTableValueDefinition, field, sub);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kLockNoWait, Main());
  if (status == 0) {
    // Cleared in full first, so that no end of a longer old text remains in the record behind a
    // shorter new one.
    std::memset(record.name, 0, sizeof record.name);
    CopyTextField(record.name, kDefinitionNameLength + 1, Cut(text, kDefinitionNameLength).c_str());
    length = kDefinitionRecordSize;
    status = UpdateRecord(kDefinitionFile, &record, &length, key, 0, Main());
  }
  UnlockAllRecords(kDefinitionFile, Main());
  return status;
}

// The copies differ from their originals in the field number alone; owner, private flag and
// sub-number go along. Values the current user may not see are copied too.
int CopyTableFieldValues(uint16_t from, uint16_t to) {
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  std::vector<DefinitionRecord> copies;
  // All records are collected before the first insert, because inserting into the file during the
  // walk would change the key order being followed and could bring new records into it.
  int status = WalkDefinitions(kTableValueDefinition, from, 0, [&](const DefinitionRecord& record) {
    if (record.kind != kTableValueDefinition || record.fieldNumber != from) return false;
    copies.push_back(record);
    return true;
  });
  if (status) return status;
  for (DefinitionRecord& copy : copies) {
    copy.fieldNumber = to;
    char key[kKeyBufferSize] = {};
    uint32_t length = kDefinitionRecordSize;
    // The first insert that fails ends the copying with its status, for example when field `to`
    // already has that sub-number.
    status = InsertRecord(kDefinitionFile, &copy, &length, key, 0, Main());
    if (status) return status;
  }
  return 0;
}

// The text number is the base plus the type: type 2 gives 1911 + 2 = 1913. Anything outside 0 to
// 3, such as kUnreadableFieldType, gets the word for other types.
std::string FieldTypeWord(int type) {
  if (type < kTableField || type > kTextField) return GetText(kOtherTypeWordText);
  return GetText(kTypeWordTexts + type);
}

// A name without comma or quote is returned unchanged. Otherwise A "B", C becomes "A ""B"", C"
// with the outer quotes included.
std::string QuoteExportName(std::string_view name) {
  if (name.find_first_of(",\"") == std::string_view::npos) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

int CreateUserFieldFromCommand(const FieldCommandArguments& arguments) {
  if (!(FieldDefinitionRights() & kFieldInsertRight)) return kCommandNotAllowed;
  uint16_t usage = 0;
  // Arguments 6, 7 and 8 set bits 1, 2 and 4, and a missing one counts as yes. With 6 given as 1,
  // 7 as 0 and 8 missing, the usage is 1 + 4 = 5. Text that is no number reads as 0 and so
  // excludes its kind.
  for (int n = 6; n <= 8; ++n) {
    const std::string* given = Argument(arguments, n);
    if (!given || std::atol(given->c_str()) != 0) usage |= static_cast<uint16_t>(1u << (n - 6));
  }
  // The shared buffer is cleared before type and name are checked, so a command refused below has
  // already replaced its contents.
  std::memset(&DefinitionBuffer, 0, sizeof DefinitionBuffer);
  DefinitionBuffer.word20 = 1;
  DefinitionBuffer.appliesTo = usage;

  const std::string* typeWord = Argument(arguments, 2);
  int type = -1;
  if (typeWord) {
    const std::string word = Cut(*typeWord, kLongestTypeWord);
    // The word must match the type text that FieldTypeWord yields in this program, compared
    // through the collation. The first match ends the search.
    for (int t = kTableField; t <= kTextField && type < 0; ++t)
      if (CollateCompare(word.c_str(), FieldTypeWord(t).c_str()) == 0) type = t;
  }
  // The codes do not count the command word: the "first" bad argument is argument 2, the "second"
  // is argument 3.
  if (type < 0) return kCommandBadFirstArgument;
  const std::string* name = Argument(arguments, 3);
  if (!name) return kCommandBadSecondArgument;
  CopyTextField(DefinitionBuffer.name, kDefinitionNameLength + 1, Cut(*name, kDefinitionNameLength).c_str());

  const std::string* detail = Argument(arguments, 4);
  long attribute = 0;
  // Argument 4 depends on the type: the role of a date, the decimals of a number, the length of a
  // text. A Table field uses neither 4 nor 5 and keeps attribute 0.
  switch (type) {
  case kDateField: {
    DefinitionBuffer.role = static_cast<uint16_t>(detail ? std::atol(detail->c_str()) : 0);
    const std::string* annual = Argument(arguments, 5);
    // A date's attribute is the annual mark alone: 1 or 0.
    attribute = annual && std::atol(annual->c_str()) != 0 ? 1 : 0;
    break;
  }
  case kNumericField:
    attribute = detail ? std::atol(detail->c_str()) : 0;
    // Out-of-range decimals are brought to the nearest limit: 12 becomes 10, -3 becomes 0.
    if (attribute > kMostFieldDecimals) attribute = kMostFieldDecimals;
    if (attribute < 0) attribute = 0;
    break;
  case kTextField:
    attribute = detail ? std::atol(detail->c_str()) : kDefaultTextFieldLength;
    // A text longer than the limit is shortened to it, so 500 becomes 119, but 0 or less means the
    // default: 0 becomes 29, not 1.
    if (attribute > kLongestTextField) attribute = kLongestTextField;
    if (attribute <= 0) attribute = kDefaultTextFieldLength;
    break;
  default: break;
  }
  // Type in the high byte, attribute in the low one: a text of length 29 gives 0x031D, a number
  // with 2 decimals 0x0202.
  DefinitionBuffer.valueFormat = static_cast<uint16_t>((type << 8) | (attribute & 0xFF));
  return InsertNewFieldDefinition(&DefinitionBuffer);
}

int AddTableValueFromCommand(const FieldCommandArguments& arguments) {
  if (!(FieldDefinitionRights() & kFieldInsertRight)) return kCommandNotAllowed;
  const std::string* fieldName = Argument(arguments, 2);
  if (!fieldName) return kCommandBadFirstArgument;
  const std::string* text = Argument(arguments, 3);
  if (!text) return kCommandBadSecondArgument;
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  int status = FindTableFieldByName(Cut(*fieldName, kDefinitionNameLength));
  if (status == rm::kStatusKeyNotFound) return kCommandBadFirstArgument;
  if (status) return status;
  const uint16_t field = DefinitionBuffer.fieldNumber;
  // A reserved field gets the same answer as a name that does not exist, unless the master user
  // asks.
  if (!MaySeeFieldNumber(field)) return kCommandBadFirstArgument;
  // The value starts as a copy of its field (usage, owner and role words).
  DefinitionRecord record = DefinitionBuffer;
  // Looks for the lowest free sub-number from 1 to 65534. Number 0 is left out: walks over a table
  // start from it, and values of the other field types are looked up with it.
  for (uint32_t sub = 1; sub < 0xFFFF; ++sub) {
    char key[kKeyBufferSize];
    MakeKey0(key, kTableValueDefinition, field, static_cast<uint16_t>(sub));
    DefinitionRecord scratch;
    uint32_t length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetEqual, kDefinitionFile, &scratch, &length, key, 0, kKeyOnly, Main());
    if (status == 0) continue;
    if (status != rm::kStatusKeyNotFound) return status;
    // A value deleted from the table may still be chosen in entries: its number
    // is not handed to a new value while any of them carries it.
    const int inUse = SubNumberInUse(field, static_cast<uint16_t>(sub));
    // A negative answer means the use could not be determined, so the command stops rather than
    // hand out a number that entries may still carry.
    if (inUse < 0) return rm::kStatusIoError;
    if (inUse) continue;
    record.kind = kTableValueDefinition;
    record.subNumber = static_cast<uint16_t>(sub);
    std::memset(record.name, 0, sizeof record.name);
    CopyTextField(record.name, kDefinitionNameLength + 1, Cut(*text, kDefinitionNameLength).c_str());
    std::memset(key, 0, kKeyBufferSize);
    length = kDefinitionRecordSize;
    status = InsertRecord(kDefinitionFile, &record, &length, key, 0, Main());
    // On success the shared buffer holds the new value, from which a caller can read the
    // sub-number it was given.
    if (status == 0) DefinitionBuffer = record;
    // Another user took this sub-number meanwhile: the next free one serves.
    if (status != rm::kStatusDuplicateKey) return status;
  }
  // Reached only when every number was taken by a record, still in use by an entry, or lost to
  // another user at the insert.
  return rm::kStatusDuplicateKey;
}

int ExportUserFieldDefinitions(const FieldCommandArguments& arguments) {
  if (!(FieldDefinitionRights() & kFieldViewRight)) return kCommandNotAllowed;
  const std::string* path = Argument(arguments, 2);
  if (!path || path->empty()) return kCommandBadFirstArgument;
  // An export replaces a file of its name only when it is whole.
  FileReplacement file(Cut(*path, kLongestCommandPath), FileLinks::kFollow);
  if (!file.Open()) return kCommandBadFirstArgument;
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  bool whole = true;
  const int status = WalkDefinitions(kFieldDefinition, 0, 0, [&](const DefinitionRecord& record) {
    if (record.kind != kFieldDefinition || record.fieldNumber > kLastReservedFieldNumber) return false;
    // Only a usage of exactly 0x8000 is left out; a field that also applies to an entry kind is
    // exported.
    if (!MaySeeFieldNumber(record.fieldNumber) || !MayAccess(record) || record.appliesTo == kOpportunityFieldUsage)
      return true;
    // A failed write ends the walk, which then reports 0, so `whole` carries the failure to the
    // end.
    whole = file.Write(QuoteExportName(NameOf(record)) + "," + FieldTypeWord(FieldTypeOf(record)) + "\r\n");
    return whole;
  });
  if (status) return status;
  // Commit is not reached after a failed write, so the incomplete text does not take the place of
  // an existing file.
  return whole && file.Commit() ? 0 : kCommandWriteFailed;
}

int ExportTableFieldValues(const FieldCommandArguments& arguments) {
  if (!(FieldDefinitionRights() & kFieldViewRight)) return kCommandNotAllowed;
  const std::string* fieldName = Argument(arguments, 2);
  if (!fieldName) return kCommandBadFirstArgument;
  const std::string* path = Argument(arguments, 3);
  if (!path || path->empty()) return kCommandBadSecondArgument;
  FileReplacement file(Cut(*path, kLongestCommandPath), FileLinks::kFollow);
  // The path is tried before the field is looked up, so when both are wrong the caller hears of
  // the path.
  if (!file.Open()) return kCommandBadSecondArgument;
  FileOpen open(kDefinitionFile);
  if (open.status) return open.status;
  const std::string name = Cut(*fieldName, kDefinitionNameLength);
  int status = FindTableFieldByName(name);
  // A reserved field the user may not see is treated as not found and still goes through the
  // comparison with the built-in names below.
  if (status == 0 && !MaySeeFieldNumber(DefinitionBuffer.fieldNumber)) status = rm::kStatusKeyNotFound;
  if (status) {
    if (status != rm::kStatusKeyNotFound) return status;
    // The built-in tables have names but no records here: their file is empty.
    for (int text = kFirstBuiltInTableName; text <= kLastBuiltInTableName; ++text)
      if (CollateCompare(name.c_str(), GetText(text)) == 0) return file.Commit() ? 0 : kCommandWriteFailed;
    return kCommandBadFirstArgument;
  }
  const uint16_t field = DefinitionBuffer.fieldNumber;
  bool whole = true;
  status = WalkDefinitions(kTableValueDefinition, field, 0, [&](const DefinitionRecord& record) {
    if (record.kind != kTableValueDefinition || record.fieldNumber != field) return false;
    // Each line holds one value and nothing else, so a comma in it splits nothing and the text is
    // written unquoted.
    whole = file.Write(NameOf(record) + "\r\n");
    return whole;
  });
  if (status) return status;
  return whole && file.Commit() ? 0 : kCommandWriteFailed;
}
