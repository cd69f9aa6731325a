#pragma once
// Writing (and reading back) dBASE III tables, one file per writer: the planner
// export hands its entries and appointments to the outside planner program in
// such files. The writer shows no messages; every operation keeps its error code
// in the writer and returns it.
//
// The life of a writer: DbfCreate, DbfSetField for each field, DbfOpen, then
// DbfSetFieldValue and DbfAppendRecord per record (or DbfReadRecord), DbfClose,
// which writes the record count and today's date into the header.

#include "platform/files/file_replacement.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Error codes; 0 is success.
inline constexpr int kDbfNoWriterMemory = 1;
inline constexpr int kDbfNoDescriptorMemory = 2;
inline constexpr int kDbfNoDeletedFlagMemory = 3;
inline constexpr int kDbfNoFieldMemory = 4;
inline constexpr int kDbfNoRecordMemory = 5;
inline constexpr int kDbfSeekEndFailed = 6;
inline constexpr int kDbfEndMarkFailed = 7;
inline constexpr int kDbfNoSuchField = 8;
inline constexpr int kDbfDecimalsNotNumeric = 9;
inline constexpr int kDbfReadRecordFailed = 10;
inline constexpr int kDbfNoFileNamed = 11;
inline constexpr int kDbfCopyFailed = 12;
inline constexpr int kDbfCannotOpen = 13;
inline constexpr int kDbfCloseInputFailed = 14;
inline constexpr int kDbfSeekAppendFailed = 15;
inline constexpr int kDbfReadHeaderFailed = 16;
inline constexpr int kDbfWrongVersion = 17;
inline constexpr int kDbfCannotMakeReader = 18;
inline constexpr int kDbfRecordLengthMismatch = 19;
inline constexpr int kDbfNoTerminator = 20;
inline constexpr int kDbfSeekRecordsFailed = 21;
// A number did not fit its field; the field holds asterisks instead of a cut
// number that would read as another value.
inline constexpr int kDbfNumberTooWide = 22;
inline constexpr int kDbfSeekHeaderFailed = 23;
inline constexpr int kDbfWriteHeaderFailed = 24;
inline constexpr int kDbfWriteRecordFailed = 25;
// The finished table could not take the old file's place (the old file is kept).
inline constexpr int kDbfReplaceFailed = 26;

// One field. Entry 0 of a writer's table is the deletion mark, the pseudo-field
// "deleted?" of type '*'.
struct DbfField {
  std::string name;  // at most 10 characters
  char type = ' ';   // C, D, L, M, N; blank until defined
  uint32_t dataAddress = 0;  // kept from a file that was read
  uint8_t decimals = 0;
  uint8_t reserved[14] = {};  // kept from a file that was read
  int32_t width = 0;
  int32_t offset = 1;  // in the record, after the deletion mark
  std::string format;  // the printf format of the field's typed value
};

struct DbfWriter {
  std::FILE* file = nullptr;
  // A new table is written beside the file it replaces and takes its place only
  // when DbfClose has finished it: a cut leaves the old table whole.
  std::unique_ptr<FileReplacement> replacement;
  char mode = 0;  // 'r' reading, 'w' writing
  uint8_t version = 0x03;
  int error = 0;
  int32_t recordCount = 0;
  int64_t position = 0;
  int32_t headerLength = 0;
  int32_t recordLength = 1;
  int32_t fieldCount = 0;
  std::vector<char> record;
  uint8_t headerImage[32] = {};
  std::vector<DbfField> fields;
  std::string path;  // the file open, for its memo file and its end
};

// The value of one field: a text passes for any type (C and D fields take only
// texts); a flag (deletion mark, L) or memo block number (M); a real (N).
using DbfValue = std::variant<std::string, int32_t, double>;

// The hook every failure passes through; answers the code.
int DbfError(int code);

// A writer for fieldCount fields whose record buffer holds recordBufferLength
// bytes (it grows with the fields when they need more). Null when it cannot be
// made.
std::unique_ptr<DbfWriter> DbfCreate(int fieldCount, int32_t recordBufferLength);
// Defines field `number` (from 1). An empty name, a type of 0 or a negative width
// or decimals leaves that part as it was; a new width moves the later fields.
// Decimals other than 0 go only to type N (error 9, and the rest is still set).
// 0, or 8 for a number outside 1 to the field count.
int DbfSetField(DbfWriter& writer, int number, const char* name, char type, int32_t width,
                int32_t decimals);
// Opens the writer's file in one of four forms:
//  - only an input: reads its header and fields (mode 'r');
//  - only an output: a new file from the defined fields (mode 'w'); a table with a
//    memo field gets version 0x83 and an empty memo file (.DBT) beside it;
//  - the same path twice: appends after the file's last whole record;
//  - two paths: a new output with the input's fields and records, to which the
//    writer then appends.
// 0 or the error code; a failure closes every file it opened.
int DbfOpen(DbfWriter& writer, const char* inputPath, const char* outputPath);
// Places a value into the record buffer, filling the field with blanks first.
// Field 0 is the deletion mark. 0, or 8 for a wrong number, or 22 for a number
// too wide for its field.
int DbfSetFieldValue(DbfWriter& writer, int number, const DbfValue& value);
// Writes the record buffer as the next record. 0 or 25.
int DbfAppendRecord(DbfWriter& writer);
// Reads the next record into the record buffer. 0 or 10.
int DbfReadRecord(DbfWriter& writer);
// The field's bytes in the record buffer, as stored (padded with blanks); empty
// for a wrong number.
std::string DbfFieldText(const DbfWriter& writer, int number);
// A writing writer ends the file with 0x1A after its last whole record and
// rewrites the header with the record count; then the file is closed and the
// tables freed. 0 or the writer's error code.
int DbfClose(DbfWriter& writer);

int DbfWriteHeader(DbfWriter& writer);
int DbfReadHeader(DbfWriter& writer);
