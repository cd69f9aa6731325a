#pragma once
// The change log (data file 13, or the log slot of a second folder): one record
// per insert or delete of a logged file, one per changed field of an update.
//
// The call layer writes the log, after the write succeeded: InsertRecord calls
// LogInsert, UpdateRecord LogUpdate and DeleteRecord LogDelete. Record modules'
// pre-write hooks assign ids and fill derived fields but never log themselves,
// so a write that fails leaves no log record behind.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct ChangeLogRecord {
  int16_t kind;           // 0: GetFileKind of the changed record
  int16_t changeType;     // 2: 0 insert, 1 field change, 2 delete
  int32_t databaseNumber; // 4
  uint16_t fieldCode;     // 8: 65535 for inserts and deletes
  StoredDate date;        // 10
  StoredTime time;        // 14
  EntryKey entry;         // 18
  RecordId changedId;     // 44: all ones when the kind has none
  RecordId relatedId;     // 52
  char owner[12];         // 60
  int32_t dataLength;     // 72
  int16_t state;          // 76: 0 when written
  uint8_t zero[18];       // 78
  uint8_t data[12312];    // 96
};
#pragma pack(pop)

inline constexpr uint32_t kChangeLogFixedPart = 96;
inline constexpr uint32_t kChangeLogRecordSize = 12408;
inline constexpr uint32_t kChangeLogMaxData = kChangeLogRecordSize - kChangeLogFixedPart;
static_assert(sizeof(ChangeLogRecord) == kChangeLogRecordSize);
static_assert(offsetof(ChangeLogRecord, fieldCode) == 8);
static_assert(offsetof(ChangeLogRecord, date) == 10);
static_assert(offsetof(ChangeLogRecord, time) == 14);
static_assert(offsetof(ChangeLogRecord, entry) == 18);
static_assert(offsetof(ChangeLogRecord, changedId) == 44);
static_assert(offsetof(ChangeLogRecord, relatedId) == 52);
static_assert(offsetof(ChangeLogRecord, owner) == 60);
static_assert(offsetof(ChangeLogRecord, dataLength) == 72);
static_assert(offsetof(ChangeLogRecord, state) == 76);
static_assert(offsetof(ChangeLogRecord, data) == 96);

enum ChangeType : int16_t { kChangeInsert = 0, kChangeField = 1, kChangeDelete = 2 };
inline constexpr uint16_t kNoFieldCode = 65535;

// Each does nothing for a file without a change-log file, while logging is off for
// its folder, or while the log file is not open.
int LogInsert(DataFileNumber file, const void* record, uint32_t length, FileTable& table);
int LogUpdate(DataFileNumber file, const void* newRecord, uint32_t length, FileTable& table);
int LogDelete(DataFileNumber file, const void* record, FileTable& table);
// One field-change record from the identification already in the log buffer.
int WriteFieldChange(DataFileNumber file, uint16_t fieldCode, const void* value,
                     uint32_t valueLength, FileTable& table);
void InitChangeLogRecord(void* record);

// The RecordId and value type (0 to 3) of a user-defined field's definition; -1
// when it cannot be read. The definitions file's position is kept.
int LookUpFieldDefinition(DataFileNumber file, uint16_t fieldNumber, uint16_t sequence,
                          RecordId* id, FileTable& table);
// 0 with the entry's RecordId, or the status of the read.
int LookUpEntryId(const EntryKey& key, RecordId* id);

// Hooks of file 13.
int ChangeLogPreOpenHook(DataFileNumber file, FileTable& table);
void ChangeLogCloseHook(DataFileNumber file, FileTable& table);
int ChangeLogCreateHook(DataFileNumber file, FileTable& table);
int ChangeLogPostOpenHook(DataFileNumber file, FileTable& table);
