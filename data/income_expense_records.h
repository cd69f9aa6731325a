#pragma once
// The income and expense register: one record per named item of a kind (data
// file 0) and one per item and month with the month's total and amounts (file 3).
// Neither is change-logged; both always write whole records.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct IncomeExpenseRecord {
  RecordId id;                  // 0
  char owner[kOwnerFieldSize];  // 8
  uint16_t word20;              // 20: 1 in new records
  uint16_t kind;                // 22: 1 in new records
  char name[16];                // 24: unique per kind through the collation order
  uint8_t values[116];          // 40: the item's text and the register's values
};

struct IncomeExpenseTotalRecord {
  RecordId id;                  // 0
  char owner[kOwnerFieldSize];  // 8
  uint16_t word20;              // 20
  uint16_t kind;                // 22: 1 for the monthly records
  uint16_t itemNumber;          // 24
  char itemName[16];            // 26
  uint16_t year;                // 42
  uint16_t month;               // 44: 1 to 12
  double total;                 // 46
  double amounts[32];           // 54
  uint8_t values[80];           // 310
};
#pragma pack(pop)

inline constexpr uint32_t kIncomeExpenseRecordSize = 156;
inline constexpr uint32_t kIncomeExpenseTotalRecordSize = 390;
static_assert(sizeof(IncomeExpenseRecord) == kIncomeExpenseRecordSize);
static_assert(offsetof(IncomeExpenseRecord, kind) == 22);
static_assert(offsetof(IncomeExpenseRecord, name) == 24);
static_assert(offsetof(IncomeExpenseRecord, values) == 40);
static_assert(sizeof(IncomeExpenseTotalRecord) == kIncomeExpenseTotalRecordSize);
static_assert(offsetof(IncomeExpenseTotalRecord, itemName) == 26);
static_assert(offsetof(IncomeExpenseTotalRecord, year) == 42);
static_assert(offsetof(IncomeExpenseTotalRecord, total) == 46);
static_assert(offsetof(IncomeExpenseTotalRecord, amounts) == 54);
static_assert(offsetof(IncomeExpenseTotalRecord, values) == 310);

enum : DataFileNumber { kIncomeExpenseTotalFile = 3 };

void ClearIncomeExpenseKey(void* key);       // 18 bytes: kind and name
int InitIncomeExpenseRecord(void* record);   // owner CurrentUserId, words 20 and 22 1
void ClearIncomeExpenseTotalKey(void* key);  // 24 bytes
int InitIncomeExpenseTotalRecord(void* record);  // owner CurrentUserId, all amounts 0

uint32_t IncomeExpensePreWriteHook(DataFileNumber file, int operation, void* record,
                                   uint32_t length, FileTable& table);
uint32_t IncomeExpenseTotalPreWriteHook(DataFileNumber file, int operation, void* record,
                                        uint32_t length, FileTable& table);
