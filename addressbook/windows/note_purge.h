#pragma once
// Purging old notes in bulk: every note of a date range (of all kinds or of one)
// that the user may delete goes; Journal notes, notes the user may not see and
// private notes the protect setting keeps from others stay.

#include <functional>

#include "core/date_time.h"
#include "platform/ui/window_handle.h"

inline constexpr int kNotePurgeScreen = 319;
inline constexpr int kCommandPurgeNotes = 10305;

struct PurgeRange {
    CalendarDate start{-1, -1, -1};
    CalendarDate end{-1, -1, -1};
    int option = -1;  // the note kind: -1 all, or 1 to 5
};

// The range screen; 1 for OK, 0 otherwise.
int RunNotePurgeScreen(HWND owner, PurgeRange* range);
// Deletes the notes of a completed range; `cancelled` is asked after every note
// with the count so far. The number deleted, or -1 when the user may not delete
// notes.
int PurgeNotes(const PurgeRange& range, const std::function<bool(int deleted)>& cancelled);
// Command 10305: the screen, the question, the purge in a busy window, and the
// Notes window listing again. 0.
int DeleteNotesByDateRange(HWND owner);
