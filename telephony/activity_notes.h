#pragma once
// The activity notes of the activity timer: written when the activity starts (on
// the entry, as the user's personal note, or both, by the user's timer note
// mode) and given the subject and the duration when it stops.

#include <cstdint>
#include <string>

struct NoteRecord;

// Inserts the note into the notes file (its text's length decides the stored
// length) and gives its position. 0 or the status.
int InsertNoteAt(NoteRecord& note, std::uint32_t& position);

struct TimerNotePositions {
  std::uint32_t entry = 0;     // the note on the entry, 0 when none was written
  std::uint32_t personal = 0;  // the user's personal note
};

// Modes: 0 no notes, 1 on the entry, 2 a personal note, 3 both. Without the right
// to add notes no entry note is written (and mode 1 writes nothing).
TimerNotePositions WriteTimerNotes(int mode, bool mayAddNotes, const char* entryId, std::uint16_t contact,
                                   const std::string& entryName, const std::string& subject);
// Adds the subject and the duration to each note written (a note that has
// reached its greatest length stays as stored) and forgets the positions.
void FinishTimerNotes(TimerNotePositions& positions, const char* entryId, std::uint16_t contact,
                      const std::string& subject, std::int64_t seconds);
