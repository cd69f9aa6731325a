#pragma once
// Purging old notes and documents in bulk. Notes: every note of a date range (of
// all kinds or of one) that the user may delete goes; Journal notes, notes the
// user may not see and private notes the protect setting keeps from others stay.
// Documents: every document of an entry in the range that the user may see and
// delete goes; documents of no entry (the company library's) always stay.

#include <functional>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

inline constexpr int kNotePurgeScreen = 319;
inline constexpr int kDocumentPurgeScreen = 320;
inline constexpr int kCommandPurgeNotes = 10305;
inline constexpr int kCommandPurgeDocuments = 10306;

// Bits of the user's Documents rights word.
inline constexpr unsigned kDocumentsRightDelete = 0x8;

struct PurgeRange {
    CalendarDate start{-1, -1, -1};
    CalendarDate end{-1, -1, -1};
    // Notes: the note kind, -1 all or 1 to 5. Documents: 1 for the documents of
    // every owner, 0 for those the user may see.
    int option = -1;
};

// The current user's Documents rights word.
unsigned DocumentsRights();
// Whether the user may ask for the documents of every owner: only the
// administrator, and only with the right to see the private records of others.
bool MayPurgeAllDocuments();

// The range screens; 1 for OK, 0 otherwise.
int RunNotePurgeScreen(HWND owner, PurgeRange* range);
int RunDocumentPurgeScreen(HWND owner, PurgeRange* range);
// Delete the records of a completed range; `cancelled` is asked after every
// record with the count so far. The number deleted, or -1 when the user may not
// delete notes (documents).
int PurgeNotes(const PurgeRange& range, const std::function<bool(int deleted)>& cancelled);
int PurgeDocuments(const PurgeRange& range, const std::function<bool(int deleted)>& cancelled);
// Commands 10305 and 10306: the screen, the question, the purge in a busy window,
// and the Notes (Documents) window listing again. 0.
int DeleteNotesByDateRange(HWND owner);
int DeleteDocumentsByDateRange(HWND owner);
