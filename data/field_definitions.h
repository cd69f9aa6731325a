#pragma once
// Definitions of user-defined fields (data file 10): one kind-1 record per field
// and one kind-2 record per value of a field whose values come from a table; the
// operations on them, and the two built-in definitions (the e-mail address field
// and the web page field).

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct DefinitionRecord {
  RecordId id;               // 0
  uint16_t kind;             // 8: 1 a field, 2 one table value of a field
  uint16_t fieldNumber;      // 10: from 1; built-in fields from 59,900
  uint16_t subNumber;        // 12: 0 for a field; 2, 3, ... for table values
  uint16_t word14;           // 14
  uint16_t valueFormat;      // 16: high byte the value type, low byte the text limit
  uint16_t role;             // 18: 2 e-mail address, 3 web page, 0 any other
  uint16_t word20;           // 20: 1 in new records
  uint16_t appliesTo;        // 22: bit 0 companies, 1 individuals, 2 contacts
  int16_t privateFlag;       // 24
  char owner[kOwnerFieldSize];  // 26
  uint8_t unused38[64];      // 38
  char name[30];             // 102: at most 29 characters
  uint8_t unused132[50];     // 132
};
#pragma pack(pop)

inline constexpr uint32_t kDefinitionRecordSize = 182;
inline constexpr uint32_t kDefinitionKeySize = 34;
inline constexpr int kDefinitionNameLength = 29;
static_assert(sizeof(DefinitionRecord) == kDefinitionRecordSize);
static_assert(offsetof(DefinitionRecord, kind) == 8);
static_assert(offsetof(DefinitionRecord, subNumber) == 12);
static_assert(offsetof(DefinitionRecord, valueFormat) == 16);
static_assert(offsetof(DefinitionRecord, role) == 18);
static_assert(offsetof(DefinitionRecord, appliesTo) == 22);
static_assert(offsetof(DefinitionRecord, privateFlag) == 24);
static_assert(offsetof(DefinitionRecord, owner) == 26);
static_assert(offsetof(DefinitionRecord, name) == 102);
static_assert(offsetof(DefinitionRecord, unused132) == 132);

enum DefinitionKind : uint16_t { kFieldDefinition = 1, kTableValueDefinition = 2 };
enum DefinitionRole : uint16_t { kNoRole = 0, kEmailFieldRole = 2, kWebPageFieldRole = 3 };
inline constexpr uint16_t kCategoryFieldNumber = 59900;
// 59,900 to 59,999: fields of the master user alone; numbered fields stay below.
inline constexpr uint16_t kFirstReservedFieldNumber = 59900;
inline constexpr uint16_t kLastReservedFieldNumber = 59999;
// Numbers from 60,000 name the built-in lookup tables.
inline constexpr uint16_t kFirstBuiltInTableNumber = 60000;
inline constexpr uint16_t kEmailFieldFormat = 847;    // text of up to 79 characters
inline constexpr uint16_t kWebPageFieldFormat = 887;  // text of up to 119 characters
inline constexpr int32_t kBuiltInDatabaseNumber = -5;

extern DefinitionRecord DefinitionBuffer;

// The reserved field's rights of the current user (bits 0x2, 0x4, 0x8 allow
// changing and deleting values of field 59900): the first field-rights byte of
// the current user's settings record. Every write of such a value checks them,
// whichever window or command it comes from. Tests put a source of their own
// here; null reads the record again.
using ReservedFieldRightsSource = unsigned (*)();
void SetReservedFieldRightsSource(ReservedFieldRightsSource source);
unsigned ReservedFieldRights();
bool HoldsReservedFieldRights();

// On in normal work: opening file 10 adds the built-in e-mail and web page field
// definitions when missing. Conversions, backup and restore turn it off.
extern int BuiltInDefinitionsEnabled;
// The open folder's own switch (word 64 of its settings record, read when the
// folder is opened): 1 suppresses the built-in definitions in that folder.
extern int FolderBuiltInDefinitionsOff;
void SetFolderBuiltInDefinitionsOff(int off);

void ClearDefinitionKey(void* key);
// Zeroes 182 bytes; word 20 1, applies to all three entry kinds, not private,
// owned by CurrentUserId. 0.
int InitDefinitionRecord(void* record);

// Where FillDefinitionList puts what it lists: the control's add (the item's
// index, or -2 when the control is full) and its item data.
class DefinitionListTarget {
 public:
  virtual ~DefinitionListTarget() = default;
  virtual int AddItem(const char* name) = 0;
  virtual void SetItemData(int index, uint32_t data) = 0;
};

// Whether the current user may see a private definition (the owner access test of
// the folders layer): (private flag, owner) → non-zero to list it. Until the
// folders layer installs its test, a definition is shown unless it is private to
// another user (the master user sees everything).
using DefinitionAccessSeam = int (*)(int privateFlag, const char* owner);
void SetDefinitionAccessSeam(DefinitionAccessSeam seam);

// Mode 1 lists the fields (item data: field number; those the user may not see and
// the built-in lookup tables are left out), mode 2 the table values of `fieldNumber` (item data: sub-number; the
// name of `subNumber` goes to outputText when given; a missing field definition is
// made first). 0 at the end, or the status that stopped it.
int FillDefinitionList(int mode, uint16_t fieldNumber, uint16_t subNumber, char* outputText,
                       DefinitionListTarget& target);

// Field number 0 lists the fields, any other number that field's table values.
int FillFieldList(uint16_t fieldNumber, DefinitionListTarget& target);

// The name of a field (subNumber 0) or of one of its table values. 0 or a status.
int ReadDefinitionName(uint16_t fieldNumber, uint16_t subNumber, char* output);
// Whether a stored field value still carries this table value: 1 yes, 0 no, -1
// when file 2 cannot be read. A deleted value's number stays taken while it does.
int SubNumberInUse(uint16_t fieldNumber, uint16_t subNumber);
// Adds a table value: the first sub-number from 2 that neither a definition nor a
// stored field value uses. Its sub-number, 0 when it could not be added.
uint16_t AddTableValueRecord(uint16_t fieldNumber, const char* text);
// Adds a field under the first free number from 1. The number, 0 on failure.
uint16_t AddFieldDefinition(uint16_t valueFormat, const char* name, uint16_t role);
// Inserts `record` as a new field (kind 1, sub-number 0) under the first free
// number from 1, below the reserved numbers; a number another user takes at the
// same moment is passed over. 0 with record->fieldNumber set, or the status.
int InsertNewFieldDefinition(DefinitionRecord* record);
// The sub-number of a field's table value named `text` (exact match through the
// collation order); not found: added when `add` is set (for field 59,900 only by
// the master user), else 0.
uint16_t FindTableValue(uint16_t fieldNumber, const char* text, int add);
// A kind-1 definition named by the field's default text. The insert status.
int AddDefaultFieldDefinition(uint16_t fieldNumber);
// 0 when the field is defined, 4 when not (file 10 open).
int FindFieldDefinition(uint16_t fieldNumber);
// 1 defined, 0 not, -1 when file 10 cannot be opened.
int DefinitionExists(uint16_t fieldNumber);
int EnsureFieldDefinition59900();
// The number of the e-mail address (web page) field, 0 when there is none;
// nameOut (30 bytes) receives its name.
uint16_t GetEmailFieldNumber(char* nameOut);
uint16_t GetWebPageFieldNumber();
// Each adds its built-in definition when the folder has none with its role,
// unless the folder's settings switch them off. The insert status, or 0.
int EnsureEmailFieldDefinition(FileTable& table);
int EnsureWebPageFieldDefinition(FileTable& table);

// Hooks of file 10.
int DefinitionPreOpenHook(DataFileNumber file, FileTable& table);
void DefinitionCloseHook(DataFileNumber file, FileTable& table);
int DefinitionPostOpenHook(DataFileNumber file, FileTable& table);
void DefinitionPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t DefinitionPreWriteHook(DataFileNumber file, int operation, void* record,
                                uint32_t length, FileTable& table);
