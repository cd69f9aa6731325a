#pragma once
// User-defined field values (data file 2): one record per entry, field and chosen
// table value, and the lock records that mark an entry as being edited (field
// number 0xFFFF). The first 244 bytes are stored; the unpacked date behind them
// lives in memory only.

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct FieldValueRecord {
  EntryKey entry;           // 0
  uint16_t fieldNumber;     // 26: a kind-1 definition's number; 0xFFFF in a lock record
  uint16_t subNumber;       // 28: the chosen table value; 0 otherwise
  uint16_t valueFlags;      // 30: kept for the Categories editors
  StoredDate dateValue;     // 32: 0xFFFFFFFF when the value is not a date
  double numberValue;       // 36: eight 0xFF bytes when not a number
  char textValue[120];      // 44: first 120 bytes 0xFF when not a text
  uint8_t unused164[80];    // 164
  CalendarDate dateMemory;  // 244: {65535, 255, 255} for a blank date
};
#pragma pack(pop)

inline constexpr uint32_t kFieldValueRecordSize = 256;
inline constexpr uint32_t kFieldValueFilePart = 244;
inline constexpr uint32_t kFieldValueKeySize = 66;
inline constexpr uint16_t kEntryLockFieldNumber = 0xFFFF;
static_assert(sizeof(FieldValueRecord) == kFieldValueRecordSize);
static_assert(offsetof(FieldValueRecord, fieldNumber) == 26);
static_assert(offsetof(FieldValueRecord, subNumber) == 28);
static_assert(offsetof(FieldValueRecord, valueFlags) == 30);
static_assert(offsetof(FieldValueRecord, dateValue) == 32);
static_assert(offsetof(FieldValueRecord, numberValue) == 36);
static_assert(offsetof(FieldValueRecord, textValue) == 44);
static_assert(offsetof(FieldValueRecord, unused164) == 164);
static_assert(offsetof(FieldValueRecord, dateMemory) == kFieldValueFilePart);

// Value types of InitFieldValueRecord: which value part stays zero to be filled.
enum FieldValueType : int {
  kNoFieldValue = 0,  // lock records
  kDateFieldValue = 1,
  kNumberFieldValue = 2,
  kTextFieldValue = 3,
  kClearFieldValueOnly = 255,
};

extern FieldValueRecord FieldValueBuffer;

// Zeroes a 66-byte key buffer.
void ClearFieldValueKey(void* key);
// Zeroes 256 bytes, then blanks the value parts the type does not use (the low
// byte of `type` counts); 0.
int InitFieldValueRecord(int type, void* record);

// Hooks of file 2.
int FieldValuePreOpenHook(DataFileNumber file, FileTable& table);
void FieldValueCloseHook(DataFileNumber file, FileTable& table);
void FieldValuePostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t FieldValuePreWriteHook(DataFileNumber file, int operation, void* record,
                                uint32_t length, FileTable& table);
