/*
 * Prepares note keys and records, converts notes between their stored and in-memory form, and
 * answers questions about them. The post-read hook first brings an older note into the present
 * layout, then unpacks date and time, and only then keeps the before image, which so holds the
 * finished record. The pre-write hook packs the same two values back, so edits belong in
 * noteDateValue and noteTimeValue.
 */
#include "data/note_records.h"

#include <cstring>

#include "core/collation.h"

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_module_helpers.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager_layouts.h"

void ClearNoteKey(void* key) { std::memset(key, 0, kNoteKeySize); }

int InitNoteRecord(void* record) {
  auto* r = static_cast<NoteRecord*>(record);
  std::memset(r, 0, sizeof *r);
  CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
  CopyTextField(r->accessOwner, sizeof r->accessOwner, CurrentUserId);
  r->noteType = 0;
  r->layoutMark = kNoteLayoutMark;
  return 0;
}

// The copy has to come first: a group name then survives in accessOwner when owner is replaced by
// MASTER.
void TakeWriterAsNoteOwner(NoteRecord* note) {
  CopyTextField(note->accessOwner, sizeof note->accessOwner, note->owner);
  if (note->owner[0] == kGroupKeyLead) CopyTextField(note->owner, sizeof note->owner, MasterUserName);
}

// 0 stands for an empty file as well as a failed read; on failure keyCount is left untouched, and
// it may be null.
uint32_t GetNoteCount(int* keyCount) {
  uint8_t stat[rm::kStatBufferSize] = {};
  if (GetFileStat(kNoteFile, stat, MainFileTable())) return 0;
  rm::FileSpecHeader head;
  std::memcpy(&head, stat, sizeof head);
  if (keyCount) *keyCount = head.keyCount;
  return head.recordCount;
}

int NotePreOpenHook(DataFileNumber file, FileTable& table) {
  if (table.IsMain() && AllocateFileWorkBuffer(file, kNoteRecordSize, table)) return -1;
  return PreOpenGlue(file, table);
}

void NotePostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<NoteRecord*>(record);
  if (r->layoutMark != kNoteLayoutMark) {
    // An older note: its text began where the layout mark is now.
    auto* bytes = static_cast<uint8_t*>(record);
    // The old text covers 58 onward, including the mark, accessOwner and zero72, so it must be
    // moved before those are written. The move is 64 bytes up (58 to 122), so a text longer than
    // that overlaps itself and needs memmove.
    const size_t n = strnlen(reinterpret_cast<const char*>(bytes + kOldNoteTextOffset),
                             sizeof r->text - 1);
    std::memmove(r->text, bytes + kOldNoteTextOffset, n);
    r->text[n] = 0;
    r->layoutMark = kNoteLayoutMark;
    std::memset(r->zero72, 0, sizeof r->zero72);
    std::memset(r->accessOwner, 0, sizeof r->accessOwner);
    // With any other noteFlag the converted note keeps an empty accessOwner.
    if (r->noteFlag == 1) TakeWriterAsNoteOwner(r);
  }
  r->noteDateValue = UnpackStoredDate(r->noteDate);
  r->noteTimeValue = UnpackStoredTime(r->noteTime);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t NotePreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                          FileTable& table) {
  auto* r = static_cast<NoteRecord*>(record);
  r->noteDate = PackStoredDate(r->noteDateValue);
  r->noteTime = PackStoredTime(r->noteTimeValue, r->noteTime);
  // The stored part ends with the text, so the unpacked values behind it at 9338 are not written;
  // they must be packed into the head beforehand.
  const uint32_t stored = TextEndedLength(r->text, kNoteTextOffset, sizeof r->text);
  AssignRecordIdOnInsert(file, operation, record, table);
  return stored;
}

bool IsJournalNoteOf(const NoteRecord& note, const char* user) {
  if (!user || !user[0] || note.entry.Contact_Number != 0) return false;
  // Each copy has one extra zero byte, because a field filled to its full width may have no
  // terminator.
  char id[sizeof note.entry.IDentification + 1] = {};
  std::memcpy(id, note.entry.IDentification, sizeof note.entry.IDentification);
  char writer[kOwnerFieldSize + 1] = {};
  std::memcpy(writer, note.owner, kOwnerFieldSize);
  return CollateCompare(id, user) == 0 && CollateCompare(writer, user) == 0;
}
