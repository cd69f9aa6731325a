#pragma once
// The record operations every read and write of a data file goes through. Each
// takes a DataFileNumber and the FileTable to work on, adds the file's record
// length, the lock biases, the descriptor's hooks, nested open counting, creation
// of a missing file, lock waits and one error report for every status the caller
// cannot be expected to handle, and returns the record manager's status.

#include <cstdint>
#include <string_view>

#include "data/file_table.h"
#include "platform/recordmanager/record_manager_codes.h"

// Lock types of the get operations.
enum LockType : int {
  kNoLock = 0,
  kKeyOnly = 1,          // +50; no current-key change, no post-read hook
  kLockWait = 2,         // +400; a locked record is waited for
  kLockNoWait = 3,       // +400; a locked record answers 84 or 85 at once
  kLockCounter = 4,      // as 2
  kEntryLockWait = 5,    // the application lock on the EntryKey first, waiting
  kEntryLockNoWait = 6,  // as 5 without waiting for the application lock
  kNoBias = 7,
};

// The raw call with key length 255. For open and create the key buffer holds a
// program path, passed on as the path the file system knows.
int CallRecordManager(int operation, void* positionBlock, void* data, uint32_t* length,
                      void* keyBuffer, int keyNumber);

int OpenDataFile(DataFileNumber file, int openMode, const char* ownerName, int shareMode,
                 FileTable& table, int quiet);
int CloseDataFile(DataFileNumber file, FileTable& table);
int GetRecord(int operation, DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
              int keyNumber, int lockType, FileTable& table);
int GetVariableRecord(int operation, DataFileNumber file, void* data, uint32_t* length,
                      void* keyBuffer, int keyNumber, int lockType, FileTable& table);
int InsertRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table);
int UpdateRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table);
// length: the caller's buffer size (at least 4); a conflict re-read never writes
// beyond it.
int DeleteRecord(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                 int keyNumber, FileTable& table);
int UnlockRecord(DataFileNumber file, void* data, uint32_t* length, int keyNumber,
                 FileTable& table);
int GetRecordPosition(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                      int keyNumber, FileTable& table);
int GetRecordDirect(DataFileNumber file, void* data, uint32_t* length, void* keyBuffer,
                    int keyNumber, int lockType, FileTable& table);
int StepFirstRecord(DataFileNumber file, void* data, uint32_t* length, FileTable& table);
int StepNextRecord(DataFileNumber file, void* data, uint32_t* length, FileTable& table);
// buffer: 729 bytes. Without withCount the record count is left 0, sparing a
// server folder the count of the file's records.
int GetFileStat(DataFileNumber file, void* buffer, FileTable& table, bool withCount = true);
int SetFileOwner(DataFileNumber file, const char* ownerName, FileTable& table);
int StopRecordManager();

// Many records written for one action of the user (a fixture, a restore, a
// conversion, an import) go in as one commit of each file they touch: begin,
// the writes, then end (they all reach the files) or abort (none does). Single
// edits are written without a group, each on its own when its call returns.
// The record manager's status: 37 when a group is already open, 39 for an end or
// abort without one.
int BeginRecordGroup();
int EndRecordGroup();
int AbortRecordGroup();
// major × 100 + minor; text (may be null) receives "06.15N". -1002 when no record
// manager is present, 0 after any other failure.
int GetRecordManagerVersion(char* text);

// Shows message 32933 with the status and the file's display name (followed by
// `detail`, Windows-1252, when given); returns 1 and shows nothing while
// RecordErrorsSuppressed is set.
// A status 2 while a folder's database server is lost shows no box of its own:
// the loss is told once (message 33886 with the reason, shown from the event
// loop rather than from inside the operation), and the server is tried again
// every few seconds (RetryLostServers) until it answers.
int ReportRecordError(int status, int severity, int32_t displayText, std::string_view detail = {});
// Tries to reach the lost servers again; once every one answers, the windows
// are brought up to date (OnServerBack) and true is answered.
bool RetryLostServers();

// The file kind of the id counter and the change log: the number itself below 29,
// the descriptor's kind for dynamic slots.
int32_t GetFileKind(DataFileNumber file, const FileTable& table);
int32_t GetFileKind(DataFileNumber file);

// Mode 1 gives merge mode 3, 2 gives 4, 3 gives 8; others leave it unchanged.
void SetEntryMergeMode(int mode);
int GetEntryMergeMode();

void* GetFileWorkBuffer(DataFileNumber file, FileTable& table);
// Nothing when the buffer exists; -1 after reporting 32777 when memory runs out.
int AllocateFileWorkBuffer(DataFileNumber file, uint32_t size, FileTable& table);
void FreeFileWorkBuffer(DataFileNumber file, FileTable& table);

// Statuses 22 and 54 of reads are reported only while this is on (on at start).
void SetReportShortReads(int on);
int GetReportShortReads();

// While set, ReportRecordError shows nothing; set for good at the end of a
// Windows session.
extern int RecordErrorsSuppressed;
// Set while a record-manager error is on the screen.
extern int RecordErrorShowing;

// The pause before an open answered 20 is tried again (2,000 ms by default).
// Tests put a function of their own here; null restores the real pause.
using OpenRetryPause = void (*)(int milliseconds);
void SetOpenRetryPause(OpenRetryPause pause);
