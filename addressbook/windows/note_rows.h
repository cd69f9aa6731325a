#pragma once
// The rows of the notes pane and what decides which notes it lists: the date
// range of each filter, the row kept for every listed note, the order of the
// rows, and the rights and protection of a note for the current user.

#include <cstdint>

#include "core/date_time.h"
#include "data/note_records.h"
#include "framework/item_list.h"

// The date filters of the Notes window (its document's list setting 1).
enum NoteDateFilter : int {
    kNotesToday = 0,
    kNotesThisWeek = 1,
    kNotesThisMonth = 2,
    kNotesYesterday = 3,
    kNotesAll = 4,
    kNotesSearch = 5,
};

// Bits of the user's Notes rights word.
inline constexpr unsigned kNotesRightOpen = 0x1;
inline constexpr unsigned kNotesRightAdd = 0x2;
inline constexpr unsigned kNotesRightChange = 0x4;
inline constexpr unsigned kNotesRightDelete = 0x8;

// The rows keep this much of a note's text; a longer (or exactly as long) text
// gets "..." after it.
inline constexpr int kNoteRowTextLength = 512;
// Note types 1 to 5 are named by texts 2085 to 2089; any other by 2090.
inline constexpr int kFirstNoteTypeText = 2085;
inline constexpr int kOtherNoteTypeText = 2090;
// Automatic history notes.
inline constexpr uint16_t kHistoryNoteType = 5;

struct NoteDateRange {
    CalendarDate start;
    CalendarDate end;
};
// The dates a filter covers on `today` (All: every date). The search filter has
// its own range; it answers All here.
NoteDateRange NoteDateRangeOf(int filter, const CalendarDate& today);

// The data of one row of the notes pane (owned by its node).
struct NoteRow {
    uint32_t position;  // of the note in data file 6
    CalendarDate date;
    ClockTime time;
    uint32_t insertion;  // later rows get higher numbers
    uint16_t privateFlag;
    char user[kOwnerFieldSize + 1];
    char typeName[13];
    char text[kNoteRowTextLength + 4];
};

// A new row (AllocateMemory, freed with its node) for a note read with its
// unpacked date and time; null when memory runs out.
NoteRow* MakeNoteRow(const NoteRecord& note, uint32_t position);
// Newest first by the sort column and the columns right of it, then by insertion.
int CompareNoteRows(const ItemNode* a, const ItemNode* b);
int CompareNoteTypeAhead(const ItemNode* node, const char* text, int length, int phase);
// The text of a row's column as the pane shows it.
void NoteRowColumnText(const NoteRow& row, int column, char* out, int size);

// The current user's Notes rights word and whether the user may see the private
// records of others.
unsigned NotesRights();
bool SeesOthersPrivateRecords();

// The user's setting that keeps the private records of others from being changed
// or deleted. The preferences keep it; until they say, it is off.
void SetProtectOthersPrivateRecords(bool on);
bool ProtectsOthersPrivateRecords();

// A private record (note or document) whose owner field (12 bytes, not
// terminated) is neither the user nor a group of the user's, while the protect
// setting is on: it is not to be changed or deleted.
bool IsPrivateRecordProtected(uint16_t privateFlag, const char* ownerField);
// A private note of another owner that the protect setting keeps from being
// changed or deleted: its owner is neither the user nor a group of the user's.
bool IsNoteProtected(const NoteRecord& note);
// Whether the current user may see the note (the access test on its owner).
bool MaySeeNote(const NoteRecord& note);
// A note of its writer's Journal (IsJournalNoteOf its writer).
bool IsJournalNote(const NoteRecord& note);
