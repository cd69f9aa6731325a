#pragma once
// Notes of Address Book entries (data file 6). The text at 122 ends the stored
// part. Notes of the older layout, whose text began at 58, are moved into this
// layout as they are read.

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)
struct NoteRecord {
  RecordId id;                      // 0
  char owner[kOwnerFieldSize];      // 8: the user who wrote the note
  EntryKey entry;                   // 20
  uint16_t noteType;                // 46
  uint16_t noteFlag;                // 48
  StoredDate noteDate;              // 50
  StoredTime noteTime;              // 54
  uint16_t layoutMark;              // 58: kNoteLayoutMark in this layout
  // 60: whose note it is, the user or group the access test, the searches and
  // the hand-over of a deleted user's records go by.
  char accessOwner[kOwnerFieldSize];
  uint8_t zero72[50];               // 72
  char text[9216];                  // 122
  CalendarDate noteDateValue;       // 9338
  ClockTime noteTimeValue;          // 9350
};
#pragma pack(pop)

inline constexpr uint32_t kNoteRecordSize = 9362;
inline constexpr uint32_t kNoteTextOffset = 122;
inline constexpr uint32_t kNoteKeySize = 36;
inline constexpr uint16_t kNoteLayoutMark = 0xFFFF;
// Where the text of an older-layout note begins.
inline constexpr uint32_t kOldNoteTextOffset = 58;
static_assert(sizeof(NoteRecord) == kNoteRecordSize);
static_assert(offsetof(NoteRecord, entry.Contact_Number) == 44);
static_assert(offsetof(NoteRecord, noteType) == 46);
static_assert(offsetof(NoteRecord, noteDate) == 50);
static_assert(offsetof(NoteRecord, layoutMark) == kOldNoteTextOffset);
static_assert(offsetof(NoteRecord, accessOwner) == 60);
static_assert(offsetof(NoteRecord, zero72) == 72);
static_assert(offsetof(NoteRecord, text) == kNoteTextOffset);
static_assert(offsetof(NoteRecord, noteDateValue) == 9338);
static_assert(offsetof(NoteRecord, noteTimeValue) == 9350);

void ClearNoteKey(void* key);
// Zeroes 9,362 bytes; writer and owner CurrentUserId, note type 0, this
// layout's mark. 0.
int InitNoteRecord(void* record);
// Makes a note of an older layout, whose one owner field held both, owned by
// its writer; a group named as writer becomes MASTER.
void TakeWriterAsNoteOwner(NoteRecord* note);
// Whether the note is one of `user`'s Journal: kept under the user's own id with
// contact number 0 and written by the user. An Address Book entry may carry a
// user's id as its own (typed, imported, received); the notes others wrote on it
// are not that user's.
bool IsJournalNoteOf(const NoteRecord& note, const char* user);
// The number of notes (from the statistics of the open file 6), 0 when they cannot
// be read; keyCount receives the file's number of keys.
uint32_t GetNoteCount(int* keyCount);

int NotePreOpenHook(DataFileNumber file, FileTable& table);
void NotePostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t NotePreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                          FileTable& table);
