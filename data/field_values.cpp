#include "data/field_values.h"

#include <cstring>

#include "data/id_counter.h"
#include "data/record_calls.h"

FieldValueRecord FieldValueBuffer;

void ClearFieldValueKey(void* key) { std::memset(key, 0, kFieldValueKeySize); }

int InitFieldValueRecord(int type, void* record) {
  auto* r = static_cast<FieldValueRecord*>(record);
  std::memset(r, 0, sizeof *r);
  const int kind = type & 0xFF;
  if (kind > kTextFieldValue) return 0;
  // A part left all 0xFF keeps the record out of that value's key.
  if (kind != kNumberFieldValue) FillBlank(&r->numberValue, sizeof r->numberValue);
  if (kind != kTextFieldValue) FillBlank(r->textValue, sizeof r->textValue);
  if (kind != kDateFieldValue) r->dateMemory = CalendarDate{65535, 255, 255};
  return 0;
}

int FieldValuePreOpenHook(DataFileNumber file, FileTable& table) {
  // Every table's descriptor of file 2 has a record of its own to work in.
  if (AllocateFileWorkBuffer(file, kFieldValueRecordSize, table)) return -1;
  return PreOpenGlue(file, table);
}

void FieldValueCloseHook(DataFileNumber file, FileTable& table) {
  CloseGlue(file, table);
  FreeFileWorkBuffer(file, table);
}

void FieldValuePostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<FieldValueRecord*>(record);
  r->dateMemory = UnpackStoredDate(r->dateValue);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t FieldValuePreWriteHook(DataFileNumber file, int operation, void* record,
                                uint32_t length, FileTable& table) {
  auto* r = static_cast<FieldValueRecord*>(record);
  // All four bytes come from the memory date: a blank date {65535, 255, 255}
  // packs back to 0xFFFFFFFF.
  r->dateValue = PackStoredDate(r->dateMemory);
  return kFieldValueFilePart;
}
