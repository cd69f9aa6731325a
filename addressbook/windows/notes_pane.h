#pragma once
// The notes pane: the list window of the Notes window that shows the notes of
// the entry the loader follows, and the note operations its events start:
// writing a new note, changing one, deleting the marked ones. The operations
// work on one shared note buffer, which the note editor changes in between.

#include <cstdint>
#include <functional>

#include "data/note_records.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kNotesListId = 10052;
inline constexpr int kListEventPrint = 512;

// The note the pane and the editor work on.
extern NoteRecord SharedNote;

// The note editor the pane runs on SharedNote: (parent, new note, current Address
// Book node) → 1 when the note is to be written, 0 when not. The program's is
// RunNoteEditor; a program without a user sets its own.
using NoteEditorRun = std::function<int(HWND parent, bool newNote, const ItemNode* entry)>;
void SetNoteEditorRun(NoteEditorRun run);

// The printing of the pane (event 512) is filled in by the printing library;
// until then the Notes window's print command is grey.
using NotesPanePrinter = int (*)(HWND list, HWND owner);
void SetNotesPanePrinter(NotesPanePrinter printer);
NotesPanePrinter GetNotesPanePrinter();

// Makes the pane's list window in the host; null when it cannot be made.
HWND CreateNotesPane(HWND host);
// The pane's list events: 2 and 64 add, 16 edits, 4 deletes the marked notes.
int NotesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                   void* further);

// The operations behind the events; 1 when something was written or deleted.
int AddNoteFromPane(HWND list);
int EditCurrentNote(HWND list);
int DeleteMarkedNotes(HWND list);

// Shows a note other code has just inserted (history notes, automation) when the
// pane shows its entry; the filters are not applied.
void AddNoteToNotesPane(const char* entryId, std::uint16_t contact, const NoteRecord& note, std::uint32_t position);

// The editor's next and previous buttons: writes SharedNote when it may be and its
// CRC-16 differs from crcAtLoad, then reads the next (direction 1) or previous
// (-1) note of the list into SharedNote. Whether it moved.
bool MoveToAdjacentNote(int direction, std::uint16_t crcAtLoad);
// Whether the pane's current note has a note after (direction 1) or before it.
bool HasAdjacentNote(int direction);

// The position of the note open in the editor (0 when none): the activity timer
// does not change it meanwhile.
std::uint32_t NoteOpenInEditor();
