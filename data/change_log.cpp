/*
 * Records changes to data files in a change log. An insert or delete gives one record that
 * identifies what changed; an update compares the file's before image with the new record, field
 * by field, and gives one record for each difference. All of them are built in the log file's
 * single record buffer, so lookups in other files have to come first and the buffer is filled anew
 * for each record. The hooks at the end allocate and free that buffer, create the log file and
 * renew its first key when the layout is an earlier one.
 */
#include "data/change_log.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/creation_parameters.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

constexpr uint32_t kDefinitionRecordSize = 182;
constexpr uint16_t kDefinitionFieldCode = 59900;
// Field numbers above this, 65534 and 65535, belong to lock records, which stay out of the log.
constexpr uint16_t kLockRecordFieldFloor = 65533;

uint16_t Word(const uint8_t* record, size_t offset) {
  uint16_t value;
  // Copied bytewise because a word may lie at an odd or otherwise unaligned offset of the packed
  // record.
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// ---- Identification of a record -----------------------------------------------

// The fields of the changed record that identify it in an insert or delete record.
// entryText/entryContact: where the EntryKey lies (-1: none; a contact of -2 means
// the entry's contact number is written as 0); ownerText and ownerFlag: the owner
// text, written when the word at ownerFlag is non-zero (-1: always).
struct Identification {
  int kind;
  bool hasId;
  int entryText;
  int entryContact;
  int ownerText;
  int ownerFlag;
};

// The numbers are byte offsets into the changed record. For kind 1 the entry text is at 24, its
// contact number is written as 0, and the owner text at 10 is taken when the word at 22 is not 0.
// Kind 4 has no such word and its owner is written regardless. An offset must follow any change in
// the record's layout.
constexpr Identification kIdentifications[] = {
    {1, true, 24, -2, 10, 22},
    {4, true, 28, 52, 8, -1},
    {5, true, 20, 44, 8, 46},
    {6, true, 20, 44, 60, 48},
    {7, true, 44, 68, 8, 70},
    {10, true, -1, -1, 26, 24},
    {16, true, 8, 32, -1, -1},
    {26, true, 44, 68, -1, -1},
};

const Identification* FindIdentification(int kind) {
  for (const auto& rule : kIdentifications)
    if (rule.kind == kind) return &rule;
  return nullptr;
}

// These kinds are identified by the record id in their first bytes alone, without entry or owner.
bool IsIdOnlyKind(int kind) { return (kind >= 17 && kind <= 25) || kind == 27; }

ChangeLogRecord* LogBuffer(DataFileNumber file, FileTable& table) {
  DataFileNumber log = table[file].changeLogFile;
  // Null means there is nowhere to log to: no log file is assigned, its number is not valid, or it
  // is not open. Callers treat that as logging switched off, not as an error.
  if (log < 0 || !IsValidFileNumber(log) || table[log].openCount <= 0) return nullptr;
  return static_cast<ChangeLogRecord*>(table[log].recordBuffer);
}

bool ShouldLog(DataFileNumber file, FileTable& table) {
  // The number is checked before it is used as an index into the table, so the order of these
  // tests matters.
  return IsValidFileNumber(file) && table[file].changeLogFile >= 0 && IsChangeLogging(file) &&
         LogBuffer(file, table) != nullptr;
}

// What an insert or delete record of kinds 2, 10 and 26 needs from other files,
// looked up before the shared log buffer is filled (a lookup may open a file
// whose hooks write log records of their own).
struct Lookups {
  RecordId definitionId{};
  // Stays -1 when the definition was not found; the field value is then left out of the log
  // record.
  int definitionType = -1;
  RecordId entryId{};
  RecordId opportunityId{};
  bool opportunityFound = false;
};

int LookUpOpportunity(const uint8_t* record, RecordId* id, FileTable& table);

Lookups GatherLookups(int kind, bool isDelete, const uint8_t* record, DataFileNumber file,
                      FileTable& table) {
  Lookups found;
  if (kind == 2) {
    // Words 26 and 28 of a kind 2 record are its field number and sequence, which together name
    // the definition.
    found.definitionType =
        LookUpFieldDefinition(file, Word(record, 26), Word(record, 28), &found.definitionId, table);
    EntryKey key;
    // A kind 2 record begins with the EntryKey of the entry it belongs to, not with an id of its
    // own.
    std::memcpy(&key, record, sizeof key);
    LookUpEntryId(key, &found.entryId);
  } else if (kind == 10) {
    LookUpFieldDefinition(file, Word(record, 10), 0, &found.definitionId, table);
  } else if (kind == 26 && isDelete) {
    found.opportunityFound = LookUpOpportunity(record, &found.opportunityId, table) == 0;
  }
  return found;
}

void StampLog(ChangeLogRecord* log, DataFileNumber file, int kind, int16_t changeType) {
  log->kind = static_cast<int16_t>(kind);
  log->changeType = changeType;
  log->databaseNumber = GetDatabaseNumber(file);
  log->date = PackStoredDate(GetTodayDate());
  int hour, minute, second, hundredths;
  GetTimeOfDay(&hour, &minute, &second, &hundredths);
  // The parts are stored smallest first: 14:05:30.25 becomes the bytes 25, 30, 5, 14.
  log->time = StoredTime{static_cast<uint8_t>(hundredths), static_cast<uint8_t>(second),
                         static_cast<uint8_t>(minute), static_cast<uint8_t>(hour)};
}

void PutEntry(ChangeLogRecord* log, const uint8_t* record, int textOffset, int contactOffset) {
  CopyTextField(log->entry.IDentification, sizeof log->entry.IDentification,
                reinterpret_cast<const char*>(record + textOffset));
  // A negative offset, be it -1 or -2, gives contact number 0.
  log->entry.Contact_Number = contactOffset >= 0 ? Word(record, contactOffset) : 0;
}

void PutOwner(ChangeLogRecord* log, const uint8_t* record, int textOffset) {
  CopyTextField(log->owner, sizeof log->owner, reinterpret_cast<const char*>(record + textOffset));
}

// A deleted record's second EntryKey (text at textOffset, contact number at
// contactOffset) as the data of its log record; returns the data's length.
int PutEntryKeyData(ChangeLogRecord* log, const uint8_t* record, int textOffset,
                    int contactOffset) {
  const EntryKey key =
      MakeEntryKey(reinterpret_cast<const char*>(record + textOffset), Word(record, contactOffset));
  std::memcpy(log->data, &key, sizeof key);
  return sizeof key;
}

// Fills the identification of an insert (or, with isDelete, delete) record into
// the log buffer and returns the length of its data part; -1 when the record is
// not logged at all.
int FillIdentification(ChangeLogRecord* log, int kind, bool isDelete, bool withData,
                       const uint8_t* record, const Lookups& found) {
  // The tables supply what most kinds share; the switch below then adds what is special to a kind.
  // Apart from a length, the result can be -2, which means that the record is to be written
  // without data but dataLength has already been set and must be kept.
  if (const Identification* rule = FindIdentification(kind)) {
    if (rule->hasId) std::memcpy(&log->changedId, record, sizeof log->changedId);
    // A deleted kind 7 record leaves the entry fields empty and is identified by its id and, if
    // flagged, its owner.
    bool entry = rule->entryText >= 0 && !(kind == 7 && isDelete);
    if (entry) PutEntry(log, record, rule->entryText, rule->entryContact);
    if (rule->ownerText >= 0 && (rule->ownerFlag < 0 || Word(record, rule->ownerFlag) != 0))
      PutOwner(log, record, rule->ownerText);
  } else if (IsIdOnlyKind(kind)) {
    std::memcpy(&log->changedId, record, sizeof log->changedId);
  }
  int dataLength = 0;
  switch (kind) {
    case 2: {
      if (Word(record, 26) > kLockRecordFieldFloor) return -1;  // entry lock records
      PutEntry(log, record, 0, 24);
      // For this kind the changed id is that of the field definition and the related id that of
      // the entry. An id that was not found is written as zeros, unlike the -1 pair that
      // InitChangeLogRecord puts there.
      log->changedId = found.definitionId;
      log->relatedId = found.entryId;
      // Field-change records take this way out, as their data part is reserved for the changed
      // field's value.
      if (!withData) break;
      // The definition's type decides where the value lies: type 1 is the 4 bytes at 32, type 2
      // the 8 bytes at 36 and type 3 the text at 44.
      switch (found.definitionType) {
        case 1: std::memcpy(log->data, record + 32, 4); dataLength = 4; break;
        case 2: std::memcpy(log->data, record + 36, 8); dataLength = 8; break;
        case 3: {
          // The length is bounded, as the text may lack a NUL within its 200 bytes. "Blue" gives 5
          // data bytes with its NUL, a full text 201.
          size_t n = strnlen(reinterpret_cast<const char*>(record + 44), 200);
          std::memcpy(log->data, record + 44, n);
          log->data[n] = 0;
          dataLength = static_cast<int>(n + 1);
          break;
        }
        default: break;
      }
      break;
    }
    case 4:
      if (isDelete) dataLength = PutEntryKeyData(log, record, 74, 98);
      break;
    case 9: {
      // The leading word is widened with its sign, so 0xFFFF is written as -1 in 32 bits.
      int32_t recordKind = static_cast<int16_t>(Word(record, 0));
      std::memcpy(reinterpret_cast<uint8_t*>(log) + 48, &recordKind, 4);
      PutOwner(log, record, 2);
      break;
    }
    case 10:
      log->relatedId = found.definitionId;
      if (isDelete && Word(record, 10) == kDefinitionFieldCode) {
        log->fieldCode = kDefinitionFieldCode;
        // The word at 12 travels in the length field although no data bytes follow; -2 keeps the
        // caller from overwriting it.
        log->dataLength = Word(record, 12);
        return -2;
      }
      break;
    case 16:
      if (isDelete) dataLength = PutEntryKeyData(log, record, 60, 84);
      break;
    case 26:
      // When the opportunity cannot be found, the deletion is still logged, just without this
      // data.
      if (isDelete && found.opportunityFound) {
        std::memcpy(log->data, &found.opportunityId, sizeof found.opportunityId);
        dataLength = sizeof found.opportunityId;
      }
      break;
    default:
      // Kinds such as 1, 5 or 17 arrive here already identified and pass; a kind that neither
      // table knows is not logged.
      if (!FindIdentification(kind) && !IsIdOnlyKind(kind)) return -1;
      break;
  }
  return dataLength;
}

int InsertLogRecord(DataFileNumber file, ChangeLogRecord* log, uint32_t dataLength,
                    FileTable& table) {
  DataFileNumber logFile = table[file].changeLogFile;
  char key[kKeyBufferSize] = {};
  // Log records vary in length: the unused rest of the data area is not stored, so a 5-byte value
  // adds 5 bytes to the fixed part.
  uint32_t length = kChangeLogFixedPart + dataLength;
  return InsertRecord(logFile, log, &length, key, 0, table);
}

// Shared path of inserts and deletes. Its order is fixed: lookups, then the buffer, then clearing,
// stamping and identifying, and last the length and the write. The answer is 0 when nothing has to
// be logged, otherwise the status of the write.
int WriteIdentifiedRecord(DataFileNumber file, const void* record, bool isDelete,
                          FileTable& table) {
  if (!ShouldLog(file, table)) return 0;
  const int kind = GetFileKind(file, table);
  const auto* bytes = static_cast<const uint8_t*>(record);
  Lookups found = GatherLookups(kind, isDelete, bytes, file, table);
  // Asked for again after the lookups, since these open and close files.
  ChangeLogRecord* log = LogBuffer(file, table);
  if (!log) return 0;
  // Clears the whole buffer, so it has to come before the stamp and the identification.
  InitChangeLogRecord(log);
  StampLog(log, file, kind, isDelete ? kChangeDelete : kChangeInsert);
  log->fieldCode = kNoFieldCode;
  int dataLength = FillIdentification(log, kind, isDelete, !isDelete, bytes, found);
  if (dataLength == -1) return 0;
  if (dataLength == -2) dataLength = 0;  // the length field carries a value of its own
  else log->dataLength = dataLength;
  return InsertLogRecord(file, log, static_cast<uint32_t>(dataLength), table);
}

// ---- Field comparison of updates --------------------------------------------

enum class Compare : uint8_t {
  Bytes,      // byte for byte
  Text,       // zero-terminated text; width 0: up to the next field of the table
  Real,       // 8-byte real, compared as a number
  KeyText,    // the text of an EntryKey at keyOffset; value: that whole EntryKey
  KeyContact, // the contact number of an EntryKey at keyOffset; value: the EntryKey
  KeyEither,  // text or contact of the EntryKey at offset; value: the EntryKey
  Secret,     // the password and its hash: only the fact of a change is written
};

// One comparable field of a record kind. For example {61, 1072, 6, Text, 0, 6} compares the text
// in the 6 bytes at 1072 and, when it differs, writes all 6 bytes under code 61.
struct LogField {
  uint16_t code;
  uint16_t offset;
  uint16_t width;
  Compare compare;
  uint16_t alsoCode = 0;    // written after this one whenever this one is
  uint16_t writeWidth = 0;  // a fixed width to write instead of the text's length
  // For a contact number, offset points at the number itself and keyOffset at the start of the
  // EntryKey that is written.
  uint16_t keyOffset = 0;
};

using C = Compare;

// Describes equally spaced fields with rising codes: Range(16, 152, 22, 12, ...) gives codes 16 to
// 27 at offsets 152, 174 and so on up to 394.
std::vector<LogField> Range(uint16_t firstCode, uint16_t firstOffset, uint16_t step, int count,
                            uint16_t width, Compare compare) {
  std::vector<LogField> fields;
  for (int i = 0; i < count; ++i)
    fields.push_back({static_cast<uint16_t>(firstCode + i),
                      static_cast<uint16_t>(firstOffset + step * i), width, compare});
  return fields;
}

std::vector<LogField> Join(std::initializer_list<std::vector<LogField>> parts) {
  std::vector<LogField> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The tables are built once, on the first call, and the references stay valid while the program
// runs. The order within a table is the order in which an update writes its records. It also
// matters that every text's neighbour is listed, because a width of 0 is worked out from the
// offsets of the other fields.
const std::vector<LogField>& FieldsOfKind(int kind) {
  static const std::vector<LogField> none;
  static const std::vector<LogField> kind1 = Join({
      {{1, 0, 4, C::Bytes}, {2, 4, 4, C::Bytes}, {3, 8, 2, C::Bytes},
       {4, 10, 0, C::Text, 5}, {5, 22, 2, C::Bytes}, {6, 24, 0, C::Text},
       {7, 48, 2, C::Bytes}, {8, 50, 2, C::Bytes}, {9, 52, 0, C::Text},
       {10, 132, 2, C::Bytes}, {13, 142, 4, C::Bytes}, {14, 146, 4, C::Bytes},
       {15, 150, 2, C::Bytes}},
      Range(16, 152, 22, 12, 0, C::Text),
      {{28, 416, 2, C::Bytes}, {29, 418, 2, C::Bytes}, {30, 420, 2, C::Bytes}},
      Range(31, 422, 80, 14, 0, C::Text),
      {{46, 1550, 0, C::Text}},
  });
  // Code 2, the field definition, is missing here because it is no plain copy of bytes: LogUpdate
  // looks up the new definition's id and writes it itself.
  static const std::vector<LogField> kind2 = {
      {1, 0, 26, C::KeyEither, 0, 0, 0}, {3, 30, 2, C::Bytes}, {4, 32, 4, C::Bytes},
      {5, 36, 8, C::Bytes}, {6, 44, 0, C::Text}};
  static const std::vector<LogField> kind4 = {
      {1, 0, 4, C::Bytes},   {2, 4, 4, C::Bytes},     {3, 8, 0, C::Text},
      {4, 20, 4, C::Bytes},  {5, 24, 4, C::Bytes},    {6, 28, 0, C::Text},
      {7, 52, 2, C::Bytes},  {8, 54, 2, C::Bytes},    {9, 56, 4, C::Bytes},
      {10, 60, 4, C::Bytes}, {11, 64, 2, C::Bytes},   {12, 66, 2, C::Bytes},
      {13, 68, 0, C::Text},  {14, 72, 2, C::Bytes},   {15, 74, 0, C::Text},
      {16, 98, 2, C::Bytes}, {17, 100, 4, C::Bytes},  {18, 104, 4, C::Bytes},
      {19, 108, 2, C::Bytes}, {20, 110, 2, C::Bytes}, {21, 112, 4, C::Bytes},
      {22, 116, 4, C::Bytes}, {23, 120, 4, C::Bytes}, {24, 124, 4, C::Bytes},
      {25, 268, 0, C::Text}};
  // Listed out of code order on purpose of the output: code 4 is compared first, and a change of
  // the owner text in code 5 is followed by code 4 again as its companion.
  static const std::vector<LogField> kind5 = {
      {4, 46, 2, C::Bytes}, {5, 8, 0, C::Text, 4}, {1, 90, 4, C::Bytes},
      {2, 94, 4, C::Bytes}, {3, 54, 0, C::Text}};
  static const std::vector<LogField> kind6 = {
      {1, 0, 4, C::Bytes},  {2, 4, 4, C::Bytes},  {11, 60, 0, C::Text, 7},
      {3, 8, 0, C::Text},   {4, 20, 0, C::Text},  {5, 44, 2, C::Bytes},
      {6, 46, 2, C::Bytes}, {7, 48, 2, C::Bytes}, {8, 50, 4, C::Bytes},
      {9, 54, 4, C::Bytes}, {10, 122, 0, C::Text}};
  static const std::vector<LogField> kind7 = Join({
      {{1, 0, 4, C::Bytes}, {2, 4, 4, C::Bytes}, {3, 8, 0, C::Text}},
      Range(4, 20, 4, 6, 4, C::Bytes),
      {{10, 44, 0, C::Text}},
      Range(11, 68, 2, 4, 2, C::Bytes),
      {{15, 76, 0, C::Text}, {16, 80, 2, C::Bytes}, {17, 82, 2, C::Bytes},
       {18, 162, 0, C::Text}},
      Range(19, 84, 2, 7, 2, C::Bytes),
      {{26, 98, 4, C::Bytes}, {27, 102, 4, C::Bytes}},
  });
  static const std::vector<LogField> kind9 = Join({
      {{3, kUserPasswordOffset, 0, C::Secret}, {4, 46, 2, C::Bytes}, {5, 48, 2, C::Bytes},
       {6, 54, 2, C::Bytes}, {73, 64, 2, C::Bytes}, {74, 66, 2, C::Bytes}},
      Range(7, 26, 2, 6, 2, C::Bytes),
      Range(13, 38, 40, 4, 0, C::Text),
      {{17, 198, 2, C::Bytes}, {18, 200, 2, C::Bytes}},
      Range(19, 202, 40, 3, 0, C::Text),
      Range(22, 982, 2, 15, 2, C::Bytes),
      Range(37, 1012, 4, 4, 4, C::Bytes),
      Range(41, 1028, 2, 12, 2, C::Bytes),
      {{83, 1092, 2, C::Bytes}, {53, 1054, 2, C::Bytes}},
      Range(54, 1056, 2, 3, 2, C::Bytes),
      {{70, 1062, 2, C::Bytes}, {71, 1064, 2, C::Bytes}, {57, 1066, 2, C::Bytes},
       {58, 1068, 2, C::Bytes}, {60, 1070, 2, C::Bytes},
       {61, 1072, 6, C::Text, 0, 6}, {62, 1078, 6, C::Text, 0, 6},
       {63, 1084, 6, C::Text, 0, 6}, {64, 1090, 2, C::Bytes}},
      Range(65, 1094, 2, 4, 2, C::Bytes),
      {{72, 1102, 50, C::Bytes}},
      Range(75, 1548, 2, 3, 2, C::Bytes),
      {{78, 1560, 2, C::Bytes}, {80, 1564, 2, C::Bytes}, {84, 1566, 2, C::Bytes}},
  });
  static const std::vector<LogField> kind10 = Join({
      {{1, 0, 4, C::Bytes}, {2, 4, 4, C::Bytes}},
      Range(3, 8, 2, 8, 2, C::Bytes),
      {{11, 102, 0, C::Text}, {12, 24, 2, C::Bytes}, {13, 26, 0, C::Text, 12}},
  });
  // Codes 3 and 4 both write the whole EntryKey at 8. If its text and its contact number change
  // together, two records with the same value result; codes 7 and 8 do the same for the key at 60.
  static const std::vector<LogField> kind16 = Join({
      {{1, 0, 4, C::Bytes}, {2, 4, 4, C::Bytes},
       {3, 8, 24, C::KeyText, 0, 0, 8}, {4, 32, 2, C::KeyContact, 0, 0, 8},
       {5, 34, 0, C::Text}, {6, 58, 2, C::Bytes},
       {7, 60, 24, C::KeyText, 0, 0, 60}, {8, 84, 2, C::KeyContact, 0, 0, 60},
       {9, 86, 0, C::Text}, {10, 98, 4, C::Bytes}, {11, 102, 2, C::Bytes},
       {12, 104, 2, C::Bytes}, {13, 106, 0, C::Text}, {14, 186, 0, C::Text},
       {15, 440, 4, C::Bytes}, {16, 444, 2, C::Bytes}, {17, 446, 8, C::Bytes},
       {18, 454, 8, C::Bytes}},
      Range(19, 462, 4, 4, 4, C::Bytes),
      {{23, 478, 8, C::Bytes}, {24, 734, 0, C::Text}, {25, 1242, 0, C::Text}},
  });
  static const std::vector<LogField> setup = {
      {1, 0, 4, C::Bytes},   {2, 4, 4, C::Bytes},    {3, 8, 4, C::Bytes},
      {4, 12, 2, C::Bytes},  {5, 14, 2, C::Bytes},   {6, 28, 2, C::Bytes},
      {7, 30, 4, C::Bytes},  {8, 34, 4, C::Bytes},   {9, 38, 4, C::Bytes},
      {10, 42, 8, C::Real},  {11, 50, 0, C::Text},   {12, 130, 0, C::Text},
      {13, 134, 2, C::Bytes}, {14, 136, 4, C::Bytes}, {15, 220, 0, C::Text}};
  // Factors and roles keep their two texts at full width.
  static const std::vector<LogField> kind22 = [] {
    // Starts from a copy of setup, which therefore has to be declared, and so initialised, above
    // this table.
    std::vector<LogField> fields = setup;
    for (auto& f : fields) {
      if (f.code == 11) f.writeWidth = 80;
      if (f.code == 12) f.writeWidth = 4;
    }
    return fields;
  }();
  static const std::vector<LogField> links = {
      {1, 0, 4, C::Bytes},  {2, 4, 4, C::Bytes},  {3, 8, 4, C::Bytes}, {4, 12, 4, C::Bytes},
      {5, 16, 2, C::Bytes}, {6, 18, 2, C::Bytes}, {7, 20, 2, C::Bytes}};
  static const std::vector<LogField> kind19 = {
      {1, 0, 4, C::Bytes},  {2, 4, 4, C::Bytes},  {3, 8, 4, C::Bytes}, {4, 12, 2, C::Bytes},
      {5, 14, 2, C::Bytes}, {6, 16, 2, C::Bytes}, {7, 18, 4, C::Bytes}, {8, 26, 8, C::Real},
      {9, 34, 0, C::Text},  {10, 370, 0, C::Text}};
  static const std::vector<LogField> kind26 = {
      {1, 0, 4, C::Bytes},    {2, 4, 4, C::Bytes},     {3, 8, 0, C::Text},
      {4, 32, 2, C::Bytes},   {5, 34, 4, C::Bytes},    {6, 38, 4, C::Bytes},
      {7, 42, 2, C::Bytes},   {8, 44, 26, C::KeyEither, 0, 0, 44},
      {10, 70, 2, C::Bytes},  {11, 72, 4, C::Bytes},   {12, 76, 8, C::Real},
      {13, 84, 4, C::Bytes},  {14, 88, 4, C::Bytes},   {15, 92, 4, C::Bytes},
      {16, 96, 2, C::Bytes},  {17, 98, 2, C::Bytes},   {18, 100, 4, C::Bytes},
      {19, 104, 2, C::Bytes}, {20, 106, 4, C::Bytes},  {21, 110, 0, C::Text},
      {22, 114, 4, C::Bytes}, {23, 118, 2, C::Bytes},  {24, 246, 0, C::Text}};
  switch (kind) {
    case 1: return kind1;
    case 2: return kind2;
    case 4: return kind4;
    case 5: return kind5;
    case 6: return kind6;
    case 7: return kind7;
    case 9: return kind9;
    case 10: return kind10;
    case 16: return kind16;
    // These four kinds share one layout, and the link kinds below share another; an edit to such a
    // table affects all kinds that return it.
    case 17: case 21: case 24: case 27: return setup;
    case 22: return kind22;
    case 18: case 20: case 23: case 25: return links;
    case 19: return kind19;
    case 26: return kind26;
    default: return none;
  }
}

// The width a text field may take: up to the next field of the kind's table that
// lies behind it, or to the end of the record.
size_t TextWidth(const std::vector<LogField>& fields, const LogField& field, uint32_t recordLength) {
  // A fixed width wins. Otherwise the nearest higher offset ends the text, whatever the order of
  // the table: in kind 1, code 4 at 10 is followed by code 5 at 22 and gets 12 bytes.
  if (field.width) return field.width;
  size_t end = recordLength;
  for (const auto& other : fields)
    if (other.offset > field.offset && other.offset < end) end = other.offset;
  // A text that would begin at or behind the end of the record gets width 0 and so compares as
  // unchanged.
  return end > field.offset ? end - field.offset : 0;
}

bool TextsDiffer(const uint8_t* a, const uint8_t* b, size_t width) {
  // Comparison ends at the NUL, so leftover bytes behind a text are not taken for a change; width
  // bounds a text without a NUL.
  return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                      width) != 0;
}

bool FieldChanged(const LogField& f, size_t width, const uint8_t* before, const uint8_t* after) {
  switch (f.compare) {
    case C::Bytes:
    case C::KeyContact:
      return std::memcmp(before + f.offset, after + f.offset, width) != 0;
    case C::Text:
    case C::KeyText:
      return TextsDiffer(before + f.offset, after + f.offset, width);
    case C::Real: {
      // Identical bytes settle it first, because a NaN would differ from itself in the comparison
      // below. That comparison in turn treats 0.0 and -0.0, whose bytes differ, as unchanged.
      if (std::memcmp(before + f.offset, after + f.offset, 8) == 0) return false;
      double a, b;
      std::memcpy(&a, before + f.offset, 8);
      std::memcpy(&b, after + f.offset, 8);
      return !(a == b);
    }
    case C::KeyEither:
      // An EntryKey is 26 bytes: the first 24 are compared as text, the last 2 as the contact
      // number.
      return TextsDiffer(before + f.offset, after + f.offset, 24) ||
             std::memcmp(before + f.offset + 24, after + f.offset + 24, 2) != 0;
    case C::Secret:
      // Compares the password and the hash at their own fixed places and ignores the width passed
      // in, so a change in either one counts.
      return std::memcmp(before + kUserPasswordOffset, after + kUserPasswordOffset,
                         kUserPasswordSize) != 0 ||
             std::memcmp(before + kUserPasswordHashOffset, after + kUserPasswordHashOffset,
                         kUserPasswordHashSize) != 0;
  }
  return false;
}

// The value written for a changed field into `value`; returns its length.
uint32_t FieldValue(const LogField& f, size_t width, const uint8_t* after, uint8_t* value) {
  switch (f.compare) {
    case C::Bytes:
    case C::Real:
      std::memcpy(value, after + f.offset, width);
      return static_cast<uint32_t>(width);
    case C::Text: {
      // Copies the full width, including whatever lies behind the NUL, so the value has the same
      // length each time.
      if (f.writeWidth) {
        std::memcpy(value, after + f.offset, f.writeWidth);
        return f.writeWidth;
      }
      size_t n = strnlen(reinterpret_cast<const char*>(after + f.offset), width);
      std::memcpy(value, after + f.offset, n);
      // The NUL is added where there is room: "abc" in a 12-byte field gives 4 bytes, while a text
      // that fills the field gives 12 bytes without a NUL. A reader must go by the length.
      if (n < width) {
        value[n] = 0;
        ++n;
      }
      return static_cast<uint32_t>(n);
    }
    case C::KeyText:
    case C::KeyContact:
      // Although one part was compared, the whole key is written, so the log names the complete
      // new entry.
      std::memcpy(value, after + f.keyOffset, sizeof(EntryKey));
      return sizeof(EntryKey);
    case C::KeyEither:
      std::memcpy(value, after + f.offset, sizeof(EntryKey));
      return sizeof(EntryKey);
    case C::Secret:
      // The log record then has no data, and neither password nor hash reaches the log.
      return 0;
  }
  return 0;
}

const LogField* FindField(const std::vector<LogField>& fields, uint16_t code) {
  for (const auto& f : fields)
    if (f.code == code) return &f;
  return nullptr;
}

// Reads the record whose key `keyNumber` is `key` (kKeyBufferSize bytes) from
// `file` into `record` (at least minSize bytes), without disturbing the file's
// other users: the file is opened for the read and closed after, and a position
// they had is taken again. The status of the open, else of the read.
int ReadAside(DataFileNumber file, char* key, int keyNumber, uint32_t minSize,
              std::vector<uint8_t>* record, FileTable& table) {
  FileDescriptor& d = table[file];
  // Has to be read before the open below, which may change the count; it tells whether somebody
  // else has a position in the file worth keeping.
  const bool wasOpen = d.openCount > 0;
  // A failed open returns directly, without a close; from here on the function must run down to
  // CloseDataFile.
  if (int status = OpenDataFile(file, rm::kOpenNormal, "", 0, table, 0)) return status;
  const int savedKey = d.currentKeyNumber;
  uint32_t position = 0;
  uint32_t length = 4;
  char scratchKey[kKeyBufferSize] = {};
  // Fails when the file's user has not read anything yet; then there is no position to restore.
  // The scratch key keeps the caller's search key intact for the read that follows.
  const bool hadPosition =
      wasOpen && GetRecordPosition(file, &position, &length, scratchKey, savedKey, table) == 0;
  // Taking the larger size lets a caller copy minSize bytes from the result even when the file's
  // record length is smaller.
  record->assign(std::max(d.recordLength, minSize), 0);
  length = d.recordLength;
  const int status = GetRecord(rm::kGetEqual, file, record->data(), &length, key, keyNumber,
                               kNoLock, table);
  if (hadPosition) {
    std::vector<uint8_t> scratch(record->size());
    // The direct read expects the position in the first four bytes of its buffer. It gets a buffer
    // of its own, so the record just found is not overwritten, and its result does not replace the
    // status to be returned.
    std::memcpy(scratch.data(), &position, 4);
    GetRecordDirect(file, scratch.data(), &length, key, savedKey, kNoLock, table);
  }
  CloseDataFile(file, table);
  return status;
}

int LookUpOpportunity(const uint8_t* record, RecordId* id, FileTable& table) {
  char key[kKeyBufferSize] = {};
  // A kind 26 record names its opportunity by the EntryKey whose text is at 8 and contact number
  // at 32; key 1 of the opportunity file is searched with it.
  const EntryKey entry = MakeEntryKey(reinterpret_cast<const char*>(record + 8), Word(record, 32));
  std::memcpy(key, &entry, sizeof entry);
  std::vector<uint8_t> found;
  const int status = ReadAside(kOpportunityFile, key, 1, 8, &found, table);
  if (status == 0) std::memcpy(id, found.data(), sizeof *id);
  return status;
}

}  // namespace

void InitChangeLogRecord(void* record) {
  auto* log = static_cast<ChangeLogRecord*>(record);
  std::memset(log, 0, sizeof *log);
  // Kind, change type and id start at -1 so that a value nobody filled in can be told from a real
  // 0.
  log->kind = -1;
  log->changeType = -1;
  log->fieldCode = kNoFieldCode;
  log->changedId = RecordId{-1, -1};
}

int LogInsert(DataFileNumber file, const void* record, uint32_t length, FileTable& table) {
  return WriteIdentifiedRecord(file, record, false, table);
}

int LogDelete(DataFileNumber file, const void* record, FileTable& table) {
  // The status of the log write is dropped: unlike LogInsert, a deletion answers 0 in any case.
  WriteIdentifiedRecord(file, record, true, table);
  return 0;
}

// Adds one field's new value to a buffer that already holds the identification. It does not clear
// the buffer, so the caller has to prepare it for each call; ids, entry and owner are written as
// they stand there.
int WriteFieldChange(DataFileNumber file, uint16_t fieldCode, const void* value,
                     uint32_t valueLength, FileTable& table) {
  ChangeLogRecord* log = LogBuffer(file, table);
  if (!log) return 0;
  // Longer values are cut to the size of the data area, and the cut length is what is stored as
  // dataLength.
  valueLength = std::min(valueLength, kChangeLogMaxData);
  log->kind = static_cast<int16_t>(GetFileKind(file, table));
  log->changeType = kChangeField;
  log->fieldCode = fieldCode;
  log->dataLength = static_cast<int32_t>(valueLength);
  StampLog(log, file, log->kind, kChangeField);
  if (valueLength) std::memcpy(log->data, value, valueLength);
  return InsertLogRecord(file, log, valueLength, table);
}

int LogUpdate(DataFileNumber file, const void* newRecord, uint32_t length, FileTable& table) {
  if (!ShouldLog(file, table)) return 0;
  FileDescriptor& d = table[file];
  // Without the image kept when the record was read there is nothing to compare with, and the
  // update goes unlogged.
  if (!d.beforeImage) return 0;
  const int kind = GetFileKind(file, table);
  const auto* before = static_cast<const uint8_t*>(d.beforeImage);
  const auto* after = static_cast<const uint8_t*>(newRecord);
  const std::vector<LogField>& fields = FieldsOfKind(kind);
  if (fields.empty() && kind != 5) return 0;
  // The leading word and the 12-byte text behind it identify a kind 9 record. If they differ, the
  // two images are not compared at all.
  if (kind == 9 && (Word(before, 0) != Word(after, 0) ||
                    std::strncmp(reinterpret_cast<const char*>(before + 2),
                                 reinterpret_cast<const char*>(after + 2), 12) != 0))
    return 0;
  if (kind == 2 && Word(after, 26) > kLockRecordFieldFloor) return 0;

  // The identification every field-change record carries. A field value is
  // identified by its stored image: the definition it belonged to before.
  const uint8_t* identifiedBy = kind == 2 ? before : after;
  Lookups found = GatherLookups(kind, false, identifiedBy, file, table);
  RecordId newDefinition{};
  // The four bytes at 26 are field number and sequence, so a difference means that the value now
  // belongs to another definition.
  bool fieldMoved = kind == 2 && std::memcmp(before + 26, after + 26, 4) != 0;
  // If the new definition cannot be found, its id stays zero and the move is logged with that.
  if (fieldMoved) LookUpFieldDefinition(file, Word(after, 26), Word(after, 28), &newDefinition, table);

  // Taken after the last lookup, because the pointer is kept for all records written below.
  ChangeLogRecord* log = LogBuffer(file, table);
  if (!log) return 0;
  // Rebuilds the buffer from scratch for each record, so nothing of the previous field's value or
  // length carries over into the next.
  auto startRecord = [&] {
    InitChangeLogRecord(log);
    StampLog(log, file, kind, kChangeField);
    if (kind == 9) {
      PutOwner(log, after, 2);
      // Kind 9 has no id or entry to log here; its leading word takes the place of the contact
      // number, next to the owner.
      log->entry.Contact_Number = Word(after, 0);
      return;
    }
    FillIdentification(log, kind, false, false, identifiedBy, found);
  };

  std::vector<uint8_t> value(kChangeLogMaxData);
  int written = 0;
  auto write = [&](const LogField& f) {
    size_t width = TextWidth(fields, f, d.recordLength);
    // Collected in a buffer of its own, since startRecord clears the log record before the value
    // is copied in.
    uint32_t n = FieldValue(f, width, after, value.data());
    startRecord();
    WriteFieldChange(file, f.code, value.data(), n, table);
    ++written;
  };
  bool movedWritten = false;
  // Writes the new definition's id under code 2, which the table of kind 2 leaves out. The
  // identification still names the old definition, so the record tells both sides of the move.
  auto writeMoved = [&] {
    startRecord();
    WriteFieldChange(file, 2, &newDefinition, sizeof newDefinition, table);
    ++written;
    movedWritten = true;
  };
  for (const LogField& f : fields) {
    // Puts code 2 in its place by number. If a value moves and its text changes too, code 2 is
    // written before code 6; a changed entry, code 1, comes before both.
    if (fieldMoved && !movedWritten && f.code > 2) writeMoved();
    size_t width = TextWidth(fields, f, d.recordLength);
    if (!FieldChanged(f, width, before, after)) continue;
    write(f);
    // The companion is written with its current value even when it did not change itself, for
    // instance the flag at 22 after the owner text of kind 1. Its own companion, if it has one, is
    // not followed.
    if (f.alsoCode)
      if (const LogField* also = FindField(fields, f.alsoCode)) write(*also);
  }
  if (fieldMoved && !movedWritten) writeMoved();
  // A document whose contents changed without any of its listed fields.
  if (kind == 5 && written == 0) {
    InitChangeLogRecord(log);
    // Such a change has no field code to go under, so it is logged in the form of an insert with
    // the document's full identification.
    StampLog(log, file, kind, kChangeInsert);
    log->fieldCode = kNoFieldCode;
    int dataLength = FillIdentification(log, kind, false, true, after, found);
    if (dataLength >= 0) {
      log->dataLength = dataLength;
      InsertLogRecord(file, log, static_cast<uint32_t>(dataLength), table);
    }
  }
  return 0;
}

// Finds the definition by key 0 of the definitions file that belongs to the given file. Returns
// its type, or -1 with a zero id when there is no such file or record.
int LookUpFieldDefinition(DataFileNumber file, uint16_t fieldNumber, uint16_t sequence,
                          RecordId* id, FileTable& table) {
  *id = RecordId{};
  DataFileNumber definitions = GetDefinitionsFile(file);
  if (!IsValidFileNumber(definitions)) return -1;
  char key[kKeyBufferSize] = {};
  // The first key word depends on the sequence: field 7 without one is searched as 1, 7, 0, and
  // field 7 with sequence 3 as 2, 7, 3.
  uint16_t words[3] = {static_cast<uint16_t>(sequence ? 2 : 1), fieldNumber, sequence};
  std::memcpy(key, words, sizeof words);
  std::vector<uint8_t> found;
  if (ReadAside(definitions, key, 0, kDefinitionRecordSize, &found, table)) return -1;
  std::memcpy(id, found.data(), sizeof *id);
  // The type is the high byte of the word at 16: 0x0301 gives 3.
  return Word(found.data(), 16) >> 8;
}

int LookUpEntryId(const EntryKey& entry, RecordId* id) {
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &entry, sizeof entry);
  std::vector<uint8_t> found;
  // Reads through the main file table, whichever table the caller is working with. On failure the
  // id is left as it was, so the caller has to preset it.
  const int status = ReadAside(kEntryFile, key, 0, 8, &found, MainFileTable());
  if (status == 0) std::memcpy(id, found.data(), sizeof *id);
  return status;
}

// ---- Hooks of file 13 -------------------------------------------------------------

int ChangeLogPreOpenHook(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  auto allocate = [](void** buffer, uint32_t size) {
    // A buffer that is already there is kept, so running the hook again neither leaks nor replaces
    // it.
    if (*buffer) return true;
    *buffer = AllocateMemory(size);
    if (!*buffer) ReportError(32777, static_cast<int>(size), 2, static_cast<int>(size));
    return *buffer != nullptr;
  };
  // With bufferOwner set, the record buffer is supplied from elsewhere; it is not allocated here,
  // and the close hook likewise does not free it.
  if (!d.bufferOwner && !allocate(&d.recordBuffer, kChangeLogRecordSize)) return -1;
  if (!allocate(&d.workBuffer, kDefinitionRecordSize)) return -1;
  return 0;
}

void ChangeLogCloseHook(DataFileNumber file, FileTable& table) {
  FileDescriptor& d = table[file];
  if (!d.bufferOwner) {
    FreeMemory(d.recordBuffer);
    // Set to null so that the next open allocates a new buffer instead of reusing a freed one.
    d.recordBuffer = nullptr;
  }
  FreeMemory(d.workBuffer);
  d.workBuffer = nullptr;
}

int ChangeLogCreateHook(DataFileNumber file, FileTable& table) {
  return CreateFileFromParameters(file, table);
}

int ChangeLogPostOpenHook(DataFileNumber file, FileTable& table) {
  std::vector<uint8_t> stat(rm::kStatBufferSize);
  // A file that cannot be queried is used as it is; this hook does not make the open fail.
  if (GetFileStat(file, stat.data(), table, false)) return 0;
  rm::FileSpecHeader head;
  std::memcpy(&head, stat.data(), sizeof head);
  if (head.keyCount == 0) return 0;
  rm::KeySegmentSpec first;
  std::memcpy(&first, stat.data() + sizeof head, sizeof first);
  // The first segment of key 0 starts at position 77 in the present layout, which therefore needs
  // no work.
  if (first.position == 77) return 0;
  // A log of an earlier layout: key 0 is made again with its three segments.
  const FileCreationParameters* p = GetCreationParameters(kChangeLogFile);
  std::vector<uint8_t> full = BuildCreateBuffer(*p);
  // The create buffer holds the file header followed by the key segments, and the first three
  // segments are key 0. If that key gets more or fewer segments, the 3 has to change with it.
  std::vector<uint8_t> key0(full.begin() + sizeof head,
                            full.begin() + sizeof head + 3 * sizeof(rm::KeySegmentSpec));
  FileDescriptor& d = table[file];
  char keyBuffer[kKeyBufferSize] = {};
  uint32_t length = 0;
  // The old index goes first, so that the new one can take its number. Neither call's status is
  // looked at, and the open goes on in any case.
  CallRecordManager(rm::kDropIndex, d.positionBlock, nullptr, &length, keyBuffer,
                    rm::kIndexAsNumber);
  length = static_cast<uint32_t>(key0.size());
  CallRecordManager(rm::kCreateIndex, d.positionBlock, key0.data(), &length, keyBuffer,
                    rm::kIndexAsNumber);
  return 0;
}
