#pragma once
// The rows of the Address Book, Contacts and Related Entries lists. Each row is
// an ItemNode whose name is the entry's display name and whose data block holds
// the entry's key, kind, history and the values of the current list state's
// columns, converted once when the row is built so that painting, sorting and
// type-ahead never read the data files.
//
// Row data block (AllocateMemory, zero-filled, 16 + values bytes):
//   0  11  entry id (framework/entry_row_head.h packs it): byte 0 = 0 no id;
//          1 a generated id (21 ASCII digits and a closing character): bytes
//          1-9 the digits as one number, big-endian, byte 10 the closing
//          character; 2 any other id (imported, a Default Entry's prefix and
//          user, up to 23 characters): bytes 1-8 the address of its text in a
//          table kept for the program's life. Read it with RowEntryId.
//   11  2  contact number
//   13  1  kind character ('1' company, '2' individual, '3' contact,
//          '4' alternate address, '5' Default Entry)
//   14  1  history byte: bit n = the row was shown n searches ago
//   15  1  1 = values incomplete or stale, to be rebuilt in idle time
//   16  …  the values: the 2-byte alternate-address number when the state's
//          allFieldFlags has bit 0x4, then one value per column without flag 8:
//          kind 0x000 a pointer-sized reference to a block of sub-field values,
//          0x200 a 12-byte CalendarDate, 0x800 an 8-byte amount, anything else
//          counted text (length byte, characters, no terminator).
// The values never pass 3,060 bytes: a text that would is cut to end exactly at
// the limit and later columns are left out, so every reader walks within the
// block's allocated size and treats a missing value as blank.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/list/list_state.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "framework/entry_row_head.h"
#include "framework/item_list.h"

inline constexpr int kCombinedBlockLimit = 5100;
inline constexpr int kCountedTextLimit = 255;

// Build modes of MakeEntryListNode.
inline constexpr int kRowFull = 0;
inline constexpr int kRowPlaceholder = 1;
inline constexpr int kRowQuick = 2;

// Texts the rows use.
inline constexpr int kTextPublicOwner = 6054;
inline constexpr int kTextDeletedGroup = 1475;
inline constexpr int kTextYes = 1974;
inline constexpr int kTextNo = 1973;
inline constexpr int kTextSplitOffYes = 2690;
inline constexpr int kTextSplitOffNo = 2691;
inline constexpr int kTextSplitOffOther = 2692;
inline constexpr int kTextEntryMissing = 1601;
inline constexpr int kTextEntryTypeFirst = 34607;
inline constexpr int kTextEntryTypeOther = 34613;
inline constexpr int kTextNoMemoryForRow = 33271;

inline constexpr int kEntryTypeFieldNumber = 333;

// Accessors of a row's data block (the id and contact number: entry_row_head.h).
inline char RowKind(const void* data) { return static_cast<const char*>(data)[kRowKindOffset]; }
inline uint8_t& RowHistory(void* data) { return static_cast<uint8_t*>(data)[kRowHistoryOffset]; }
inline uint8_t& RowStale(void* data) { return static_cast<uint8_t*>(data)[kRowStaleOffset]; }

// While on (it starts on), rows whose columns show parent data read the parent.
extern int ParentDataEnabled;

// The file table that row building reads files 1, 2 and 10 through: the main
// table unless a builder put its own record context's in place. A builder may
// leave file 1 of its table closed until a row first reads a parent: the opener
// then opens it (0, or the open's status, which the parent read answers).
using RowParentFileOpener = int (*)(void* owner);
FileTable& RowReadTable();
void SetRowReadTable(FileTable* table, RowParentFileOpener opener = nullptr, void* owner = nullptr);

// Whether the current user may see a record with this private flag and owner:
// the folders layer's owner test with the current user's groups and the folder's
// group-ownership switch; othersRight is the user's right to see others' records.
int CanAccessRecordOwner(int privateFlag, const char* owner, int othersRight);
// Whether the user may open the Categories window (user-defined values in rows);
// on until the shell installs the window-kind check.
using CategoriesRightTest = int (*)();
void SetCategoriesRightTest(CategoriesRightTest test);
bool IsCategoriesRightTestInstalled();

// A new row data block for the entry in EntryBuffer, or null (no memory, or a
// parent read failed in modes 0 and 2). nameOut (325 bytes) receives the display
// name. Mode 1 keeps the head of oldData and fills placeholders.
void* MakeEntryListNode(char* nameOut, uint8_t history, int mode, const void* oldData);
// The value of one column (or sub-field) into out, at most room bytes; the bytes
// written, or -1 when a value that cannot be cut does not fit. *incomplete is set
// when quick mode left something for later.
int ColumnValue(uint8_t* out, int room, const ColumnDefinition& column, int subIndex, int mode,
                int* incomplete);
// The combined block of a column (at least 1 byte), or null without memory.
uint8_t* CombinedColumnValue(const ColumnDefinition& column, int mode, int* incomplete);
// A user-defined field column's value into out (counted text, 12-byte date or
// 8-byte amount); the bytes written, -1 when it does not fit.
int UserFieldValue(uint8_t* out, int room, const ColumnDefinition& column, int subIndex,
                   int mode, int* incomplete);
// Merges the parent entry's address block and display name into EntryBuffer;
// 0 or a record-manager status.
int LoadParentEntryData();
// How often LoadParentEntryData has written into EntryBuffer. A reader that
// blanks only the fields it reads into before each record puts the parent's
// fields back with ResetParentEntryFields whenever the count moved.
uint32_t ParentEntryMerges();
// Copies from `blank` the fields LoadParentEntryData writes: the address block,
// the display name and the alternate-address word.
void ResetParentEntryFields(EntryRecord* into, const EntryRecord& blank);
// The main entry in EntryBuffer, as a scan read it, stands in for the read of it
// as the parent of the contacts that follow it in the same step. The scan must
// have extracted every field of the address block that the list's columns show:
// a contact's row takes nothing else from its parent.
void KeepScannedParentEntry();
// Frees the referenced blocks of a row's values and zeroes the references, by
// the columns of the current list state.
void FreeEntryNodeData(void* data);
// The same, and the block itself, for a row data block that no list holds.
void FreeEntryRowData(void* data);
// The same two by the columns of the list the row was built for (one of the
// three list states), whichever list's state is current: a row laid out by one
// list's columns and freed by another's frees its text as pointers.
void FreeEntryNodeDataOf(const ListState* owner, void* data);
void FreeEntryRowDataOf(const ListState* owner, void* data);
// The free-data callbacks of the item lists holding each list's rows.
void FreeAddressBookRowData(void* data);
void FreeContactsRowData(void* data);
void FreeRelatedEntriesRowData(void* data);
// Builds the buffered entry's row and appends it to the current list under its
// display name; null (message 33271 shown, nothing kept) when memory runs out.
ItemNode* AppendEntryRow(int mode);
// After the columns changed: every row of the current item list gets a
// placeholder row for the new columns (old blocks freed by the old columns).
void RebuildRowsForColumns(const ColumnDefinition* oldColumns, int oldCount,
                           uint32_t oldAllFieldFlags);

// The list callbacks.
int CompareEntryNodes(const ItemNode* a, const ItemNode* b);
// The two rows' order by one column of the current list state alone, as the
// sort compares it.
int CompareEntryColumn(const ItemNode* a, const ItemNode* b, int index);
int CompareEntryTypeAhead(const ItemNode* row, const char* typed, int length, int phase);
// Installs the three row callbacks (compare, type-ahead, free) on the current list.
void UseEntryRowCallbacks();

// Where column `index`'s value starts in a row, or null when the row holds none
// (flag 8, or left out at the size limit). *end receives the block's end.
const uint8_t* FindColumnValue(const void* data, int index, const uint8_t** end);
// The display text of a stored value (out: 256 bytes); kindOut the value kind.
void ValueText(const uint8_t* value, const uint8_t* end, char* out,
               const ColumnDefinition& column, uint32_t* kindOut);
char* AlignTextInField(char* buffer, const char* text, int width, int alignment, int textLength);
// After a sort by `column`: rows without a value come first, the order of the
// others kept.
void MoveBlankRowsFirst(int column);
// Whether a row's value in a column is blank (empty text, no month, zero amount).
bool IsBlankColumnValue(const void* data, int column);
// One field of a combined column: the label or separator put before it and its
// text.
struct CombinedPart {
    std::string label;
    std::string text;
};
// The lines of a combined column: a field whose label holds more than
// punctuation and blanks starts a line with its label (the labels right-aligned
// to the widest); one with an empty label starts a line; any other is put on the
// line after its separator. A column of one field shows no label.
std::vector<std::string> LayOutCombinedParts(const std::vector<CombinedPart>& parts);
// The parts of combined column `index` of a row: each sub-field's label and
// display text (the row's name for a sub-field without a stored value); fields
// without a value are left out.
std::vector<CombinedPart> CombinedColumnParts(const void* data, int index, const char* rowName);
// The row of the current item list with that id (collated) and contact number.
ItemNode* FindEntryNode(const char* entryId, uint16_t contactNumber);
int CanSeeDefinition(int fieldNumber);
