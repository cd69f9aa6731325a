#pragma once
// Extended gets: many records read in one call, filtered inside the record
// manager and reduced to the fields the caller needs (list loaders, searches);
// the record counts of files 1 and 2; and the application lock that marks an
// Address Book entry as being edited (a locked lock record in file 2).

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "data/file_table.h"

// One extended get as its owner describes it; built by CreateExtendedGetFilter and
// run any number of times.
struct ExtendedGetFilter {
  uint16_t descriptorLength;  // of the request part, computed at each run
  char header[2];             // "UC" after a positioning get, "EG" otherwise
  uint16_t maxRejects;
  uint16_t termCount;
  uint8_t* buffer;            // request and answer, kept between runs of one size
  uint32_t bufferSize;
  uint16_t termBytes;
  uint8_t* terms;             // the terms in wire form
  uint16_t recordCount;       // records to return per run
  uint16_t fieldCount;
  uint16_t extractedLength;   // sum of the extracted fields' lengths
  uint8_t* fields;            // 4 bytes each: length, offset
  uint32_t nextOffset;        // where the next returned record starts in the answer
  uint16_t nextIndex;         // returned records taken out so far
  uint32_t answerLength;      // bytes of the answer (0: nothing to take out)
};

// Data types of filter terms.
inline constexpr int kFilterSignedInteger = 1;
inline constexpr int kFilterZString = 11;
inline constexpr int kFilterUnsignedBinary = 14;

ExtendedGetFilter* CreateExtendedGetFilter(int recordCount, int maxRejects);
// value: field-length bytes (with comparison bit 64: the other field's 2-byte
// offset). 1, or 0 when the filter is null or memory runs out (the filter stays
// as it was).
int AddFilterTerm(ExtendedGetFilter* filter, int dataType, int fieldLength, int fieldOffset,
                  int comparison, int connector, const void* value);
// The same with a small number as the value (a 16-bit integer at the start of
// field-length zero bytes), or with comparison bit 64 the other field's offset.
int AddFilterTermNumber(ExtendedGetFilter* filter, int dataType, int fieldLength, int fieldOffset,
                        int comparison, int connector, uint16_t value);
int AddExtractorField(ExtendedGetFilter* filter, int offset, int length);
// Drops the extracted fields and the built buffer; the terms stay.
void ResetExtractorFields(ExtendedGetFilter* filter);
void FreeExtendedGetFilter(ExtendedGetFilter* filter);

// limits: null, or {maximum reject count, record count} replacing the filter's.
// 0, or 9 at the end (end of file, or the filter's limit reached). The records
// returned together with a 9 are taken out with NextExtractedRecord like any
// others; after any other failure nothing is left to take out.
int RunExtendedGet(int operation, int positioningOperation, DataFileNumber file,
                   ExtendedGetFilter* filter, void* positionData, uint32_t* length,
                   void* keyBuffer, int keyNumber, const uint16_t* limits, FileTable& table);
// Where the byte at recordOffset of a record lies within each returned record's
// extracted bytes (in the first field that holds it), or -1 when no field does.
int ExtractedFieldPlace(const ExtendedGetFilter* filter, uint16_t recordOffset);
// The extracted bytes of each returned record not yet taken out of the answer,
// in order, to look ahead at what the next takes will bring.
template <class Visit>
void ForEachPendingExtractedRecord(const ExtendedGetFilter* filter, Visit visit);
// Copies from `blank` into `record` (both `size` bytes) the bytes the filter's
// extract writes, so that a record read before leaves nothing in them.
void BlankExtractedFields(const ExtendedGetFilter* filter, void* record, const void* blank, uint32_t size);
// Copies the next returned record's fields to their offsets in `record`; 0, or 9
// when none is left (the buffer is then untouched). position: null or the
// record's 4-byte position.
int NextExtractedRecord(ExtendedGetFilter* filter, DataFileNumber file, void* record,
                        uint32_t* position, FileTable& table);

// A loader's batches: RunNextBatch runs the next extended get (operation 36
// forwards, 37 backwards, from the key buffer's position) unless the last one
// ended them; *ended is set when one answers 9, its records still to be taken
// out. 0, 9 when they had ended, or the status that stopped the get.
int RunNextBatch(int operation, DataFileNumber file, ExtendedGetFilter* filter, bool* ended,
                 void* keyBuffer, int keyNumber, FileTable& table);
// The next record of the batches, a new batch read when the last is used up:
// 0, 9 when none is left, or the status that stopped the get.
int NextBatchedRecord(int operation, DataFileNumber file, ExtendedGetFilter* filter, bool* ended,
                      void* record, uint32_t* position, void* keyBuffer, int keyNumber,
                      FileTable& table);
// The term that keeps an entry's records: the zero-terminated entry id at
// `offset` equal to `entryId` under the alternate collating sequence, as the
// keys compare ids.
int AddEntryIdTerm(ExtendedGetFilter* filter, int offset, const char* entryId, int connector);

// Number of records of file 1 (2), 0 on failure; keyCount receives its keys.
uint32_t GetEntryCount(int* keyCount);
uint32_t GetFieldValueCount(int* keyCount);

// The application lock of an entry: lock type 2 waits for another user's lock, 3
// answers 84 at once. 0 when held. The lock record is made when missing.
int LockEntryKey(DataFileNumber file, const void* entryKey, int lockType, FileTable& table);
int LockEntryKey(DataFileNumber file, const void* entryKey, int lockType);
// Deletes the lock record (dropping the lock); the status of its read (4: none).
int ReleaseEntryKeyLock(DataFileNumber file, const void* entryKey, FileTable& table);
int ReleaseEntryKeyLock(DataFileNumber file, const void* entryKey);
// Releases every record lock held through the file's position block; 0.
int UnlockAllRecords(DataFileNumber file, FileTable& table);
int UnlockAllRecords(DataFileNumber file);

// The application lock taken by the gets with lock types 5 and 6 before they read
// (entryKey: the start of their key buffer), on file 2 of the same table; wait: 1
// waits for another user's lock. 0 or the status. File 2 is opened for it when
// the caller has not, and stays open while the lock may be held.
int TakeEntryApplicationLock(const void* entryKey, int wait, FileTable& table);
// Drops it again after a read that found no record.
void ReleaseEntryApplicationLock(const void* entryKey, FileTable& table);

template <class Visit>
void ForEachPendingExtractedRecord(const ExtendedGetFilter* filter, Visit visit) {
  if (!filter || filter->answerLength < 2) return;
  const uint8_t* answer = filter->buffer;
  uint16_t count;
  std::memcpy(&count, answer, 2);
  uint32_t at = filter->nextOffset;
  // Each returned record: its 2-byte length and 4-byte position, then its bytes.
  for (uint16_t i = filter->nextIndex; i < count && at + 6 <= filter->answerLength; ++i) {
    uint16_t length;
    std::memcpy(&length, answer + at, 2);
    at += 6;
    const uint32_t size = std::min<uint32_t>(length, filter->answerLength - at);
    visit(answer + at, size);
    at += size;
  }
}
