#pragma once
// Reading and writing parts of a record without transferring all of it: saved
// lists, saved definitions and long documents are longer than one read or write.
// The writes work on the current record of the file's position block; the reads
// on the record at a position (0: the current record's).

#include <cstdint>

#include "data/file_table.h"

// Modes of AppendRecordChunk.
inline constexpr int kChunkAppendMode = 1;  // at the end of the record
inline constexpr int kChunkNextMode = 2;    // where the previous chunk operation ended

// Each returns the record manager's status: 0, 5 and 103 (offset beyond the
// record) unreported; a lock held by another user is waited for, and returned
// unreported when the user cancels; any other failure is reported.
int AppendRecordChunk(DataFileNumber file, const void* data, uint32_t* length, void* keyBuffer,
                      int keyNumber, int mode, FileTable& table);
int WriteRecordChunkAt(DataFileNumber file, const void* data, uint32_t length, void* keyBuffer,
                       int keyNumber, uint32_t offset, FileTable& table);
// Cuts the record where the previous chunk operation ended.
int TruncateRecordChunks(DataFileNumber file, void* keyBuffer, int keyNumber, FileTable& table);

// length: in, the most to read; out, the bytes read (0 when nothing was). 4, 9,
// 43 and 103 are returned unreported.
int ReadNextRecordChunk(DataFileNumber file, void* destination, uint32_t* length,
                        uint32_t position, FileTable& table);
int ReadRecordChunkAt(DataFileNumber file, void* destination, uint32_t* length,
                      uint32_t position, uint32_t offset, FileTable& table);
