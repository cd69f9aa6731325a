/*
 * Runs the record manager's extended gets, which fetch many filtered records, cut down to chosen
 * fields, in one call, and keeps the lock records that mark an entry as being edited. A caller
 * creates a filter, adds terms and extractor fields, runs it and takes the records out one by one;
 * the filter carries the request, the answer and the take-out position between these calls.
 * Request and answer share one buffer, so a new run replaces records not yet taken. The lock
 * functions find, insert or delete one special field value record per entry through the ordinary
 * single-record calls.
 */
#include "data/extended_get.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "data/data_seams.h"
#include "data/field_values.h"
#include "data/lock_wait.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace {

constexpr uint16_t kTermHeadSize = sizeof(rm::ExtendedTermHead);
constexpr uint16_t kFieldSize = sizeof(rm::ExtendedExtractorField);
// Per returned record: its 2-byte length and 4-byte position.
constexpr uint32_t kReturnedHeadSize = 6;

// Numbers go through memcpy because a term of odd length leaves whatever follows it at an odd
// address.
void Put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
uint16_t Get16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

// Zeroing answerLength with the buffer matters: NextExtractedRecord tests it before it reads the
// buffer, so a dropped answer counts as used up.
void DropBuffer(ExtendedGetFilter* filter) {
  FreeMemory(filter->buffer);
  filter->buffer = nullptr;
  filter->bufferSize = 0;
  filter->answerLength = 0;
}

// Appends a term whose value bytes `fill` writes into `valueSize` zeroed bytes.
template <typename Fill>
int AppendTerm(ExtendedGetFilter* filter, int dataType, int fieldLength, int fieldOffset,
               int comparison, int connector, Fill fill) {
  if (!filter) return 0;
  // A comparison with another field carries that field's 2-byte offset as its value, whatever the
  // field length is.
  const uint32_t valueSize =
      (comparison & rm::kCompareWithField) ? 2u : static_cast<uint32_t>(fieldLength);
  const uint32_t grown = filter->termBytes + kTermHeadSize + valueSize;
  // termBytes has 16 bits. A term that would take the total past 65,535 is refused before anything
  // in the filter changes.
  if (grown > 0xFFFF) return 0;
  auto* terms = static_cast<uint8_t*>(ReallocateMemory(filter->terms, grown));
  if (!terms) return 0;
  // Kept at once, as the old block may have moved. termBytes and termCount grow only after the
  // term is complete, so until then the new bytes do not count.
  filter->terms = terms;
  uint8_t* at = terms + filter->termBytes;
  rm::ExtendedTermHead head{};
  head.dataType = static_cast<uint8_t>(dataType);
  head.fieldLength = static_cast<uint16_t>(fieldLength);
  head.fieldOffset = static_cast<uint16_t>(fieldOffset);
  head.comparison = static_cast<uint8_t>(comparison);
  head.connector = static_cast<uint8_t>(connector);
  std::memcpy(at, &head, sizeof head);
  std::memset(at + kTermHeadSize, 0, valueSize);
  fill(at + kTermHeadSize, valueSize);
  filter->termBytes = static_cast<uint16_t>(grown);
  ++filter->termCount;
  return 1;
}

// Writes the request into the buffer; the answer of an earlier call is replaced.
void WriteRequest(ExtendedGetFilter* filter) {
  // Order in the buffer: the head (descriptor length, two letters, reject count, term count), the
  // terms, the extractor head (record count, field count), then the fields. RunExtendedGet must
  // have set descriptorLength and made the buffer large enough.
  uint8_t* at = filter->buffer;
  Put16(at, filter->descriptorLength);
  std::memcpy(at + 2, filter->header, 2);
  Put16(at + 4, filter->maxRejects);
  Put16(at + 6, filter->termCount);
  at += sizeof(rm::ExtendedGetHead);
  if (filter->termBytes) std::memcpy(at, filter->terms, filter->termBytes);
  at += filter->termBytes;
  Put16(at, filter->recordCount);
  Put16(at + 2, filter->fieldCount);
  at += sizeof(rm::ExtendedExtractorHead);
  if (filter->fieldCount) std::memcpy(at, filter->fields, filter->fieldCount * kFieldSize);
}

}  // namespace

ExtendedGetFilter* CreateExtendedGetFilter(int recordCount, int maxRejects) {
  auto* filter = static_cast<ExtendedGetFilter*>(AllocateMemory(sizeof(ExtendedGetFilter)));
  if (!filter) return nullptr;
  // The zeros are the starting state the other functions rely on: null blocks, no terms or fields,
  // and an answer length of 0, which means nothing to take out.
  std::memset(filter, 0, sizeof *filter);
  std::memcpy(filter->header, "EG", 2);
  filter->recordCount = static_cast<uint16_t>(recordCount);
  filter->maxRejects = static_cast<uint16_t>(maxRejects);
  return filter;
}

int AddFilterTerm(ExtendedGetFilter* filter, int dataType, int fieldLength, int fieldOffset,
                  int comparison, int connector, const void* value) {
  return AppendTerm(filter, dataType, fieldLength, fieldOffset, comparison, connector,
                    [&](uint8_t* out, uint32_t size) {
                      // A null value leaves the zeroed bytes as the value. Otherwise `value` must
                      // have `size` readable bytes.
                      if (value) std::memcpy(out, value, size);
                    });
}

int AddFilterTermNumber(ExtendedGetFilter* filter, int dataType, int fieldLength,
                        int fieldOffset, int comparison, int connector, uint16_t value) {
  return AppendTerm(filter, dataType, fieldLength, fieldOffset, comparison, connector,
                    [&](uint8_t* out, uint32_t size) {
                      // Longer fields keep zeros after the two bytes. A one-byte field gets the
                      // low byte: 0x0105 becomes 5.
                      if (size >= 2) Put16(out, value);
                      else if (size == 1) out[0] = static_cast<uint8_t>(value);
                    });
}

int AddExtractorField(ExtendedGetFilter* filter, int offset, int length) {
  if (!filter) return 0;
  // A field that starts where the last one ends lengthens it: the answer holds
  // the same bytes, and each record's share is copied in fewer pieces.
  if (filter->fieldCount > 0) {
    // A field is stored as its length, then its offset. With a last field of 4 bytes at offset 10,
    // adding 2 bytes at offset 14 turns it into 6 bytes at offset 10; fieldCount stays and
    // extractedLength grows by 2. A sum over 65,535 would not fit the length, so such a field is
    // added on its own.
    uint8_t* last = filter->fields + (filter->fieldCount - 1) * kFieldSize;
    const uint32_t lastLength = Get16(last);
    if (Get16(last + 2) + lastLength == static_cast<uint32_t>(offset) && lastLength + length <= 0xFFFF) {
      Put16(last, static_cast<uint16_t>(lastLength + length));
      filter->extractedLength = static_cast<uint16_t>(filter->extractedLength + length);
      DropBuffer(filter);
      return 1;
    }
  }
  const uint32_t size = (filter->fieldCount + 1u) * kFieldSize;
  auto* fields = static_cast<uint8_t*>(ReallocateMemory(filter->fields, size));
  if (!fields) return 0;
  filter->fields = fields;
  uint8_t* at = fields + filter->fieldCount * kFieldSize;
  Put16(at, static_cast<uint16_t>(length));
  Put16(at + 2, static_cast<uint16_t>(offset));
  ++filter->fieldCount;
  filter->extractedLength = static_cast<uint16_t>(filter->extractedLength + length);
  // The answer's size follows the extracted length.
  DropBuffer(filter);
  return 1;
}

void ResetExtractorFields(ExtendedGetFilter* filter) {
  if (!filter) return;
  FreeMemory(filter->fields);
  filter->fields = nullptr;
  filter->fieldCount = 0;
  filter->extractedLength = 0;
  DropBuffer(filter);
}

void FreeExtendedGetFilter(ExtendedGetFilter* filter) {
  if (!filter) return;
  FreeMemory(filter->buffer);
  FreeMemory(filter->terms);
  FreeMemory(filter->fields);
  FreeMemory(filter);
}

// Sizes the request, makes sure of a buffer, runs the positioning get if one is asked for, then
// makes the extended call through CallPastLocks and turns its status into the caller's. The
// position within the answer is reset before the first step that can fail, so a failed run does
// not leave the records of an earlier one to be taken out.
int RunExtendedGet(int operation, int positioningOperation, DataFileNumber file,
                   ExtendedGetFilter* filter, void* positionData, uint32_t* length,
                   void* keyBuffer, int keyNumber, const uint16_t* limits, FileTable& table) {
  if (!filter) return rm::kStatusInvalidOperation;
  FileDescriptor& d = table[file];
  // The first record follows the answer's 2-byte record count.
  filter->nextOffset = 2;
  filter->nextIndex = 0;
  filter->answerLength = 0;
  std::memcpy(filter->header, positioningOperation == -1 ? "EG" : "UC", 2);
  if (limits) {
    filter->maxRejects = limits[0];
    // The record count decides the answer's size, so a buffer made for another count is given up.
    // A new reject count changes no size.
    if (limits[1] != filter->recordCount) {
      DropBuffer(filter);
      filter->recordCount = limits[1];
    }
  }
  // The same sum as the bytes WriteRequest writes. It is worked out in 32 bits and checked before
  // it goes into the 16-bit descriptorLength.
  const uint32_t descriptor = sizeof(rm::ExtendedGetHead) + filter->termBytes +
                              sizeof(rm::ExtendedExtractorHead) + filter->fieldCount * kFieldSize;
  if (descriptor > 0xFFFF) return rm::kStatusInvalidDescriptor;
  filter->descriptorLength = static_cast<uint16_t>(descriptor);
  // Room for the largest answer: with 40 extracted bytes and 50 records, (40 + 6) * 50 + 2 = 2,302
  // bytes. It is at least the descriptor's length, because the request is written into the same
  // buffer.
  const uint32_t dataLength = std::max<uint32_t>(
      (filter->extractedLength + kReturnedHeadSize) * filter->recordCount + 2, descriptor);
  // Terms added since the last run may have lengthened the request. A buffer larger than needed is
  // kept, and the call is still told dataLength.
  if (filter->buffer && filter->bufferSize < dataLength) DropBuffer(filter);
  if (!filter->buffer) {
    filter->buffer = static_cast<uint8_t*>(AllocateMemory(dataLength));
    if (!filter->buffer) return rm::kStatusDataBufferTooShort;
    filter->bufferSize = dataLength;
  }

  if (positioningOperation != -1) {
    // Only a short prefix of the record comes back: the positioning get's own
    // number of bytes, which the call layer accepts as a partial record.
    uint32_t prefix = static_cast<uint32_t>(positioningOperation);
    int status = GetVariableRecord(positioningOperation, file, positionData, &prefix, keyBuffer,
                                   keyNumber, kNoLock, table);
    if (length) *length = prefix;
    // Without a position there is nothing to go on from, so the extended call is not made.
    if (status) return status;
  }

  uint32_t answered = 0;
  auto call = [&] {
    // Request and length are set anew inside the lambda, so that it can be called more than once:
    // an answer overwrites the request in the buffer, and `answered` comes back changed.
    WriteRequest(filter);
    answered = dataLength;
    return CallRecordManager(operation, d.positionBlock, filter->buffer, &answered, keyBuffer,
                             keyNumber);
  };
  // Put back below when the end of the file is reached; the other outcomes leave keyNumber as the
  // current key.
  const int previousKey = d.currentKeyNumber;
  d.currentKeyNumber = keyNumber;
  const int status = CallPastLocks(file, call);
  // The record manager wrote an answer (count first) only with these statuses;
  // otherwise the buffer still holds the request, which is nothing to take out.
  const bool answer = status == rm::kOk || status == rm::kStatusEndOfFile ||
                      status == rm::kStatusRejectCountReached ||
                      status == rm::kStatusFilterLimitReached;
  // The returned length becomes the bound for reading the answer, so it is taken over only if it
  // covers the count and does not exceed the buffer.
  if (answer && answered >= 2 && answered <= filter->bufferSize) filter->answerLength = answered;
  if (length) *length = answered;
  switch (status) {
    case rm::kOk:
      return 0;
    case rm::kStatusEndOfFile:
      d.currentKeyNumber = previousKey;
      return rm::kStatusEndOfFile;
    // The get stopped because it had passed over as many records as allowed, not because the file
    // ended. It counts as a normal batch, which may hold fewer records than asked for.
    case rm::kStatusRejectCountReached:
      return 0;
    // Callers see the same status as at the end of the file, but here the current key number is
    // not put back.
    case rm::kStatusFilterLimitReached:
      return rm::kStatusEndOfFile;
    default:
      break;
  }
  // Lock statuses go back without a report. Of the rest, a short buffer or a damaged variable part
  // is reported only while GetReportShortReads() is on.
  if (IsLockStatus(status)) return status;
  if (!((status == rm::kStatusDataBufferTooShort || status == rm::kStatusVariablePartDamaged) &&
        !GetReportShortReads()))
    ReportRecordError(status, 2, d.displayText);
  return status;
}

int ExtractedFieldPlace(const ExtendedGetFilter* filter, uint16_t recordOffset) {
  if (!filter) return -1;
  // Sums the lengths of the fields before the matching one. With 4 bytes from offset 100 and then
  // 10 bytes from offset 20, record offset 23 lies at 4 + 3 = 7.
  int place = 0;
  for (uint16_t i = 0; i < filter->fieldCount; ++i) {
    const uint16_t length = Get16(filter->fields + i * kFieldSize);
    const uint16_t offset = Get16(filter->fields + i * kFieldSize + 2);
    if (recordOffset >= offset && recordOffset < offset + length) return place + (recordOffset - offset);
    place += length;
  }
  return -1;
}

void BlankExtractedFields(const ExtendedGetFilter* filter, void* record, const void* blank, uint32_t size) {
  if (!filter) return;
  auto* out = static_cast<uint8_t*>(record);
  const auto* from = static_cast<const uint8_t*>(blank);
  for (uint16_t i = 0; i < filter->fieldCount; ++i) {
    const uint16_t fieldLength = Get16(filter->fields + i * kFieldSize);
    const uint16_t fieldOffset = Get16(filter->fields + i * kFieldSize + 2);
    // Clipped to the record: of a field of 20 bytes at offset 90, a size of 100 leaves 10 to copy.
    if (fieldOffset < size)
      std::memcpy(out + fieldOffset, from + fieldOffset, std::min<uint32_t>(fieldLength, size - fieldOffset));
  }
}

int NextExtractedRecord(ExtendedGetFilter* filter, DataFileNumber file, void* record,
                        uint32_t* position, FileTable& table) {
  if (!filter) return 0;
  // The length is tested first, since the buffer may be null when there is no answer.
  if (filter->answerLength < 2 || filter->nextIndex >= Get16(filter->buffer))
    return rm::kStatusEndOfFile;
  const uint8_t* answer = filter->buffer;
  const uint32_t end = filter->answerLength;
  uint32_t at = filter->nextOffset;
  if (at + kReturnedHeadSize > end) return rm::kStatusEndOfFile;
  uint32_t remaining = Get16(answer + at);
  if (position) std::memcpy(position, answer + at + 2, 4);
  at += kReturnedHeadSize;
  // A record that the answer cuts off yields the bytes that did arrive.
  remaining = std::min(remaining, end - at);
  // No size is passed in, so `record` must reach to the end of each extracted field.
  auto* out = static_cast<uint8_t*>(record);
  for (uint16_t i = 0; i < filter->fieldCount && remaining > 0; ++i) {
    const uint16_t fieldLength = Get16(filter->fields + i * kFieldSize);
    const uint16_t fieldOffset = Get16(filter->fields + i * kFieldSize + 2);
    // The bytes are dealt out in the order the fields were added. With fields of 4 and 10 bytes
    // and 9 bytes left, the first gets 4 and the second 5; what is not reached keeps its old
    // content in `record`.
    const uint32_t n = std::min<uint32_t>(fieldLength, remaining);
    std::memcpy(out + fieldOffset, answer + at, n);
    at += n;
    remaining -= n;
  }
  filter->nextOffset = at;
  ++filter->nextIndex;
  FileDescriptor& d = table[file];
  // The hook runs for each record taken out, not once per batch, and is told a forward extended
  // get even if the batch was read backwards.
  if (d.postRead) d.postRead(file, rm::kExtendedGetNext, record, table);
  return 0;
}

int RunNextBatch(int operation, DataFileNumber file, ExtendedGetFilter* filter, bool* ended,
                 void* keyBuffer, int keyNumber, FileTable& table) {
  // Once *ended is set no further get is made, which is what finally stops a loader's loop.
  if (!filter || *ended) return rm::kStatusEndOfFile;
  // -1 means no positioning get: the batch goes on from where the last read in this file left off,
  // so the caller must have set a position first.
  const int status = RunExtendedGet(operation, -1, file, filter, nullptr, nullptr, keyBuffer,
                                    keyNumber, nullptr, table);
  if (status == rm::kStatusEndOfFile) {
    *ended = true;
    // Answers 0 although the file has ended, because this last batch may still hold records. The
    // end is reported by the next call, through *ended.
    return 0;
  }
  return status;
}

int NextBatchedRecord(int operation, DataFileNumber file, ExtendedGetFilter* filter, bool* ended,
                      void* record, uint32_t* position, void* keyBuffer, int keyNumber,
                      FileTable& table) {
  if (!filter) return rm::kStatusEndOfFile;
  // A filter that has not run yet has an answer length of 0, so the first call falls through to
  // reading a batch.
  if (NextExtractedRecord(filter, file, record, position, table) == 0) return 0;
  if (const int status = RunNextBatch(operation, file, filter, ended, keyBuffer, keyNumber, table))
    return status;
  return NextExtractedRecord(filter, file, record, position, table);
}

int AddEntryIdTerm(ExtendedGetFilter* filter, int offset, const char* entryId, int connector) {
  char id[sizeof(EntryKey::IDentification)] = {};
  // At most the field's size is copied, and the rest stays zero because the term takes in the
  // whole array.
  std::memcpy(id, entryId, strnlen(entryId, sizeof id));
  return AddFilterTerm(filter, kFilterZString, sizeof id, offset,
                       rm::kCompareEqual | rm::kCompareAlternate, connector, id);
}

// ---- Record counts -------------------------------------------------------------------

static uint32_t RecordCountOf(DataFileNumber file, int* keyCount) {
  uint8_t stat[rm::kStatBufferSize] = {};
  // On failure the count is 0 and *keyCount is not written.
  if (GetFileStat(file, stat, MainFileTable())) return 0;
  rm::FileSpecHeader head;
  std::memcpy(&head, stat, sizeof head);
  if (keyCount) *keyCount = head.keyCount;
  return head.recordCount;
}

uint32_t GetEntryCount(int* keyCount) { return RecordCountOf(kEntryFile, keyCount); }
uint32_t GetFieldValueCount(int* keyCount) { return RecordCountOf(kFieldValueFile, keyCount); }

// ---- Application lock ----------------------------------------------------------------

namespace {

// Key 0 of file 2: the EntryKey, field number 0xFFFF, sequence 0.
void MakeLockKey(char* key, const void* entryKey) {
  std::memset(key, 0, kKeyBufferSize);
  EntryKey entry{};
  std::memcpy(&entry, entryKey, sizeof entry);
  CopyTextField(entry.IDentification, sizeof entry.IDentification, entry.IDentification);
  std::memcpy(key, &entry, sizeof entry);
  // The bytes after the field number stay zero from the memset, which gives sequence 0.
  Put16(reinterpret_cast<uint8_t*>(key) + 26, kEntryLockFieldNumber);
}

}  // namespace

int LockEntryKey(DataFileNumber file, const void* entryKey, int lockType, FileTable& table) {
  char key[kKeyBufferSize];
  MakeLockKey(key, entryKey);
  uint8_t prefix[kFieldValueRecordSize];
  auto readLocked = [&] {
    // One byte is enough, as what counts is whether the record exists and whether its lock is
    // obtained, not its content.
    uint32_t length = 1;
    return GetVariableRecord(rm::kGetEqual, file, prefix, &length, key, 0, lockType, table);
  };
  int status = readLocked();
  // Success and lock statuses both end here. Only a missing record leads on to making one.
  if (status != rm::kStatusKeyNotFound) return status;
  FieldValueRecord lock;
  InitFieldValueRecord(kNoFieldValue, &lock);
  // Taken from the built key and not from entryKey, so that the stored record carries the same
  // entry bytes as the key it is looked up by.
  std::memcpy(&lock.entry, key, sizeof lock.entry);
  lock.fieldNumber = kEntryLockFieldNumber;
  uint32_t length = kFieldValueRecordSize;
  // Another user may have made it just now (5): that is returned, as any failure.
  status = InsertRecord(file, &lock, &length, key, 0, table);
  if (status) return status;
  // The insert was handed the key buffer, so it is built again. The insert itself asks for no
  // lock; this second read takes it, and may still fail if another user was quicker.
  MakeLockKey(key, entryKey);
  return readLocked();
}

int LockEntryKey(DataFileNumber file, const void* entryKey, int lockType) {
  return LockEntryKey(file, entryKey, lockType, MainFileTable());
}

int ReleaseEntryKeyLock(DataFileNumber file, const void* entryKey, FileTable& table) {
  char key[kKeyBufferSize];
  MakeLockKey(key, entryKey);
  FieldValueRecord lock;
  uint32_t length = kFieldValueRecordSize;
  int status = GetVariableRecord(rm::kGetEqual, file, &lock, &length, key, 0, kNoLock, table);
  if (status) return status;
  // The read may have changed the length, so it is set again for the delete, whose own status is
  // not passed on.
  length = kFieldValueRecordSize;
  DeleteRecord(file, &lock, &length, key, 0, table);
  return status;
}

int ReleaseEntryKeyLock(DataFileNumber file, const void* entryKey) {
  return ReleaseEntryKeyLock(file, entryKey, MainFileTable());
}

int UnlockAllRecords(DataFileNumber file, FileTable& table) {
  UnlockRecord(file, nullptr, nullptr, rm::kUnlockAll, table);
  return 0;
}

int UnlockAllRecords(DataFileNumber file) { return UnlockAllRecords(file, MainFileTable()); }

int TakeEntryApplicationLock(const void* entryKey, int wait, FileTable& table) {
  // The lock lives on file 2's position block of the table.
  if (table[kFieldValueFile].openCount <= 0) {
    // An open made here is not undone here, even if taking the lock then fails.
    if (int status = OpenDataFile(kFieldValueFile, rm::kOpenNormal, "", 0, table, 0)) return status;
  }
  return LockEntryKey(kFieldValueFile, entryKey, wait ? kLockWait : kLockNoWait, table);
}

void ReleaseEntryApplicationLock(const void* entryKey, FileTable& table) {
  // Taking the lock may have failed at opening file 2, in which case there is nothing to look up
  // or delete.
  if (table[kFieldValueFile].openCount > 0) ReleaseEntryKeyLock(kFieldValueFile, entryKey, table);
}
