#pragma once
// Record ids: sequence numbers reserved in blocks of 10 from the id-counter file
// (data file 12), the per-database values the record hooks consult (database
// number, user id, change logging), and the glue every record module's pre-open
// and close hooks share. File numbers below 29 belong to the current folder, 29
// and above to a second folder reached through dynamic slots.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
// File 12, key 0 the kind.
struct IdCounterRecord {
  int16_t kind;          // the kind of the files that share the counter
  int32_t nextSequence;  // next sequence number to reserve; 1 in a new counter
  int16_t blockSize;     // 10 in a new counter
  uint8_t zero[8];
};
#pragma pack(pop)
static_assert(sizeof(IdCounterRecord) == 16);
static_assert(offsetof(IdCounterRecord, nextSequence) == 2);
static_assert(offsetof(IdCounterRecord, blockSize) == 6);

inline constexpr int16_t kIdBlockSize = 10;

int32_t GetDatabaseNumber(DataFileNumber file);
void SetDatabaseNumber(DataFileNumber file, int32_t number);
// CurrentUserId below 29, the second folder's user id otherwise.
const char* GetFileUserId(DataFileNumber file);
void SetSecondFolderUserId(const char* userId);
int IsChangeLogging(DataFileNumber file);
void SetChangeLogging(DataFileNumber file, int on);
DataFileNumber GetDefinitionsFile(DataFileNumber file);
void SetSecondDefinitionsFile(DataFileNumber slot);

// The id of the logged-in user of the current folder ("MASTER" until somebody
// logs in); 12 bytes.
extern char CurrentUserId[kOwnerFieldSize];

// The next sequence number for a new record of the file: from the reserved block
// while it lasts, else a new block of the counter. Unlike the plain scheme, a
// counter that cannot be read yields 0 (never an id already handed out); the
// insert then fails with that status (see RecordIdStatus).
int32_t NextSequenceNumber(DataFileNumber file, FileTable& table);
// Sets the RecordId at the start of a record about to be inserted. 0, or the
// status of the counter read that failed (the record is then left as it was).
int AssignRecordId(DataFileNumber file, void* record, FileTable& table);
// What every pre-write hook does: an insert into a file with an id counter
// gets its RecordId (operation as the hook gets it).
void AssignRecordIdOnInsert(DataFileNumber file, int operation, void* record, FileTable& table);
// The status of the last failed counter access of NextSequenceNumber, 0 after a
// success. Pre-write hooks that cannot return a status leave it here for the
// call layer, which refuses the insert.
int TakeRecordIdFailure();

int EnsureIdCounter(DataFileNumber file, FileTable& table);
int AdjustIdCounter(DataFileNumber file, int idKeyNumber, FileTable& table);
int PreOpenGlue(DataFileNumber file, FileTable& table);
int CloseGlue(DataFileNumber file, FileTable& table);

// Prepares the id-counter and change-log files of a second folder in two dynamic
// slots (-1 for none); with create, each is created with the structure of file 12
// or 13 of the current folder. *created tells whether either file already existed.
int SetUpSecondDatabaseLogFiles(DataFileNumber counterSlot, DataFileNumber logSlot,
                                const char* folder, int* existed, int create);

// 1 when moment A is not later than moment B (dates {year, month, day}, times
// {hour, minute}), else 0.
int CompareAlarmTimes(const int32_t* dateA, const int32_t* timeA, const int32_t* dateB,
                      const int32_t* timeB);

// The shared part of the post-read hooks: after a locked read (operation 100 or
// above) while change logging is on, the record becomes the file's before image.
void KeepBeforeImage(DataFileNumber file, int operation, const void* record, FileTable& table);
