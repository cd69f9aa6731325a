#pragma once
// The record manager: indexed data files of fixed- and variable-length records,
// reached through one call entry that takes an operation code, the caller's
// 128-byte position block, a data buffer with its length, a key buffer and a key
// number, and returns a status (record_manager_codes.h). Each data file is one
// SQLite database at the path the caller gives; its layout is this engine's own.

#include <cstdint>

#include "platform/recordmanager/record_manager_codes.h"  // IWYU pragma: export

inline constexpr int kPositionBlockSize = 128;

// The call entry's implementation. The real engine is installed at start; tests of
// the layers above put a scripted fake in its place.
class RecordManager {
 public:
  virtual ~RecordManager();
  virtual int Call(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                   void* keyBuffer, int keyLength, int keyNumber) = 0;
};

// Installs `manager` as the one the call entry goes to and returns the previous one
// (the caller keeps ownership of both). Null puts the real engine back.
RecordManager* SetRecordManager(RecordManager* manager);

// The real engine (never null).
RecordManager* DefaultRecordManager();

// The call entry. positionBlock: the caller's 128 bytes, zero before open; the
// engine keeps only a handle in it. dataLength: in, the size of the data buffer or
// of the data to write; out, the bytes returned. keyLength: the key buffer's size
// (255 from the call layer).
int RecordManagerCall(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                      void* keyBuffer, int keyLength, int keyNumber);
