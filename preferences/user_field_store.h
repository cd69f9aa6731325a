#pragma once
// User-defined field definitions as the definitions dialog and the command layer
// see them: which fields a user may list, deleting a field with everything that
// holds its values, copying a table's values, and the four commands that other
// programs use to create fields and values and to export them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/field_definitions.h"

// Field types, the high byte of a definition's value format.
enum UserFieldType : uint8_t { kTableField = 0, kDateField = 1, kNumericField = 2, kTextField = 3 };
inline constexpr uint8_t kUnreadableFieldType = 255;
// The stored limits of a field's attribute byte.
inline constexpr int kLongestTextField = 119;
inline constexpr int kDefaultTextFieldLength = 29;
inline constexpr int kMostFieldDecimals = 10;
// Usage word of a field that belongs to opportunities only.
inline constexpr uint16_t kOpportunityFieldUsage = 0x8000;

// Bits of the user's third rights word (user-defined field definitions).
inline constexpr unsigned kFieldViewRight = 0x1;
inline constexpr unsigned kFieldInsertRight = 0x2;
inline constexpr unsigned kFieldModifyRight = 0x4;
inline constexpr unsigned kFieldDeleteRight = 0x8;
unsigned FieldDefinitionRights();

inline uint8_t FieldTypeOf(const DefinitionRecord& record) { return static_cast<uint8_t>(record.valueFormat >> 8); }
inline uint8_t FieldAttributeOf(const DefinitionRecord& record) {
  return static_cast<uint8_t>(record.valueFormat & 0xFF);
}

bool IsReservedFieldNumber(uint16_t number);
// Whether the current user may see the field at all (the reserved numbers belong
// to the master user).
bool MaySeeFieldNumber(uint16_t number);

struct UserFieldRow {
  uint16_t number = 0;  // field number, or a table value's sub-number
  std::string name;
  uint8_t type = 0;
  uint16_t usage = 0;
  bool noTransfer = false;  // a transfer leaves the field's values out
};
// The fields the current user may list (kind 1, below the built-in tables, the
// reserved numbers for the master user only, owners the user may see), in number
// order. 0, or the status that stopped the walk.
int ListUserFieldDefinitions(std::vector<UserFieldRow>* rows);
// Whether a transfer carries the field's values: sets the definition's
// no-transfer word under a record lock and writes it at once, for the
// administrator alone; every lock of file 10 is released. 0, 4 when the field is
// gone, -1 for another user or a definition out of reach, or the status.
int SetFieldNoTransfer(uint16_t field, bool noTransfer);
// The table values of one field in sub-number order (owners the user may see).
int ListTableFieldValues(uint16_t field, std::vector<UserFieldRow>* rows);

// ---- What an entry may be given --------------------------------------------------
// The usage bits of an entry's kind letter: "1" companies 1, "2" individuals 2, "3"
// contacts 4, "5" all three; 0 for any other letter.
unsigned EntryKindUsage(char kind);
// Whether the entry holds a stored value of the field (sub: the table value; 0 for a
// field of another type).
bool EntryHoldsFieldValue(const char* entryId, uint16_t contact, uint16_t field, uint16_t sub);
// The fields the user may list that apply to the entry's kind: a Table field always
// (an entry holds several of its values), any other only while the entry holds no
// value of it. 0, or the status that stopped the walk.
int FieldsToAddToEntry(char kind, const char* entryId, uint16_t contact, std::vector<UserFieldRow>* rows);

// The field's type, read with a record lock when asked (file 10 open); 255 when
// it cannot be read.
uint8_t ReadFieldType(uint16_t field, bool lock);

// Deletes a field, its table values and every stored value of it, whole or not at
// all: every stored value is locked before the first is deleted, and a value
// another user holds (84) or a cancel from `keepGoing` (given the count locked so
// far) leaves everything as it was. *deleted receives the stored values removed.
// 0, 84, -1 after a cancel, 4 when the definition is gone, or another status.
int DeleteUserFieldWithValues(uint16_t field, const std::function<bool(long)>& keepGoing, long* deleted);

// Deletes one table value of a field; with `withStoredValues` also every stored
// value that chose it, whole or not at all (as above). 0, 84, 4 or the status.
int DeleteTableValue(uint16_t field, uint16_t sub, bool withStoredValues, long* deleted);
// Gives a table value a new text. 0, 84 when another user holds it, 4 when gone.
int RenameTableValue(uint16_t field, uint16_t sub, const std::string& text);

// Gives field `to` a copy of every table value of field `from`, same sub-numbers.
int CopyTableFieldValues(uint16_t from, uint16_t to);

// ---- Commands of other programs -------------------------------------------------
// The command's arguments in order, the first (argument 1) the command word that
// chose it; a missing argument is nullopt.
using FieldCommandArguments = std::vector<std::optional<std::string>>;
inline constexpr int kCommandBadFirstArgument = -101;
inline constexpr int kCommandBadSecondArgument = -102;
// The user's rights do not allow the command.
inline constexpr int kCommandNotAllowed = -103;
// An export file could not be written whole.
inline constexpr int kCommandWriteFailed = -104;

// Argument 2 the type word, 3 the name, 4 and 5 the type's details, 6 to 8 the
// entry kinds (each present unless given as 0).
int CreateUserFieldFromCommand(const FieldCommandArguments& arguments);
// Argument 2 the Table field's name, 3 the value's text.
int AddTableValueFromCommand(const FieldCommandArguments& arguments);
// Argument 2 the file: one line per field, "name,type word".
int ExportUserFieldDefinitions(const FieldCommandArguments& arguments);
// Argument 2 the Table field's name, 3 the file: one line per value.
int ExportTableFieldValues(const FieldCommandArguments& arguments);
// A name as an export line holds it: quoted, inner quotes doubled, when it holds a
// comma or a quote, so that a reader splits the line where it was joined.
std::string QuoteExportName(std::string_view name);

// The type word of a field type (texts 1911 to 1914, 1915 for any other).
std::string FieldTypeWord(int type);

