#pragma once
// Long operations run on the user-interface thread and keep the user informed and
// able to cancel: every so many steps they call in here, which updates a small
// modeless window and handles the waiting messages, so that the window repaints and
// its Cancel button works. Three families:
//  - the wait cursor around short work;
//  - the busy window (screen 100): four text lines and Cancel, driven by a step
//    counter and an optional callback of the caller;
//  - the progress dialog (screen 160): a percentage bar, a status line and Cancel,
//    driven by positions.
// Both windows hold the alarm check off while they are up. One busy window and one
// progress dialog exist at a time; beginning another replaces the state.
//
// Cancel never interrupts the caller: it sets the flag that the next step returns,
// and the caller then ends the window as usual.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

// ---- Wait cursor -------------------------------------------------------------------
// Calls do not nest: a second WaitCursorOn while the hourglass is up does nothing,
// and the first WaitCursorOff puts the previous cursor back.
void WaitCursorOn();
void WaitCursorOff();

// ---- Busy window -------------------------------------------------------------------
// The caller's callback: code 0 for a periodic step (value: the step number or the
// value given to PollBusy), 1 at the end (EndBusy), 2 when a message for the list
// window being filled arrives while messages are handled.
enum BusyCallbackCode { kBusyStep = 0, kBusyEnd = 1, kBusyListMessage = 2 };
using BusyCallback = std::function<void(int code, HWND window, int32_t value)>;

// Kinds choose the three text lines; kind 3 shows no window.
//   1: 392/393/394   2: 396/401/400   4: 398/400/401   5: 401/401/401
//   6: 956/401/400   7: 1145/401/401  8: 1149/401/401
// Kinds 1, 2, 4, 5 and 6 disable the main frame as well as the owner.
// The window is owned by `owner`, or by the main frame when none is given.
// Result: 1 when the window was made, 0 when not; kind 3 answers 1, any kind
// without a window 0.
int BeginBusy(HWND owner, BusyCallback callback, int32_t period, int kind);

// One step of the caller's work: the callback runs when the step counter, taken
// before this step, exceeds the period (so with period N the callbacks come at the
// (N+2)-th step and then every N+1 steps); then messages are handled. Returns the
// cancel flag.
int StepBusy(HWND listWindow);
// As StepBusy, but the counter is raised first (callbacks at the (N+1)-th call and
// then every N calls) and the callback gets `value`.
int PollBusy(HWND listWindow, int32_t value);
// Handles the waiting messages without a callback; returns the cancel flag.
int PumpBusyMessages();
// The record manager's lock wait calls this for every message it handles: a
// message for the list being filled goes to the callback as code 2.
void ForwardBusyListMessage(HWND window);

// Line 1 to 4 of the busy window (fields 102 to 105); any other value is taken as
// a field number of the screen. The text is in the data files' code page.
void SetBusyText(int line, const char* text);
int32_t SetBusyStepCount(int32_t count);  // the old value
int32_t SetBusyPeriod(int32_t period);    // the old value
HWND GetBusyWindow();
int BusyCancelled();  // the cancel flag as the next step returns it

// The callback (1, owner, step number), the main frame and the owner enabled, the
// window destroyed, the alarm check put back as it was.
void EndBusy(HWND owner);
// As EndBusy, but the main frame stays as it is.
void EndBusyForWindow(HWND owner);
// Without the callback: the owner enabled, the window destroyed, the alarm check
// put back.
void CloseBusyWindow(HWND owner);
void DismissBusyWindow(HWND owner);

// Loads screen 100 owned by `owner` with the three text numbers as its lines;
// 1 when shown, 0 when not (a screen that cannot be loaded reports nothing, one
// that cannot be shown reports the failure).
int CreateBusyWindow(HWND owner, int32_t text1, int32_t text2, int32_t text3);

// The show switch, on at start: when off, a new busy window keeps the visibility
// of its template and Cancel does not get the focus. Returns the old value.
bool SetBusyWindowShowing(bool on);

// Handles every waiting message (no cancel flag, no callback).
void PumpPendingMessages();

// ---- Progress dialog ---------------------------------------------------------------
// Positions and ranges are unsigned 32-bit; both 0 while no dialog is up.
// The owner (and with `disableFrame` the main frame) is disabled. Returns 1, also
// when the dialog could not be made (the steps then only handle messages).
int BeginProgress(HWND owner, bool disableFrame, uint32_t range);
int BeginProgressWithTitle(HWND owner, bool disableFrame, uint32_t range, int32_t titleText);
// Moves the bar and handles the waiting messages; returns the cancel flag.
int StepProgress(uint32_t position);
// A new range from position 0; the status line shows the text unless it is -1.
void ResetProgress(uint32_t range, int32_t text);
void SetProgressText(const char* text);
// Unless cancelled, the full bar is shown for half a second first.
void EndProgress(HWND owner, bool enableFrame);
HWND GetProgressWindow();
int ProgressCancelled();

// The wait before the full bar goes away; tests replace it (null: the real wait).
using ProgressPause = void (*)(int milliseconds);
void SetProgressPause(ProgressPause pause);

// ---- Percentage bar ----------------------------------------------------------------
// The window class of the progress dialog's bar. Messages: 3024 sets the range
// (lParam), 3025 the position (lParam); the bar repaints only when the whole
// percentage changes.
inline constexpr char kPercentBarClass[] = "CrvPercentBar";
inline constexpr UINT kPercentBarSetRange = 3024;
inline constexpr UINT kPercentBarSetPosition = 3025;
void RegisterPercentBarClass();
// How often a bar has painted itself (tests see that a step repainted or not).
int PercentBarPaintCount(HWND bar);

// ---- The modeless windows' common dialog procedure ---------------------------------
// The busy window, the progress dialog and the lock wait share one pattern: centred
// on the screen, Cancel sets their cancel flag, Close is swallowed, a help context
// while active (0 for none).
struct WaitDialogKind {
  int* cancelFlag;
  uint16_t helpContext;
  // Extra work on WM_INITDIALOG with its lParam.
  void (*initialise)(HWND dialog, intptr_t initParam);
};
intptr_t WaitDialogProcedure(const WaitDialogKind& kind, HWND dialog, UINT message, uintptr_t wParam,
                             intptr_t lParam);
// Ends a modeless screen of these windows and destroys its window at once (the run
// time alone would only hide it until the event loop runs); both are cleared.
void DestroyWaitScreen(intptr_t& screen, HWND& window);
