#pragma once
// The Journal's screens: Search Date Range (207), Search Text (208) and the
// journal entry (209), with the note's text, date and time and the spelling check
// of the note editor.

#include "data/note_records.h"
#include "platform/ui/window_handle.h"

struct JournalFilter;

inline constexpr int kJournalDateSearchScreen = 207;
inline constexpr int kJournalTextSearchScreen = 208;
inline constexpr int kJournalEntryScreen = 209;

// Fields of the date search.
inline constexpr int kJournalFromField = 103;
inline constexpr int kJournalToField = 105;
inline constexpr int kJournalAllDatesBox = 114;
inline constexpr int kJournalDateSearchText = 113;
inline constexpr int kJournalDateTypeRadios[] = {107, 108, 109, 110, 111};
// Fields of the text search.
inline constexpr int kJournalSearchTextField = 102;
inline constexpr int kJournalTextTypeRadios[] = {104, 105, 106, 107, 108};
// Fields of the entry.
inline constexpr int kJournalEntryTextField = 101;
inline constexpr int kJournalEntryDateField = 103;
inline constexpr int kJournalEntryTimeField = 105;
inline constexpr int kJournalSpellingButton = 106;

// The note types the radios offer, in their order (0 all); type 4 is not offered.
inline constexpr int kJournalSearchTypes[] = {0, 1, 2, 3, 5};

// 1 with the filter filled (the date window, or every date; a type; a text),
// 0 cancelled or the screen could not be made (reported).
int RunJournalDateSearchScreen(HWND owner, JournalFilter* filter);
int RunJournalTextSearchScreen(HWND owner, JournalFilter* filter);
// Edits the note's text, date and time: 1 OK, 0 cancelled, -1 the screen could
// not be made (reported).
int RunJournalEntryScreen(HWND owner, NoteRecord* note);
