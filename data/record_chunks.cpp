/*
 * Moves part of a record by placing a small descriptor in a buffer and handing it to the record
 * manager. The writes meet in UpdateChunk, which acts on the position block's current record; the
 * reads meet in ReadChunk, which names its record by position. Both make the call through
 * CallPastLocks, which may repeat it, so each lambda sets again whatever an attempt can overwrite.
 * The next-chunk forms and the truncation depend on where the previous chunk operation ended, so
 * the order of calls on one position block matters.
 */
#include "data/record_chunks.h"

#include <cstring>

#include "core/memory.h"
#include "data/data_seams.h"
#include "data/lock_wait.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

// Write descriptor: subfunction, chunk count, offset, length, 4 reserved bytes.
constexpr uint32_t kWriteHeadSize = 20;
// Read descriptor: position, subfunction, chunk count, offset, length; the buffer
// has 4 bytes more than the head and the chunk.
constexpr uint32_t kReadExtra = 24;
// Truncate descriptor: two 32-bit words, with no chunk data behind them.
constexpr uint32_t kTruncateLength = 8;

// Copies bytes instead of storing through a uint32_t pointer, so `at` needs no alignment.
void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// Operation 53 with `size` bytes of `buffer`. Silent: 0, 5, 103 and a lock the
// user gave up waiting for.
int UpdateChunk(DataFileNumber file, uint8_t* buffer, uint32_t size, void* keyBuffer,
                int keyNumber, FileTable& table) {
  FileDescriptor& d = table[file];
  char scratchKey[kKeyBufferSize] = {};
  // A caller without a key buffer still gives the record manager a full-sized one; what comes back
  // in it is dropped.
  void* key = keyBuffer ? keyBuffer : scratchKey;
  auto call = [&] {
    // Set afresh for each attempt, because the record manager gets its address and may change it.
    uint32_t length = size;
    return CallRecordManager(rm::kUpdateChunk, d.positionBlock, buffer, &length, key, keyNumber);
  };
  // Kept in the descriptor even when the call fails: ReadChunk looks up the current record's
  // position with this key number.
  d.currentKeyNumber = keyNumber;
  int status = CallPastLocks(file, call);
  if (status == rm::kOk || status == rm::kStatusDuplicateKey ||
      status == rm::kStatusInvalidChunkOffset || IsLockStatus(status))
    return status;
  ReportRecordError(status, 2, d.displayText);
  return status;
}

int WriteChunk(DataFileNumber file, uint32_t subfunction, uint32_t offset, const void* data,
               uint32_t length, void* keyBuffer, int keyNumber, FileTable& table) {
  // Head and data must lie in one block: 100 bytes of data take a 120-byte buffer, with the data
  // from byte 20.
  auto* buffer = static_cast<uint8_t*>(AllocateMemory(length + kWriteHeadSize));
  if (!buffer) return rm::kStatusDataBufferTooShort;
  Put32(buffer, subfunction);
  Put32(buffer + 4, 1);
  Put32(buffer + 8, offset);
  Put32(buffer + 12, length);
  Put32(buffer + 16, 0);
  // With length 0 the data pointer is not touched, so it may be null.
  if (length) std::memcpy(buffer + kWriteHeadSize, data, length);
  int status = UpdateChunk(file, buffer, length + kWriteHeadSize, keyBuffer, keyNumber, table);
  FreeMemory(buffer);
  return status;
}

int ReadChunk(DataFileNumber file, uint32_t subfunction, void* destination, uint32_t* length,
              uint32_t position, uint32_t offset, FileTable& table) {
  FileDescriptor& d = table[file];
  // The request is saved before *length is cleared, so every early return below tells the caller
  // that no bytes were read.
  const uint32_t wanted = *length;
  *length = 0;
  char key[kKeyBufferSize] = {};
  // Position 0 asks for the current record. Its position is fetched first, because the direct read
  // names a record by position only; if that fails, no chunk read is tried.
  if (position == 0) {
    uint32_t positionLength = 4;
    if (int status = GetRecordPosition(file, &position, &positionLength, key, d.currentKeyNumber,
                                       table))
      return status;
  }
  const uint32_t size = wanted + kReadExtra;
  auto* buffer = static_cast<uint8_t*>(AllocateMemory(size));
  if (!buffer) return rm::kStatusDataBufferTooShort;
  uint32_t answered = 0;
  auto call = [&] {
    // The answer arrives in the same buffer as the descriptor, so the head and the buffer size are
    // written again before each attempt.
    Put32(buffer, position);
    Put32(buffer + 4, subfunction);
    Put32(buffer + 8, 1);
    Put32(buffer + 12, offset);
    Put32(buffer + 16, wanted);
    answered = size;
    return CallRecordManager(rm::kGetDirect, d.positionBlock, buffer, &answered, key,
                             rm::kGetChunk);
  };
  int status = CallPastLocks(file, call);
  switch (status) {
    case rm::kOk:
    case rm::kStatusKeyNotFound:
    case rm::kStatusEndOfFile:
    case rm::kStatusInvalidRecordAddress:
    case rm::kStatusInvalidChunkOffset:
      break;
    default:
      // A lock status gets this far only when the wait was given up, so it is returned without a
      // message.
      if (!IsLockStatus(status)) ReportRecordError(status, 2, d.displayText);
      break;
  }
  // Only bytes the record manager says it returned, and never more than asked
  // for: after a failure the buffer still holds the descriptor.
  const bool returned = status == rm::kOk || status == rm::kStatusDataBufferTooShort ||
                        status == rm::kStatusInvalidChunkOffset;
  // For 100 bytes wanted, `answered` starts at 124. An answer of 60 copies 60 bytes; a count left
  // at 124 fails the test, so nothing is copied and *length stays 0.
  if (returned && answered <= wanted) {
    std::memcpy(destination, buffer, answered);
    *length = answered;
  }
  FreeMemory(buffer);
  return status;
}

}  // namespace

int AppendRecordChunk(DataFileNumber file, const void* data, uint32_t* length, void* keyBuffer,
                      int keyNumber, int mode, FileTable& table) {
  // Any mode other than kChunkAppendMode writes at the next position. The length is only read
  // through its pointer and is not updated.
  const uint32_t subfunction = mode == kChunkAppendMode ? rm::kChunkAppend : rm::kChunkNextInRecord;
  return WriteChunk(file, subfunction, 0, data, *length, keyBuffer, keyNumber, table);
}

int WriteRecordChunkAt(DataFileNumber file, const void* data, uint32_t length, void* keyBuffer,
                       int keyNumber, uint32_t offset, FileTable& table) {
  return WriteChunk(file, rm::kChunkDirect, offset, data, length, keyBuffer, keyNumber, table);
}

int TruncateRecordChunks(DataFileNumber file, void* keyBuffer, int keyNumber, FileTable& table) {
  uint8_t buffer[kTruncateLength];
  Put32(buffer, rm::kChunkTruncate);
  Put32(buffer + 4, 4);
  return UpdateChunk(file, buffer, kTruncateLength, keyBuffer, keyNumber, table);
}

int ReadNextRecordChunk(DataFileNumber file, void* destination, uint32_t* length,
                        uint32_t position, FileTable& table) {
  // The offset word is sent as 0 because the starting point comes from the previous chunk
  // operation.
  return ReadChunk(file, rm::kChunkNextInRecord, destination, length, position, 0, table);
}

int ReadRecordChunkAt(DataFileNumber file, void* destination, uint32_t* length,
                      uint32_t position, uint32_t offset, FileTable& table) {
  return ReadChunk(file, rm::kChunkDirect, destination, length, position, offset, table);
}
