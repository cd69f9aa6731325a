/*
 * Runs the window shown while a file or record lock is waited for. BeginLockWaitWindow blocks the
 * user's other windows and prepares a hidden dialog, PollLockWaitWindow is called repeatedly to
 * reveal it after a delay and to report a cancel, and EndLockWaitWindow undoes the blocking. All
 * three share the single static wait, so waits cannot nest: a second begin would overwrite the
 * saved state of the first.
 */
#include "core/lock_wait_window.h"

#include "core/alarm_check_gate.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <chrono>
#include <utility>

namespace {

inline constexpr int kLockWaitScreen = 109;
inline constexpr uint16_t kHelpLockWait = 51336;
inline constexpr int kRecordLocked = 84;
inline constexpr int kRecordShowDelayMs = 500;
inline constexpr int kFileShowDelayMs = 2000;
inline constexpr int kPollMs = 100;

struct LockWaitState {
  int cancel = 0;
  int64_t start = 0;
  int showDelay = 0;
  PVSCREEN screen = 0;
  HWND dialog;
  bool shown = false;
  HWND owner;
  HWND frame;  // the main window, when the wait disabled it
  bool savedAlarm = true;
};
LockWaitState wait;
LockWaitTiming timing;

int64_t Now() {
  if (timing.now) return timing.now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Pause(int milliseconds) {
  if (timing.pause) return timing.pause(milliseconds, &wait.cancel);
  // Messages are pumped during the pause so the dialog stays responsive, and a cancel ends the
  // pause early.
  PumpMessagesFor(milliseconds, [] { return wait.cancel != 0; });
}

void InitialiseLockWait(HWND dialog, intptr_t kind) {
  if (kind == kLockWaitOpening) {
    SetDlgItemText(dialog, 102, GetText(1346));
    SetDlgItemText(dialog, 104, GetText(1347));
  }
}

const WaitDialogKind kLockWaitDialog{&wait.cancel, kHelpLockWait, &InitialiseLockWait};

}  // namespace

int CreateLockWaitDialog(HWND owner, int kind) {
  const PVSCREEN screen = PvLoadScreen(
      nullptr, kLockWaitScreen, owner,
      [](HWND d, UINT m, WPARAM w, LPARAM l) { return WaitDialogProcedure(kLockWaitDialog, d, m, w, l); },
      kind);
  const HWND dialog = screen ? PvShowModeless(screen) : HWND();
  if (!dialog) {
    // wait.screen is set only on success, so a screen loaded without a window has to be ended
    // here.
    if (screen) PvEndScreen(screen, 0);
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetUserData(screen, kind);
  // Made hidden: a quick lock passes without the user seeing anything.
  ShowWindow(dialog, false);
  wait.screen = screen;
  wait.dialog = dialog;
  return 1;
}

int BeginLockWaitWindow(int status, int kind) {
  // Saved before it is switched off, so that checks already off stay off after the wait.
  wait.savedAlarm = AlarmCheckEnabled;
  AlarmCheckEnabled = false;
  wait.cancel = 0;
  wait.shown = false;
  HWND owner = BeginMessageBox();
  WaitCursorOff();
  const HWND busyWindow = GetBusyWindow();
  if (busyWindow && IsWindowVisible(busyWindow) && IsWindowEnabled(busyWindow)) owner = busyWindow;
  wait.owner = owner;
  if (IsWindow(owner)) EnableWindow(owner, false);
  // A wait inside a screen that is still being set up (its record read before it
  // shows) has no modal screen yet to keep the user out of the main window, where
  // a click would start another operation in the middle of this one.
  const HWND frame = GetMainFrameWindow();
  // Recorded only when this wait disables it; a frame that was already disabled stays so at the
  // end.
  wait.frame = IsWindow(frame) && frame != owner && IsWindowEnabled(frame) ? frame : HWND();
  if (wait.frame) EnableWindow(wait.frame, false);
  PumpPendingMessages();
  CreateLockWaitDialog(owner, kind);
  // Started after the dialog is made, so the time that takes does not count towards the delay.
  wait.start = Now();
  wait.showDelay = status == kRecordLocked ? kRecordShowDelayMs : kFileShowDelayMs;
  return 1;
}

int PollLockWaitWindow() {
  // Checked before the pause: with pauses of exactly 100 ms, a record wait is still hidden at 500
  // ms and appears at 600.
  if (!wait.shown && wait.dialog && Now() - wait.start > wait.showDelay) {
    wait.shown = true;
    ShowWindow(wait.dialog, true);
    SetFocus(GetDlgItem(wait.dialog, IDCANCEL));
    UpdateWindow(wait.dialog);
  }
  Pause(kPollMs);
  return wait.cancel;
}

void EndLockWaitWindow() {
  // Messages ran during the wait, so either window may be gone by now; hence the IsWindow checks.
  if (IsWindow(wait.frame)) EnableWindow(wait.frame, true);
  wait.frame = HWND();
  if (IsWindow(wait.owner)) EnableWindow(wait.owner, true);
  EndMessageBox();
  DestroyWaitScreen(wait.screen, wait.dialog);
  wait.owner = HWND();
  AlarmCheckEnabled = wait.savedAlarm;
}

HWND GetLockWaitDialog() { return IsWindow(wait.dialog) ? wait.dialog : HWND(); }

// Change it between waits only, as wait.start was read from the clock in force at the beginning.
void SetLockWaitTiming(LockWaitTiming newTiming) { timing = std::move(newTiming); }
