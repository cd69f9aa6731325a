#pragma once
// A note written for an entry by something other than the note editor: a paste
// or a drop on the main window, and the automation object's AddNote. The insert
// checks the user's right to add notes itself, however it was reached.

#include <cstdint>
#include <string>

// The longest note text (the record's text field holds one byte more).
inline constexpr std::size_t kLongestNoteText = 9215;

// Results of AddEntryNote besides the record manager's statuses.
inline constexpr int kNoteNoRight = -1;
inline constexpr int kNoteNoText = -2;

// Writes a note of today and now with the text (Windows-1252, cut to the longest
// note) for the entry, private to `owner` when privateFlag is 1 (the writer's own
// id when owner is empty), and shows it in the Notes window when that lists the
// entry. 0 when stored.
int AddEntryNote(const char* entryId, std::uint16_t contact, const std::string& text, int privateFlag,
                 const char* owner);
