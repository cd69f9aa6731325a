#pragma once
// The wait for a record or a file that another user holds. The record manager's
// callers retry their call between two polls; the user sees nothing for a quick
// lock, and after the show delay (500 ms for a locked record, 2 s for a locked
// file) a small modeless dialog (screen 109) that says what is waited for and
// offers Cancel. One wait at a time: the state is program-wide.
//
// The data layer reaches these through its lock-wait seam, which the dialog
// fields library fills at start-up (InstallFieldSeams).

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

inline constexpr int kLockWaitOpening = 1;  // a file being opened: the file wording
inline constexpr int kLockWaitRecord = 2;   // every other operation

// Starts a wait for `status` (84 a record: 500 ms before the dialog shows; any
// other: 2 s). The alarm check is held off, the owner (the busy window when one is
// shown and enabled, else the message-box owner) disabled, and the dialog made
// hidden. Always non-zero.
int BeginLockWaitWindow(int status, int kind);
// Shows the dialog once the delay has passed, then handles messages for about
// 100 ms or until Cancel; returns the cancel flag.
int PollLockWaitWindow();
// Ends the wait whatever its outcome: owner enabled, dialog gone, alarm check back.
void EndLockWaitWindow();
// Screen 109 owned by `owner`, hidden; 1, or 0 after the dialog-creation failure
// box. The wait then still runs but cannot be cancelled.
int CreateLockWaitDialog(HWND owner, int kind);
// The wait's dialog (null when none or not made).
HWND GetLockWaitDialog();

// The clock of the show delay and the pause of a poll; tests replace them (null:
// the steady clock and the message pump's wait).
struct LockWaitTiming {
  std::function<int64_t()> now;                                         // milliseconds
  std::function<void(int milliseconds, const int* cancelFlag)> pause;  // handles messages meanwhile
};
void SetLockWaitTiming(LockWaitTiming timing);
