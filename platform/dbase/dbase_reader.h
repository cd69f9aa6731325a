#pragma once
// Reading dBASE tables and their memo files: dBASE III (versions 0x03 and 0x83, .DBT
// memos ended by Ctrl-Z), dBASE IV (.DBT memos whose blocks carry their own length)
// and FoxPro (version 0xF5, .FPT memos); field types C, N, D, L and M. The calls
// keep the shape the import was written against: a status of 0 means done, handles
// are small numbers, paths are full paths as the file system's bytes.
//
// Every length and block number a file states is checked against the file's size
// before it is used, so a damaged file gives a status, never a read past its end.

#include <cstdint>
#include <string>

using DbHandle = std::int32_t;

// Statuses; 0 is success.
inline constexpr int kDbNotOpen = 1;          // the file cannot be opened or read
inline constexpr int kDbBadHeader = 2;        // header, descriptors or lengths do not fit the file
inline constexpr int kDbWrongVersion = 3;     // the version byte is not one of the mode's
inline constexpr int kDbNoSuchField = 4;      // field index out of range
inline constexpr int kDbNoSuchRecord = 5;     // record number past the last record
inline constexpr int kDbDeletedRecord = 6;    // the record is marked deleted
inline constexpr int kDbBadMemoBlock = 7;     // a memo block number or length past the memo file
inline constexpr int kDbBadHandle = 8;

// Open modes of DBOpenFile.
inline constexpr int kDbModeDbase3 = 0;
inline constexpr int kDbModeDbase4 = 2;
inline constexpr int kDbModeFoxPro = 4;

// Field description: the name, the type letter (as the 32-bit word at byte 12 of the
// 24-byte description the import was written against), the width and decimals.
struct DbFieldDescription {
  char name[12] = {};
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  std::uint32_t decimals = 0;
};

// Start-up and end of the reader; every handle still open is closed by DBTerminate.
void DBInitialize(int files, int mode);
void DBTerminate();
// Between DBInitialize and DBTerminate.
bool DBIsInitialized();

int DBOpenFile(DbHandle* handle, const std::string& path, int mode);
int DBCloseFile(DbHandle handle);
// dBASE memo files: mode 1 for dBASE III, 2 for dBASE IV.
int DBxbOpenMemo(DbHandle* memo, const std::string& path, int mode);
int DBxbCloseMemo(DbHandle memo);
// FoxPro memo files (.FPT).
int DBfpOpenMemo(DbHandle* memo, const std::string& path, int mode);
int DBfpCloseMemo(DbHandle memo);

int DBGetFieldName(DbHandle handle, std::string* name, int index);
int DBGetFieldDescription(DbHandle handle, int index, DbFieldDescription* description);
// Reads record number (from 1) into the handle's record buffer. A record marked
// deleted is read but reported with kDbDeletedRecord so that callers pass over it.
int DBGetRecord(DbHandle handle, std::int32_t number);
std::int32_t DBRecordCount(DbHandle handle);
// The field of the current record as a number; for a memo field its block number
// (0 when the field is blank).
int DBGetFieldData(DbHandle handle, int index, std::int32_t* value);
// The field of the current record as it is stored, padded with blanks.
int DBGetStrField(DbHandle handle, int index, std::string* value);
// The memo text of a block; the text has no terminator and at most its stored length.
int DBxbGetMemoRecord(DbHandle memo, std::int32_t block, std::string* text);
int DBfpGetMemoRecord(DbHandle memo, std::int32_t block, std::string* text);

