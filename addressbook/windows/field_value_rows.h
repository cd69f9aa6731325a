#pragma once
// The rows of the Categories pane: one row per stored user-defined field value of
// an entry (file 2), joined with its field's definition (file 10). Every row is
// the data block of an item node whose name is the entry id. The same rows serve
// whatever edits an entry's values and writes them back.

#include <cstdint>

#include "framework/item_list.h"

struct FieldValueRecord;
class FileTable;

// The definition's value type, copied into each row.
enum FieldValueRowType : std::uint8_t {
    kRowTableValue = 0,
    kRowDateValue = 1,
    kRowNumberValue = 2,
    kRowTextValue = 3,
};

// The Categories window's Filter View setting: filter n keeps the rows of type n - 1.
enum FieldValueFilter : int {
    kFilterAll = 0,
    kFilterTable = 1,
    kFilterDate = 2,
    kFilterNumeric = 3,
    kFilterAlphanumeric = 4,
};

// What a write reports to its caller (OR-ed).
inline constexpr int kValueInserted = 0x40;
inline constexpr int kValueChanged = 0x80;
inline constexpr int kValueDeleted = 0x100;

// Numbers from here on are lock records, never values.
inline constexpr std::uint16_t kFirstNonValueField = 60000;
inline constexpr std::uint16_t kNoPaneContact = 60000;

// Table marks of a row.
inline constexpr std::int32_t kTableMarkDelete = 1;
inline constexpr std::int32_t kTableMarkReplaced = 2;

struct FieldValueRow {
    std::uint16_t fieldNumber;
    std::uint16_t sequence;          // the table value number; 0 for other types
    std::uint8_t lengthOrDecimals;   // text limit, decimals, or 0 for a year-less date
    std::uint8_t type;               // FieldValueRowType
    char fieldName[32];
    double number;
    std::int32_t year, month, day;   // month 0: no date
    std::uint32_t position;          // of the stored record; 0 while not stored
    std::int32_t changed;            // the stored record must be updated
    std::uint16_t previousSequence;  // nonzero when a table value was replaced
    std::int32_t tableMark;
    std::uint16_t appliesTo;         // entry-type bits of the definition
    std::int32_t fresh;              // cleared while the view filter hides the row
    char valueText[120];
};

// A zero-filled row block of AllocateMemory, or null when memory ran out.
FieldValueRow* AllocateFieldValueRow();

// A new row for a stored value. With readPosition the record's position in file 2
// is read through `table` (the record must be the one last read there). The field's
// definition is read through `table` too: a missing definition gives a table row
// with empty name and value. *access is 1 when the user may see the definition;
// callers list only those rows. Null when out of memory.
FieldValueRow* BuildFieldValueRow(bool readPosition, const FieldValueRecord& record, FileTable& table,
                                  int* access);

// Field names in collation order, then value texts.
int CompareFieldValueRowsByName(const ItemNode* a, const ItemNode* b);
int FieldValueTypeAhead(const ItemNode* node, const char* text, int length, int phase);

// The value as shown: a date row's date formatted, empty while it has none.
void FieldValueRowText(const FieldValueRow& row, char* out, int size);

// Whether the view filter lets the row show.
bool FilterShowsRow(int filter, const FieldValueRow& row);
// Moves the visible rows the filter hides to `hidden` and clears their fresh flag.
void HideRowsByFilter(int filter, ItemListState* visible, ItemListState* hidden);
// Moves every hidden row back to the visible list, except one whose field and
// sequence a visible row has already: that duplicate is freed.
void ShowHiddenRows(ItemListState* visible, ItemListState* hidden);

// Reads an entry's values through `table` (file 2 and 10 open there), in key
// order, stopping at the first record of another entry or a lock record; rows
// the user may not see are left out. Appends the rows to the current list, the
// entry id as node name. The last record status (end of file or key not found
// when the read ran out); 33271 after an append failed.
int AppendEntryFieldValueRows(const char* entryId, std::uint16_t contact, FileTable& table);
