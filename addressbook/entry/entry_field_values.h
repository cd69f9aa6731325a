#pragma once
// An entry's user-defined field values as the entry editor holds them while it
// runs: read from file 2 and joined with their definitions (file 10), kept in the
// editor's order, and written back for the entry when the editor ends.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

struct DefinitionRecord;

// Value types (the high byte of a definition's value format).
inline constexpr uint8_t kTableValue = 0;
inline constexpr uint8_t kDateValue = 1;
inline constexpr uint8_t kNumberValue = 2;
inline constexpr uint8_t kTextValue = 3;

// Entry-type bits of a definition's applies-to word.
inline constexpr unsigned kAppliesCompany = 1;
inline constexpr unsigned kAppliesIndividual = 2;
inline constexpr unsigned kAppliesContact = 4;

struct EditorFieldValue {
    uint16_t fieldNumber = 0;
    // A table field's chosen value (its sub-number); 0 for the other types and
    // for the empty row of a table field.
    uint16_t sequence = 0;
    // Text fields: the text limit; numbers: the decimals; dates: non-zero for a
    // date without a year.
    uint8_t attribute = 0;
    uint8_t type = kTextValue;
    std::string name;
    double number = 0;
    CalendarDate date{0, 0, 0};  // no date while the month is 0
    int changed = 0;
    int state = 0;  // 1: deleted (neither shown nor written)
    unsigned appliesTo = 0;
    std::string text;
    // Read from file 2 (an update or delete on write; else an insert).
    bool stored = false;
    uint16_t storedSequence = 0;
};
using EditorFieldValues = std::vector<EditorFieldValue>;

// The type bits a new or edited entry's values must apply to: global edit 7;
// else by kind '1' 1, '2' 2, '5' 7, and other kinds 5 for a new top-level entry
// and 4 otherwise.
unsigned EntryValueTypeBits(char kind, bool globalEdit, bool newTopLevel);

// Reads the values of (id, contact). With onlyApplying, values whose field does
// not apply to typeBits are left out (values taken from the Default Entry). With
// addEmpty, an empty row for every field that applies and has no value. Fields
// whose definitions the user may not see are left out. 0, or the status that
// stopped the read.
int LoadEntryFieldValues(const char* id, uint16_t contact, unsigned typeBits, bool onlyApplying, bool addEmpty,
                         EditorFieldValues* out);
// The text of the entry's value of a text field the user may see; empty when it
// has none (or the field is not a text field, or hidden from the user).
std::string ReadEntryFieldText(const char* id, uint16_t contact, uint16_t fieldNumber);
// Field name (collation order), field number, value text, sequence.
void SortEditorFieldValues(EditorFieldValues* values);
// An empty row for a field definition (type and attribute from its format).
EditorFieldValue EmptyFieldValue(uint16_t fieldNumber, const char* name, uint16_t valueFormat, unsigned appliesTo);

// The rows of the list: the values of one table field form one row.
int CountFieldValueRows(const EditorFieldValues& values);
// The index of the first value of row `row`, -1 past the end.
int FieldValueRowStart(const EditorFieldValues& values, int row);
// A table field's values that are not deleted, joined by ",".
std::string JoinedTableValues(const EditorFieldValues& values, int first);

// Writes the changed values for the entry (deleted ones removed, changed ones
// updated, new ones inserted; empty rows are not stored). The number of records
// written; *status the first failure (0 none). Values of the reserved field are
// left as stored unless the user holds its rights (status 46).
int WriteEntryFieldValues(EditorFieldValues* values, const char* id, uint16_t contact, int* status);

// The largest number a number field with these decimals takes:
// 999,999,999,999,999 divided by ten per decimal.
double NumberFieldBound(int decimals);

// The new-field dialog of the field definitions (mode 2, from the entry editor):
// fills the definition (name, value format, applies-to bits) and answers non-zero
// when confirmed. Filled by the library that defines user-defined fields; while it
// is null the editor's new-field button is hidden.
using NewUserFieldDialog = int (*)(HWND owner, int valueCount, DefinitionRecord* definition);
extern NewUserFieldDialog NewUserFieldRunner;

// Makes the table values of `field` in the list the chosen ones (sub-numbers out
// of `offered`, each with its text): the others are marked deleted, chosen ones
// not yet in the list join it as new values. The list is sorted again.
void ApplyChosenTableValues(EditorFieldValues* values, uint16_t field,
                            const std::vector<std::pair<std::string, uint16_t>>& offered,
                            const std::set<uint16_t>& chosen);

// The table-values picker over an open editor's unsaved values: shows the field's
// values with those in the list checked and, after OK, leaves the checked ones in
// the list (ApplyChosenTableValues). Filled by the library of the field pickers;
// while it is null the editor uses a plain check list of its own.
using TableValuesPicker = int (*)(HWND owner, uint16_t field, const char* fieldName, EditorFieldValues* pending);
extern TableValuesPicker TableValuesPickerRunner;
