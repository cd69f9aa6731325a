#pragma once
// The rows of the Journal: one JournalItem per journal note of the logged-in user
// (kept under the user's id with contact number 0, written by the user). Such a
// note belongs to no Address Book entry; only its writer lists it. The rows run newest first in
// every column, and two rows that tie keep the later-built one first.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "data/note_records.h"
#include "framework/item_list.h"

inline constexpr int kJournalColumnCount = 4;
// The row keeps this much of a note's text; a text this long or longer gets
// "..." after the cut.
inline constexpr int kJournalTextLength = 512;
inline constexpr int kJournalTypeNameSize = 12;

struct JournalItem {
    std::uint32_t position;  // of the note in data file 6: the row's identity
    CalendarDate date;
    ClockTime time;
    std::int32_t sequence;   // counts every item built in the run, the first 1
    char typeName[kJournalTypeNameSize];
    char text[kJournalTextLength + 4];
};

// Whether the logged-in user's Journal holds the note: one of the user's own
// journal notes (IsJournalNoteOf) that passes the access test. Every note the
// Journal lists, prints, changes, deletes or transfers is tested so, whatever
// position or key it was reached by.
bool IsUsersJournalNote(const NoteRecord& note);

// A row block (AllocateMemory, owned by its node) for a note read with its
// unpacked date and time; null when memory runs out.
JournalItem* MakeJournalItem(const NoteRecord& note, std::uint32_t position);
// Appends the row under the note's entry id; null (the block freed) when the
// list cannot take it.
ItemNode* AppendJournalItem(const NoteRecord& note, JournalItem* item);

inline JournalItem* JournalRow(const ItemNode* node)
{
    return node ? static_cast<JournalItem*>(node->data) : nullptr;
}

// The list's callbacks: from the sort column on every column descending (date,
// time, type name, text), then the higher sequence first; and the type-ahead
// over the sort column's text (phase 1 compares, any other copies the text out).
int CompareJournalItems(const ItemNode* a, const ItemNode* b);
int JournalTypeAhead(const ItemNode* node, const char* text, int length, int phase);

// The text of a column: 0 the date (longDate: the long form of the printout),
// 1 the time, 2 the type name, 3 the text.
std::string JournalCellText(const JournalItem& item, int column, bool longDate = false);
