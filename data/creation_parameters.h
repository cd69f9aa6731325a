#pragma once
// The creation parameters of a folder's data files (record length, page size, file
// flags, keys and their segments, the alternate collating sequence "UPPER") and the
// create hook that makes a missing file from them.

#include <cstdint>
#include <span>
#include <vector>

#include "data/file_table.h"

// One key segment as written in the parameter tables: offset counted from 0.
struct SegmentParameter {
  uint8_t key;         // key number, counted from 0
  uint16_t keyFlags;   // duplicates 1, modifiable 2, null key 8, any-segment null 512
  uint16_t length;
  uint16_t offset;
  uint8_t type;        // 14 binary and 0 string (written as the standard types: flag 4,
                       // or none), or an extended type written with flag 256: 11 zstring,
                       // 3 date, 4 time, 2 float, 15 autoincrement
  bool upper;          // compared through the alternate collating sequence
  uint8_t nullValue;
};

struct FileCreationParameters {
  uint16_t recordLength;  // the fixed part: the shortest record the file takes
  uint16_t pageSize;
  uint16_t fileFlags;
  uint16_t keyCount;
  std::span<const SegmentParameter> segments;
};

// The parameters of a fixed file's kind (0 to 27 but 14); null for others.
const FileCreationParameters* GetCreationParameters(DataFileNumber kind);

// The create buffer: 16-byte head, 16 bytes per segment, the 265-byte collating
// sequence (0xAC, "UPPER   ", the collation table in use).
std::vector<uint8_t> BuildCreateBuffer(const FileCreationParameters& parameters);

// Creates the file of a descriptor (not overwriting an existing one) from the
// parameters of its kind; a failure is reported with the file's display name and
// returned.
int CreateFileFromParameters(DataFileNumber file, FileTable& table);

// Create hook of the fixed files that have one. After the file is made, the users
// file gets its master user and settings record, the documents file its standard
// documents (while StandardDocumentsEnabled is on) and the factor file its default
// factor records.
int CreateHookFromParameters(DataFileNumber file, FileTable& table);
