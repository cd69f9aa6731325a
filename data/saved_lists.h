#pragma once
// Saved lists of Address Book entries (data file 8: a 100-byte head followed by
// any number of EntryKey items) and saved definitions (data file 11: saved
// searches, column set-ups, macros and transfer definitions; an 88-byte head and
// a 16 KB text area that blank truncation keeps out of the file).

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

enum : DataFileNumber { kSavedListFile = 8, kSavedDefinitionFile = 11 };

inline constexpr int kSavedListChunkItems = 500;

#pragma pack(push, 1)
struct SavedListRecord {
  RecordId id;                  // 0
  uint16_t listNumber;          // 8: 0 on insert lets the record manager number it
  StoredDate savedDate;         // 10
  StoredTime savedTime;         // 14
  char owner[kOwnerFieldSize];  // 18
  int16_t privateFlag;          // 30
  char name[40];                // 32
  int32_t itemCount;            // 72
  int32_t itemBytes;            // 76: itemCount × 26
  uint8_t zero80[20];           // 80
  EntryKey items[kSavedListChunkItems];  // 100: one chunk of items
};

struct SavedDefinitionRecord {
  RecordId id;                  // 0
  uint16_t kind;                // 8: 2 a column set-up
  uint16_t number;              // 10: within the kind
  uint8_t unused12[8];          // 12
  char owner[kOwnerFieldSize];  // 20
  int16_t privateFlag;          // 32
  char name[54];                // 34
  char text[16384];             // 88: blank-filled behind its end
};
#pragma pack(pop)

inline constexpr uint32_t kSavedListHeadSize = 100;
inline constexpr uint32_t kSavedListRecordSize = 13100;
inline constexpr uint32_t kSavedListItemAreaSize = kSavedListChunkItems * sizeof(EntryKey);
inline constexpr uint32_t kSavedDefinitionHeadSize = 88;
inline constexpr uint32_t kSavedDefinitionRecordSize = 16472;
inline constexpr uint16_t kColumnSetupKind = 2;
static_assert(sizeof(SavedListRecord) == kSavedListRecordSize);
static_assert(offsetof(SavedListRecord, listNumber) == 8);
static_assert(offsetof(SavedListRecord, owner) == 18);
static_assert(offsetof(SavedListRecord, privateFlag) == 30);
static_assert(offsetof(SavedListRecord, name) == 32);
static_assert(offsetof(SavedListRecord, itemCount) == 72);
static_assert(offsetof(SavedListRecord, itemBytes) == 76);
static_assert(offsetof(SavedListRecord, items) == kSavedListHeadSize);
static_assert(sizeof(SavedDefinitionRecord) == kSavedDefinitionRecordSize);
static_assert(offsetof(SavedDefinitionRecord, owner) == 20);
static_assert(offsetof(SavedDefinitionRecord, privateFlag) == 32);
static_assert(offsetof(SavedDefinitionRecord, name) == 34);
static_assert(offsetof(SavedDefinitionRecord, text) == kSavedDefinitionHeadSize);

// Zeroes the 2-byte key of file 8 (the list number).
void ClearSavedListKey(void* key);
// Zeroes the first long and the item area of a work record.
void ClearSavedListBuffer(void* record);
// Zeroes the 4-byte key of file 11 (kind and number).
void ClearSavedDefinitionKey(void* key);
// Zeroes 16,472 bytes and blanks the text area. 0.
int InitSavedDefinitionRecord(void* record);

// Inserts a list: the head with no items, then the items in chunks of 500 where
// the previous chunk ended, then the count and length. The head's RecordId and
// list number are those the insert gave. 0 or the status that stopped it.
int SaveEntryList(DataFileNumber file, SavedListRecord* head, const EntryKey* items,
                  uint32_t count, FileTable& table);
// Reads `count` items of the current list record (file 8 positioned on it) from
// the first on. 0 or a status.
int ReadEntryListItems(DataFileNumber file, EntryKey* items, uint32_t count, FileTable& table);

int SavedListPreOpenHook(DataFileNumber file, FileTable& table);
// A column set-up is always written whole; other kinds at the caller's length.
uint32_t SavedDefinitionPreWriteHook(DataFileNumber file, int operation, void* record,
                                     uint32_t length, FileTable& table);
