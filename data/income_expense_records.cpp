/*
 * Zeroes the keys and new records of the register's two files and gives records their ids on
 * insert. The init functions run first and stamp the logged-in user as owner; the pre-write hooks
 * run later and return the fixed record size, whatever length they are passed.
 */
#include "data/income_expense_records.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"

void ClearIncomeExpenseKey(void* key) { std::memset(key, 0, 18); }

int InitIncomeExpenseRecord(void* record) {
  auto* r = static_cast<IncomeExpenseRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  r->word20 = 1;
  r->kind = 1;
  return 0;
}

// 24 bytes is the span in the record from kind at 22 to the end of month at 46.
void ClearIncomeExpenseTotalKey(void* key) { std::memset(key, 0, 24); }

int InitIncomeExpenseTotalRecord(void* record) {
  // kind stays 0 here, so the maker of a monthly record has to set it to 1.
  auto* r = static_cast<IncomeExpenseTotalRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  return 0;
}

uint32_t IncomeExpensePreWriteHook(DataFileNumber file, int operation, void* record,
                                   uint32_t length, FileTable& table) {
  AssignRecordIdOnInsert(file, operation, record, table);
  return kIncomeExpenseRecordSize;
}

uint32_t IncomeExpenseTotalPreWriteHook(DataFileNumber file, int operation, void* record,
                                        uint32_t length, FileTable& table) {
  AssignRecordIdOnInsert(file, operation, record, table);
  return kIncomeExpenseTotalRecordSize;
}
