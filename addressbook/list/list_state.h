#pragma once
// The state of an Address Book-style list beyond its item list: the pool of rows
// that searches took out of view, the column set-up in use, and the flags that
// tell row building which data each row needs. The Address Book, Contacts and
// Related Entries lists each own one; row code always works on
// CurrentListState (the Address Book's object), into which another list's state
// is copied for the length of an operation, the Address Book's own contents
// waiting on ListStateStack meanwhile.

#include <cstdint>
#include <functional>

#include "framework/item_list.h"

inline constexpr int kMaxListColumns = 12;
inline constexpr int kMaxCombinedFields = 20;
inline constexpr int kColumnLabelSize = 40;
inline constexpr int kListStateStackDepth = 10;
inline constexpr int kEntryRowBufferSize = 3060;

// Low 4 bits of ColumnDefinition::source.
inline constexpr uint32_t kSourceEntryField = 1;
inline constexpr uint32_t kSourceUserField = 2;
inline constexpr uint32_t kSourceEntryName = 4;
inline constexpr uint32_t kSourceCombined = 8;
inline constexpr uint32_t kSourceMask = 0xF;
inline constexpr uint32_t kSourceDefaultColumn = 0x100;

// ColumnDefinition::flags.
inline constexpr uint32_t kValueKindMask = 0xF00;
inline constexpr uint32_t kValueReference = 0x000;  // combined columns
inline constexpr uint32_t kValueText = 0x100;
inline constexpr uint32_t kValueDate = 0x200;
inline constexpr uint32_t kValueYesNo = 0x400;
inline constexpr uint32_t kValueAmount = 0x800;
inline constexpr uint32_t kColumnNoValue = 0x8;
inline constexpr uint32_t kColumnSortsByName = 0x1000;
inline constexpr uint32_t kColumnNumericText = 0x40;
// Which name a name field shows, and whether the row needs its parent's data.
inline constexpr uint32_t kNameFlag1 = 0x1;
inline constexpr uint32_t kNameFlag2 = 0x2;
inline constexpr uint32_t kParentData = 0x4;

struct CombinedColumnFields;

// One column, or one sub-field of a combined column.
struct ColumnDefinition {
    char* field;              // source 1: EntryBuffer's address plus the field's offset
    int32_t width;            // characters
    uint32_t source;
    uint32_t flags;
    int16_t fieldNumber;      // source 2: the user-defined field; 333 the entry's type
    int16_t fieldType;        // source 2: the field's type in the high byte
    uint32_t length;          // longest value (the extracted length for source 1)
    char label[kColumnLabelSize];  // heading of a sub-field
    CombinedColumnFields* subFields;  // source 8: owned by the column
};

struct CombinedColumnFields {
    uint32_t zero;
    int32_t count;  // at most 20
    uint32_t flags;
    ColumnDefinition fields[kMaxCombinedFields];
};

struct ListState {
    ItemListState items;       // parked rows; free-data callback FreeEntryNodeData
    int16_t setupNumber;       // the named set-up applied; 0 layout or reset
    uint16_t reserved;
    int32_t columnCount;       // 1 to 12
    uint32_t allFieldFlags;    // flags of every column and sub-field
    uint32_t firstLineFlags;   // flags of plain columns and of first sub-fields
    ColumnDefinition columns[kMaxListColumns];
};

extern ListState AddressBookListState;
extern ListState ContactsListState;
extern ListState RelatedEntriesListState;
extern ListState* const CurrentListState;
extern ListState ListStateStack[kListStateStackDepth];
extern int ListStateStackDepth;
// 3,060 bytes, allocated by the first ResetListState and kept for the run.
extern uint8_t* EntryRowBuffer;

// Back to the four default columns; keepItems 0 also empties the pool (without
// freeing its rows). 1, or 0 after reporting 32777 when the row buffer cannot be
// allocated. Callers that may hold combined columns clear them first.
int ResetListState(int keepItems);
// Frees the sub-field lists of the combined columns among the first columnCount
// columns and zeroes all twelve; the count and the flags stay.
void ClearListStateColumns(ListState* state);
// The stack holds ten states: a push beyond them or a pop from an empty stack
// returns 0 and changes nothing.
int PushListState(const ListState* state);
int PopListState(ListState* state);
// The state before the first push (the Address Book's own while another list's is
// swapped in); out stays untouched when the stack is empty.
void GetOuterListState(ListState* out);
// Runs work with state's contents as the current list state; the state in use
// before comes back afterwards. Changes work makes to the columns are kept in
// state when keep is set. Work for the state already in use runs as it is;
// CurrentListState as state stands for the Address Book's own contents.
void WithListState(ListState* state, const std::function<void()>& work, bool keep = false);
// The list state whose contents CurrentListState holds now: AddressBookListState
// outside any WithListState.
const ListState* ListStateInUse();
// The OR of the source words; a combined column gives its sub-fields' instead.
uint32_t CollectColumnFlags(const ColumnDefinition* columns, int count);
// 1 when a user-defined field column or sub-field shows fieldNumber.
int ColumnsShowUserField(const ColumnDefinition* columns, int count, int fieldNumber);
// The entry record offset of a source-1 column, -1 for others.
int ColumnFieldOffset(const ColumnDefinition& column);
char* EntryFieldAddress(int offset);
