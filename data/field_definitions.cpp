/*
 * Keeps the definitions of fields and the values of their lookup tables, both stored as records of
 * one file and told apart by their kind. Records are found by key 0 (kind, field number,
 * sub-number), key 1 (name, kind) or key 2 (role), and numbering a new record means searching for
 * the lowest free number. Functions that open the file themselves do so through a scope object on
 * the program-wide table, while the hooks work on the table they are handed. Unless switched off,
 * opening the file also adds the e-mail and web page definitions when they are missing, and the
 * pre-write hook sets the ids of inserted records.
 */
#include "data/field_definitions.h"

#include <cstring>

#include "core/collation.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

// Shared by the whole program and overwritten by several functions here, lookups such as
// ReadDefinitionName and FindTableValue among them. Copy out what is needed before calling another
// of them.
DefinitionRecord DefinitionBuffer;
// When 0, the post-open hook does not look for the built-in definitions.
int BuiltInDefinitionsEnabled = 1;
// Tested for exactly 1 in EnsureBuiltIn, so it also stops direct calls to the two ensure
// functions, not just the post-open hook.
int FolderBuiltInDefinitionsOff = 0;

namespace {

constexpr int kEmailNameText = 4044;
constexpr int kWebPageNameText = 5944;
constexpr int kCategoryNameText = 3758;
constexpr uint16_t kCategoryAppliesTo = 3;  // companies and individuals
constexpr int kListBatch = 50;

// While a built-in definition is inserted, its fixed sequence number (1 e-mail,
// 2 web page) for the pre-write hook; 0 otherwise.
int insertingBuiltIn = 0;

// A private definition shows only to its owner and to the master user. Names are compared by
// collation, not byte for byte.
int DefaultAccess(int privateFlag, const char* owner) {
  if (!privateFlag) return 1;
  return CollateCompare(owner, CurrentUserId) == 0 || CollateCompare(CurrentUserId, MasterUserName) == 0;
}
// Not null at any time: SetDefinitionAccessSeam puts the default back when given null, so it is
// called without a check.
DefinitionAccessSeam accessSeam = DefaultAccess;

FileTable& Main() { return MainFileTable(); }

// Key 0: kind, field number, sub-number.
void MakeKey0(char* key, uint16_t kind, uint16_t number, uint16_t sub) {
  std::memset(key, 0, kKeyBufferSize);
  std::memcpy(key, &kind, 2);
  std::memcpy(key + 2, &number, 2);
  std::memcpy(key + 4, &sub, 2);
}

// Asks only whether the key exists. The read is key-only and `scratch` is thrown away; the status
// is the whole answer. The file must already be open in `table`.
int FindKey0(DataFileNumber file, uint16_t kind, uint16_t number, uint16_t sub, FileTable& table) {
  char key[kKeyBufferSize];
  MakeKey0(key, kind, number, sub);
  DefinitionRecord scratch;
  uint32_t length = kDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, file, &scratch, &length, key, 0, kKeyOnly, table);
}

// The first field number from 1 that no kind-1 definition has, below the reserved
// numbers; 0 when there is none or the search fails for another reason than a free
// number.
uint16_t FirstFreeFieldNumber(DataFileNumber file, FileTable& table) {
  // One lookup per number in use, and gaps are filled: with 1, 2 and 4 taken, the result is 3.
  for (uint32_t n = 1; n < kFirstReservedFieldNumber; ++n) {
    int status = FindKey0(file, kFieldDefinition, static_cast<uint16_t>(n), 0, table);
    if (status == rm::kStatusKeyNotFound) return static_cast<uint16_t>(n);
    if (status) return 0;
  }
  return 0;
}

int InsertDefinition(DataFileNumber file, DefinitionRecord* record, FileTable& table) {
  char key[kKeyBufferSize] = {};
  uint32_t length = kDefinitionRecordSize;
  return InsertRecord(file, record, &length, key, 0, table);
}

// Another user may take the number found free before this insert reaches the
// file: the unique key 0 refuses the second insert, and the search starts again
// (a bounded number of times, as every retry means a number was taken).
int NumberAndInsert(DataFileNumber file, DefinitionRecord* record, FileTable& table) {
  constexpr int kTries = 1000;
  // Starts as a duplicate so that the loop is entered. If every attempt loses its number, that
  // same status is returned.
  int status = rm::kStatusDuplicateKey;
  for (int attempt = 0; attempt < kTries && status == rm::kStatusDuplicateKey; ++attempt) {
    const uint16_t number = FirstFreeFieldNumber(file, table);
    // Also the result when the search itself failed, since both come back as 0.
    if (number == 0) return rm::kStatusKeyNotFound;
    // The three key parts are set on each attempt, over whatever the caller had in them. After
    // success the record holds the number it was given, which AddFieldDefinition reads from it.
    record->kind = kFieldDefinition;
    record->fieldNumber = number;
    record->subNumber = 0;
    status = InsertDefinition(file, record, table);
    // A duplicate of another key (a built-in's fixed id) is no race for the number.
    if (status == rm::kStatusDuplicateKey &&
        FindKey0(file, kFieldDefinition, number, 0, table) == rm::kStatusKeyNotFound)
      break;
  }
  return status;
}

// Opens file 10 of the program-wide table for one operation (nested opens only
// count).
struct DefinitionsOpen {
  // 0 means that this object holds an open, which its destructor gives back. With any other status
  // nothing is closed.
  int status;
  DefinitionsOpen() : status(OpenDataFile(kDefinitionFile, rm::kOpenNormal, "", 0, Main(), 0)) {}
  ~DefinitionsOpen() {
    if (status == 0) CloseDataFile(kDefinitionFile, Main());
  }
};

int EnsureBuiltIn(FileTable& table, uint16_t role, int nameText, uint16_t format, int sequence) {
  if (FolderBuiltInDefinitionsOff == 1) return 0;
  const DataFileNumber file = kDefinitionFile;
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &role, 2);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  // Key 2 begins with the role. The definition is looked for by role and not by name, so a renamed
  // e-mail field still counts as present.
  int status = GetRecord(rm::kGetEqual, file, &record, &length, key, 2, kNoLock, table);
  // Only a clear "not found" leads to an insert. A definition that exists and a read that fails
  // both end here with 0.
  if (status != rm::kStatusKeyNotFound) return 0;
  InitDefinitionRecord(&record);
  CopyTextField(record.name, sizeof record.name, GetText(nameText));
  record.valueFormat = format;
  record.role = role;
  // Set just around the insert, because DefinitionPreWriteHook reads it during that call. Left
  // set, it would give the next definition inserted the built-in's id too.
  insertingBuiltIn = sequence;
  status = NumberAndInsert(file, &record, table);
  insertingBuiltIn = 0;
  return status;
}

uint16_t FieldNumberOfRole(uint16_t role, char* nameOut) {
  DefinitionsOpen open;
  if (open.status) return 0;
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &role, 2);
  DefinitionRecord record;
  uint32_t length = kDefinitionRecordSize;
  if (GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 2, kNoLock, Main()))
    return 0;
  // nameOut must have room for the whole name field. It is not written when the role is not found.
  if (nameOut) CopyTextField(nameOut, sizeof record.name, record.name);
  return record.fieldNumber;
}

}  // namespace

// Whether a stored field value still carries this table value (key 1 of file 2:
// field number, sub-number, entry id; values without a sub-number are not in it).
// -1 when file 2 cannot be read.
int SubNumberInUse(uint16_t fieldNumber, uint16_t subNumber) {
  FileTable& table = Main();
  if (OpenDataFile(kFieldValueFile, rm::kOpenNormal, "", 0, table, 0)) return -1;
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &fieldNumber, 2);
  std::memcpy(key + 2, &subNumber, 2);
  FieldValueRecord scratch;
  uint32_t length = kFieldValueRecordSize;
  // The entry id in the key is zero, so the search lands on the first value with this pair of
  // numbers or, if there is none, on the next higher key. Asking for field 100, sub-number 5 may
  // find sub-number 7, which is why the found key is compared.
  int status =
      GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &scratch, &length, key, 1, kKeyOnly, table);
  int inUse = 0;
  if (status == 0) {
    uint16_t foundField, foundSub;
    std::memcpy(&foundField, key, 2);
    std::memcpy(&foundSub, key + 2, 2);
    inUse = foundField == fieldNumber && foundSub == subNumber;
  } else if (status != rm::kStatusEndOfFile && status != rm::kStatusKeyNotFound) {
    // A read failure is kept apart from "not in use", so that AddTableValueRecord does not hand
    // out a number it could not check.
    inUse = -1;
  }
  CloseDataFile(kFieldValueFile, table);
  return inUse;
}

void SetFolderBuiltInDefinitionsOff(int off) { FolderBuiltInDefinitionsOff = off; }

void SetDefinitionAccessSeam(DefinitionAccessSeam seam) {
  accessSeam = seam ? seam : DefaultAccess;
}

void ClearDefinitionKey(void* key) { std::memset(key, 0, kDefinitionKeySize); }

int InitDefinitionRecord(void* record) {
  auto* r = static_cast<DefinitionRecord*>(record);
  std::memset(r, 0, sizeof *r);
  r->word20 = 1;
  r->appliesTo = 7;
  r->privateFlag = 0;
  // Whoever is logged on when the record is prepared becomes its owner, which the access check for
  // private definitions goes by.
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  return 0;
}

// Mode 1 lists the field definitions the user may see; mode 2 lists the table values of one field
// and copies the name of the one numbered subNumber to outputText. Both walk key 0 in batches from
// the lowest possible key of their group and stop at the first record outside it.
int FillDefinitionList(int mode, uint16_t fieldNumber, uint16_t subNumber, char* outputText,
                       DefinitionListTarget& target) {
  DefinitionsOpen open;
  if (open.status) return open.status;
  FileTable& table = Main();
  // A field without a definition gets its default one before its values are listed.
  if (mode == 2 && FindFieldDefinition(fieldNumber) == rm::kStatusKeyNotFound)
    AddDefaultFieldDefinition(fieldNumber);
  char key[kKeyBufferSize];
  if (mode == 1) MakeKey0(key, kFieldDefinition, 0, 0);
  else MakeKey0(key, kTableValueDefinition, fieldNumber, 0);

  ExtendedGetFilter* filter = CreateExtendedGetFilter(kListBatch, 0);
  if (!filter) return -1;
  // Name, kind, numbers, private flag and owner are all that the loop below uses. The other bytes
  // of each record taken out are not filled in.
  AddExtractorField(filter, offsetof(DefinitionRecord, name), sizeof DefinitionBuffer.name);
  AddExtractorField(filter, offsetof(DefinitionRecord, kind), 2);
  AddExtractorField(filter, offsetof(DefinitionRecord, fieldNumber), 2);
  AddExtractorField(filter, offsetof(DefinitionRecord, subNumber), 2);
  AddExtractorField(filter, offsetof(DefinitionRecord, privateFlag), 2);
  AddExtractorField(filter, offsetof(DefinitionRecord, owner), kOwnerFieldSize);

  DefinitionRecord position;
  // The first run positions on the start key; after it this becomes -1, and each later run goes on
  // from the last record read.
  int positioning = rm::kGetGreaterOrEqual;
  int result = 0;
  bool done = false;
  while (!done) {
    int status = RunExtendedGet(rm::kExtendedGetNext, positioning, kDefinitionFile, filter,
                                &position, nullptr, key, 0, nullptr, table);
    positioning = -1;
    if (status != 0 && status != rm::kStatusEndOfFile) {
      result = status;
      break;
    }
    // Records that came with the end of the file are listed too.
    DefinitionRecord record;
    while (!done && NextExtractedRecord(filter, kDefinitionFile, &record, nullptr, table) == 0) {
      // The two texts come straight from the file, so their last byte is forced to zero before
      // they are used as strings.
      record.name[sizeof record.name - 1] = 0;
      record.owner[sizeof record.owner - 1] = 0;
      if (mode == 1) {
        // Key 0 sorts by kind first, so the first record of another kind means that no more field
        // definitions follow.
        if (record.kind != kFieldDefinition) {
          done = true;
          break;
        }
        // A built-in lookup table is no field a user gives entries values of.
        if (record.fieldNumber >= kFirstBuiltInTableNumber) continue;
        if (!accessSeam(record.privateFlag, record.owner)) continue;
      } else if (record.kind != kTableValueDefinition || record.fieldNumber != fieldNumber) {
        // Within table values the key sorts by field number, so the first value of another field
        // ends the list as well.
        done = true;
        break;
      }
      int index = target.AddItem(record.name);
      // Without an index there is nothing to attach the number to, so the item is passed over and
      // the listing goes on.
      if (index == -2) continue;
      // The number stored with the item leads from a chosen line back to its definition: the field
      // number in mode 1, the sub-number in mode 2.
      target.SetItemData(index, mode == 1 ? record.fieldNumber : record.subNumber);
      if (mode == 2 && outputText && record.subNumber == subNumber)
        CopyTextField(outputText, sizeof record.name, record.name);
    }
    if (status == rm::kStatusEndOfFile) break;
  }
  FreeExtendedGetFilter(filter);
  return result;
}

int FillFieldList(uint16_t fieldNumber, DefinitionListTarget& target) {
  // Field number 0 stands for the list of fields; any other number lists that field's table
  // values.
  return FillDefinitionList(fieldNumber == 0 ? 1 : 2, fieldNumber, 0, nullptr, target);
}

int ReadDefinitionName(uint16_t fieldNumber, uint16_t subNumber, char* output) {
  DefinitionsOpen open;
  if (open.status) return open.status;
  char key[kKeyBufferSize];
  // Sub-number 0 belongs to the field itself, so it selects the field's definition instead of a
  // table value.
  MakeKey0(key, subNumber ? kTableValueDefinition : kFieldDefinition, fieldNumber, subNumber);
  uint32_t length = kDefinitionRecordSize;
  int status =
      GetRecord(rm::kGetEqual, kDefinitionFile, &DefinitionBuffer, &length, key, 0, kNoLock, Main());
  if (status == 0 && output) CopyTextField(output, sizeof DefinitionBuffer.name, DefinitionBuffer.name);
  return status;
}

uint16_t AddTableValueRecord(uint16_t fieldNumber, const char* text) {
  DefinitionsOpen open;
  if (open.status) return 0;
  // Takes the lowest number from 2 that is neither in the table nor carried by an entry. With 2
  // and 3 in the table and 4 deleted but still chosen somewhere, the new value gets 5. The 32-bit
  // counter is compared with 0xFFFF before it is narrowed.
  for (uint32_t sub = 2; sub < 0xFFFF; ++sub) {
    int status = FindKey0(kDefinitionFile, kTableValueDefinition, fieldNumber,
                          static_cast<uint16_t>(sub), Main());
    if (status == 0) continue;
    if (status != rm::kStatusKeyNotFound) return 0;
    // A value deleted from the table may still be chosen in entries: its number
    // is not handed to a new value while any of them carries it.
    int inUse = SubNumberInUse(fieldNumber, static_cast<uint16_t>(sub));
    if (inUse < 0) return 0;
    if (inUse) continue;
    InitDefinitionRecord(&DefinitionBuffer);
    DefinitionBuffer.kind = kTableValueDefinition;
    DefinitionBuffer.fieldNumber = fieldNumber;
    DefinitionBuffer.subNumber = static_cast<uint16_t>(sub);
    CopyTextField(DefinitionBuffer.name, kDefinitionNameLength + 1, text);
    // There is no second try here: a number taken by another user in the meantime gives 0, unlike
    // the retries of NumberAndInsert.
    if (InsertDefinition(kDefinitionFile, &DefinitionBuffer, Main())) return 0;
    return static_cast<uint16_t>(sub);
  }
  return 0;
}

uint16_t AddFieldDefinition(uint16_t valueFormat, const char* name, uint16_t role) {
  DefinitionsOpen open;
  if (open.status) return 0;
  InitDefinitionRecord(&DefinitionBuffer);
  CopyTextField(DefinitionBuffer.name, kDefinitionNameLength + 1, name);
  DefinitionBuffer.valueFormat = valueFormat;
  DefinitionBuffer.role = role;
  if (NumberAndInsert(kDefinitionFile, &DefinitionBuffer, Main())) return 0;
  // NumberAndInsert wrote the number into the shared buffer.
  return DefinitionBuffer.fieldNumber;
}

int InsertNewFieldDefinition(DefinitionRecord* record) {
  DefinitionsOpen open;
  if (open.status) return open.status;
  // The caller's kind, field number and sub-number are overwritten; its other fields go in as they
  // are.
  return NumberAndInsert(kDefinitionFile, record, Main());
}

uint16_t FindTableValue(uint16_t fieldNumber, const char* text, int add) {
  {
    // The inner block closes the file again before AddTableValueRecord opens it for itself.
    DefinitionsOpen open;
    if (open.status) return 0;
    // Key 1: the 32 bytes from the name, then the kind.
    char key[kKeyBufferSize] = {};
    // The kind after the name is the starting point of the search. Several fields may have a value
    // of the same name, so the loop reads on through equal names until the field matches.
    CopyTextField(key, 32, text);
    const uint16_t kind = kTableValueDefinition;
    std::memcpy(key + 32, &kind, 2);
    uint32_t length = kDefinitionRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &DefinitionBuffer, &length,
                           key, 1, kNoLock, Main());
    while (status == 0) {
      // Key 1 is in name order, so the first different name ends the search. The comparison is by
      // collation, as for user names.
      if (CollateCompare(DefinitionBuffer.name, text) != 0) break;
      if (DefinitionBuffer.kind == kTableValueDefinition &&
          DefinitionBuffer.fieldNumber == fieldNumber)
        return DefinitionBuffer.subNumber;
      // Set again before each read, because the last one may have changed it.
      length = kDefinitionRecordSize;
      status = GetRecord(rm::kGetNext, kDefinitionFile, &DefinitionBuffer, &length, key, 1,
                         kNoLock, Main());
    }
  }
  if (!add) return 0;
  // New values of the category field may be added by the master user alone; for others the unknown
  // text gives 0.
  if (fieldNumber == kCategoryFieldNumber && CollateCompare(CurrentUserId, MasterUserName) != 0)
    return 0;
  return AddTableValueRecord(fieldNumber, text);
}

int AddDefaultFieldDefinition(uint16_t fieldNumber) {
  DefinitionsOpen open;
  if (open.status) return open.status;
  // Names of fields below 60,200 are texts 5,620 above their number; the later
  // ones 9,236 above it, reduced to 16 bits (60,200 names text 3,900).
  int32_t text = fieldNumber < 60200 ? fieldNumber + 5620
                                     : static_cast<uint16_t>(fieldNumber + 9236);
  InitDefinitionRecord(&DefinitionBuffer);
  CopyTextField(DefinitionBuffer.name, kDefinitionNameLength + 1, GetText(text));
  DefinitionBuffer.kind = kFieldDefinition;
  DefinitionBuffer.fieldNumber = fieldNumber;
  // The number is given, not searched for, so an existing definition of the field makes the insert
  // fail and its status is returned.
  return InsertDefinition(kDefinitionFile, &DefinitionBuffer, Main());
}

int FindFieldDefinition(uint16_t fieldNumber) {
  // Does not open the file, so callers hold it open, as FillDefinitionList and DefinitionExists
  // do.
  return FindKey0(kDefinitionFile, kFieldDefinition, fieldNumber, 0, Main());
}

int DefinitionExists(uint16_t fieldNumber) {
  DefinitionsOpen open;
  if (open.status) return -1;
  // Only "not found" counts as missing; any other status of the lookup gives 1.
  return FindFieldDefinition(fieldNumber) == rm::kStatusKeyNotFound ? 0 : 1;
}

namespace {
// Combined mask 14. Holding any one of the three bits is enough for HoldsReservedFieldRights.
constexpr unsigned kReservedRights = 0x2 | 0x4 | 0x8;
ReservedFieldRightsSource reservedRights = nullptr;
}  // namespace

void SetReservedFieldRightsSource(ReservedFieldRightsSource source) { reservedRights = source; }

unsigned ReservedFieldRights() {
  // A source that has been set replaces the rights in the user record completely; null goes back
  // to the record's first permission value.
  if (reservedRights) return reservedRights();
  return UserRecordBuffer.user.fieldPermissions[0];
}

bool HoldsReservedFieldRights() { return (ReservedFieldRights() & kReservedRights) != 0; }

int EnsureFieldDefinition59900() {
  DefinitionsOpen open;
  if (open.status) return open.status;
  DefinitionRecord record;
  InitDefinitionRecord(&record);
  record.kind = kFieldDefinition;
  record.fieldNumber = kCategoryFieldNumber;
  record.appliesTo = kCategoryAppliesTo;
  CopyTextField(record.name, sizeof record.name, GetText(kCategoryNameText));
  // Inserted without looking first. If the definition exists, the unique key 0 refuses the insert
  // and the caller gets that status.
  return InsertDefinition(kDefinitionFile, &record, Main());
}

uint16_t GetEmailFieldNumber(char* nameOut) { return FieldNumberOfRole(kEmailFieldRole, nameOut); }
uint16_t GetWebPageFieldNumber() { return FieldNumberOfRole(kWebPageFieldRole, nullptr); }

int EnsureEmailFieldDefinition(FileTable& table) {
  return EnsureBuiltIn(table, kEmailFieldRole, kEmailNameText, kEmailFieldFormat, 1);
}

int EnsureWebPageFieldDefinition(FileTable& table) {
  return EnsureBuiltIn(table, kWebPageFieldRole, kWebPageNameText, kWebPageFieldFormat, 2);
}

// ---- Hooks -----------------------------------------------------------------------------

int DefinitionPreOpenHook(DataFileNumber file, FileTable& table) { return PreOpenGlue(file, table); }

void DefinitionCloseHook(DataFileNumber file, FileTable& table) { CloseGlue(file, table); }

int DefinitionPostOpenHook(DataFileNumber file, FileTable& table) {
  AdjustIdCounter(file, 4, table);
  // The file must match because the two ensure functions address file 10 whatever file was opened.
  if (file == kDefinitionFile && BuiltInDefinitionsEnabled) {
    // Works on the table being opened, not on the program-wide one. Neither result is passed on,
    // so a definition that cannot be added does not make the open fail.
    EnsureEmailFieldDefinition(table);
    EnsureWebPageFieldDefinition(table);
  }
  return 0;
}

void DefinitionPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  KeepBeforeImage(file, operation, record, table);
}

uint32_t DefinitionPreWriteHook(DataFileNumber file, int operation, void* record,
                                uint32_t length, FileTable& table) {
  // Ids are given on insert only; an update keeps the id the record has.
  if (operation == rm::kInsert) {
    if (insertingBuiltIn) {
      // The id takes the first bytes of the record. Being the same in each folder, it lets a
      // second insert of the same built-in be refused as a duplicate, the case NumberAndInsert
      // tells apart from a lost number.
      RecordId id{kBuiltInDatabaseNumber, insertingBuiltIn};
      std::memcpy(record, &id, sizeof id);
    } else if (table[file].idCounterFile >= 0) {
      AssignRecordId(file, record, table);
    }
  }
  // The length to write is fixed, whatever length the caller passed.
  return kDefinitionRecordSize;
}
