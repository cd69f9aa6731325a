#pragma once
// Documents of Address Book entries (data file 5): a 178-byte head followed by the
// contents. One buffer holds up to 12,288 bytes of contents; longer documents are
// read and written in chunks (record_chunks.h).

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
// The stored bytes are packed; the record is aligned, and its unpacked date and
// time start on a word boundary, so that they are read and passed as the
// CalendarDate and ClockTime they are.
struct alignas(4) DocumentRecord {
  RecordId id;                  // 0
  char owner[kOwnerFieldSize];  // 8
  EntryKey entry;               // 20
  uint16_t word46;              // 46
  uint16_t documentType;        // 48: 1 for a new folder's standard documents
  int32_t documentNumber;       // 50: 0 on insert lets the record manager number it
  char title[32];               // 54
  int32_t contentsLength;       // 86
  StoredDate documentDate;      // 90
  StoredTime documentTime;      // 94
  uint8_t unused98[80];         // 98
  uint8_t contents[12288];      // 178
  uint8_t unstored12466[2];     // 12466: not stored
  CalendarDate documentDateValue;  // 12468
  ClockTime documentTimeValue;     // 12480
};
#pragma pack(pop)

inline constexpr uint32_t kDocumentRecordSize = 12492;
inline constexpr uint32_t kDocumentHeadSize = 178;
inline constexpr uint32_t kDocumentKeySize = 28;
static_assert(sizeof(DocumentRecord) == kDocumentRecordSize);
static_assert(offsetof(DocumentRecord, entry.Contact_Number) == 44);
static_assert(offsetof(DocumentRecord, documentType) == 48);
static_assert(offsetof(DocumentRecord, documentNumber) == 50);
static_assert(offsetof(DocumentRecord, title) == 54);
static_assert(offsetof(DocumentRecord, contentsLength) == 86);
static_assert(offsetof(DocumentRecord, documentDate) == 90);
static_assert(offsetof(DocumentRecord, contents) == kDocumentHeadSize);
static_assert(offsetof(DocumentRecord, documentDateValue) == 12468);
static_assert(offsetof(DocumentRecord, documentTimeValue) == 12480);

// On in normal work: a new documents file receives the standard documents.
// Conversions, backup and restore turn it off.
extern int StandardDocumentsEnabled;

// The standard documents: resources of this type named by texts 980 to 983,
// titled by texts 990 to 993.
inline constexpr uint32_t kStandardDocumentResourceType = 300;

void ClearDocumentKey(void* key);
// Zeroes 12,490 bytes; owner CurrentUserId, words 46 and 48 zero, dated today and
// now. 0.
int InitDocumentRecord(void* record);
// The first document number from 1 that file 5 (open) does not hold; -1 when a
// read fails otherwise than with key not found (that failure is reported).
int32_t FindUnusedDocumentNumber();
// Puts the standard documents into a documents file just created; 0 or the status
// that stopped it (a document that fails does not stop the others).
int AddDefaultDocuments(DataFileNumber file, FileTable& table);

int DocumentPreOpenHook(DataFileNumber file, FileTable& table);
void DocumentCloseHook(DataFileNumber file, FileTable& table);
void DocumentPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t DocumentPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                              FileTable& table);
