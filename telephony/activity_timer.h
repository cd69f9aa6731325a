#pragma once
// The activity timer: times work done for the current Address Book entry.
// Starting writes an activity note at once (on the entry, as the user's personal
// note, or both, by the user's timer note mode); stopping adds the subject and
// the time worked, pauses left out. While it runs its caption shows the running
// time. Closing a running timer leaves its note without a duration.

#include <cstdint>

#include "platform/ui/window_handle.h"
#include "telephony/call_clock.h"

// Command 10166 opens the timer idle, 10237 opens and starts it. An open timer is
// brought forward. Returns the window, or a null handle when it cannot open.
HWND ShowActivityTimer(HWND owner, bool startAtOnce);
bool IsActivityTimerRunning();
// The timer's clock (for its caption and its tests).
const CallClock& ActivityTimerClock();
// The positions of the notes the running activity wrote at its start (0 when
// none): the entry's and the user's personal one.
void ActivityTimerNotePositions(std::uint32_t* entryNote, std::uint32_t* personalNote);

// The button ids of screen 200.
inline constexpr int kTimerSubjectField = 102;
inline constexpr int kTimerCloseButton = 105;
inline constexpr int kTimerStartButton = 106;
inline constexpr int kTimerPauseButton = 107;
inline constexpr int kTimerRestartButton = 108;
inline constexpr int kTimerEntryNameField = 110;
