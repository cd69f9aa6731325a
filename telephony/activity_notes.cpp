/*
 * Writes the activity timer's notes at the start and completes them at the stop. WriteTimerNotes
 * fills one record, inserts it for the entry, the user or both, and returns the record positions,
 * where 0 stands for no note. FinishTimerNotes takes those positions back and has FinishNoteAt
 * reread each note under a lock, extend its text and store it again. The positions are the only
 * link between the two steps, so the caller keeps them while the activity runs.
 */
#include "telephony/activity_notes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "addressbook/windows/notes_pane.h"
#include "core/date_time.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "telephony/call_clock.h"
#include "telephony/timer_notes.h"

namespace {

constexpr std::uint16_t kActivityNoteType = 3;
constexpr std::uint32_t kNoteStartedChange = 4096;
constexpr std::uint32_t kNoteFinishedChange = 8192;

// Reads the note at the position with a lock, finishes its text and writes it
// back when `mayWrite` agrees; the lock is released in any case.
void FinishNoteAt(std::uint32_t position, const std::string& subject, const std::string& duration,
                  const std::function<bool()>& mayWrite) {
  auto note = std::make_unique<NoteRecord>();
  // The direct read takes the wanted position from the start of the record buffer, then overwrites
  // it with the record.
  std::memcpy(note.get(), &position, sizeof position);
  std::uint32_t length = sizeof(NoteRecord);
  char key[kNoteKeySize] = {};
  if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kLockWait, MainFileTable()) != 0) return;
  std::string text(note->text, strnlen(note->text, sizeof note->text - 1));
  // The text is finished in a local copy first, so mayWrite, which touches the entry, is not asked
  // for a note that stays as stored.
  if (FinishActivityNoteText(text, subject, duration) && mayWrite()) {
    std::memset(note->text, 0, sizeof note->text);
    std::memcpy(note->text, text.data(), std::min(text.size(), sizeof note->text - 1));
    // The stored length follows the text: 20 characters give kNoteTextOffset + 20 bytes, the
    // closing zero not counted.
    length = static_cast<std::uint32_t>(strnlen(note->text, sizeof note->text - 1)) + kNoteTextOffset;
    UpdateRecord(kNoteFile, note.get(), &length, key, 0, MainFileTable());
  }
  std::uint32_t locked = position;
  length = sizeof locked;
  UnlockRecord(kNoteFile, &locked, &length, rm::kUnlockOne, MainFileTable());
}

}  // namespace

int InsertNoteAt(NoteRecord& note, std::uint32_t& position) {
  std::uint32_t length = static_cast<std::uint32_t>(strnlen(note.text, sizeof note.text - 1)) + kNoteTextOffset;
  char key[kNoteKeySize] = {};
  if (int status = InsertRecord(kNoteFile, &note, &length, key, 0, MainFileTable())) return status;
  length = sizeof position;
  // Must follow the insert directly, since it asks for the position of the file's current record.
  return GetRecordPosition(kNoteFile, &position, &length, key, 0, MainFileTable());
}

TimerNotePositions WriteTimerNotes(int mode, bool mayAddNotes, const char* entryId, std::uint16_t contact,
                                   const std::string& entryName, const std::string& subject) {
  TimerNotePositions positions;
  // Mode 3 without the right to add passes this test and still writes the personal note.
  if (mode == 0 || (mode == 1 && !mayAddNotes)) return positions;
  if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return positions;
  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  note->noteType = kActivityNoteType;
  note->noteDateValue = GetTodayDate();
  note->noteTimeValue = GetCurrentClockTime();
  const std::string text = TimerStartNoteText(entryName, subject);
  std::memcpy(note->text, text.data(), std::min(text.size(), sizeof note->text - 1));

  // The entry is touched before the insert; if that fails, or the id is null or empty, no entry
  // note is written.
  if ((mode == 1 || mode == 3) && mayAddNotes && entryId && entryId[0] &&
      TouchEntryRecord(kNoteStartedChange, entryId, contact, 0) == 0) {
    note->entry = MakeEntryKey(entryId, contact);
    if (InsertNoteAt(*note, positions.entry) == 0) AddNoteToNotesPane(entryId, contact, *note, positions.entry);
    else positions.entry = 0;
  }
  if (mode == 2 || mode == 3) {
    // A reference, not a copy: the personal note reuses the same date, time and text under the
    // user's own key, so it has to come after the entry note.
    NoteRecord& own = *note;
    own.entry = MakeEntryKey(CurrentUserId, 0);
    own.noteFlag = 0;
    if (InsertNoteAt(own, positions.personal) != 0) positions.personal = 0;
  }
  return positions;
}

void FinishTimerNotes(TimerNotePositions& positions, const char* entryId, std::uint16_t contact,
                      const std::string& subject, std::int64_t seconds) {
  const std::string duration = DurationText(seconds);
  if (positions.entry)
    FinishNoteAt(positions.entry, subject, duration, [&] {
      return TouchEntryRecord(kNoteFinishedChange, entryId, contact, 0) == 0;
    });
  if (positions.personal) FinishNoteAt(positions.personal, subject, duration, [] { return true; });
  // With both positions back at 0, a second call changes no note.
  positions = TimerNotePositions{};
}
