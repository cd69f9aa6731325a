#pragma once
// The main frame's timer (id 1, every 500 ms) and the program's periodic work it
// drives: delayed repaints of the frame's bars, the tool windows' refresh, the
// periodic tip, and about every 31 seconds (the long step, every 62nd tick) the
// frame's own timer message and the alarm check. The alarm check never starts
// while AlarmCheckEnabled (alarm_check_gate.h) is clear: every box, busy window,
// progress dialog and lock wait clears it while it is up, and the check clears it
// for its own dialogs.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

inline constexpr std::uintptr_t kMainTimerId = 1;
inline constexpr unsigned kMainTimerPeriodMs = 500;
// Posted to the main frame: repaint its bars.
inline constexpr unsigned kRepaintFrameBarsMessage = 2070;
// Sent to the tool windows and the status-line window: their periodic refresh.
inline constexpr unsigned kToolWindowTickMessage = 1046;

// Program-wide values of the tick.
struct MainTimerState {
  int32_t tickCount = 0;          // ticks since the last long step, 0 to 61
  int32_t barRepaintRequest = 0;  // set when a bar repaint is wanted soon
  int32_t barRepaintDone = 1;     // cleared by the frame after switching a bar
  int32_t requestPeriod = 8;
  int32_t donePeriod = 30;
  int32_t tipCounter = 1;         // the tip comes every 1,200 ticks (10 minutes)
  int32_t folderOpening = 0;      // while set, a tick only posts the repaints
  int32_t alarmsOn = 1;           // the alarm display (the command interface's switch)
  int32_t alarmsSuppressed = 0;   // the user's setting: non-zero stops the check
  int64_t snoozeUntil = 0;        // seconds since 1970 before which no check runs
};
MainTimerState& MainTimer();

// What the tick reaches in libraries above the core. Each is filled at start-up by
// the library named; an empty one is skipped.
struct MainTimerSeams {
  std::function<bool()> folderOpen;                     // data layer
  std::function<void()> bindFocusedListWindow;          // list windows
  std::function<int(int kind)> showNextSmartTip;        // window framework
  std::function<void()> paintPhoneLogAlert;             // window framework
  std::function<int32_t(int32_t)> swapFrameTimerValue;  // window framework
  std::function<HWND()> statusLineWindow;               // status line (not built yet)
  std::function<void(HWND owner)> runAlarmCheck;        // hotlist alarms (not built yet)
  // Whether the left or right mouse button is down (a drag): the platform's by default.
  std::function<bool()> mouseButtonDown;
};
void SetMainTimerSeams(MainTimerSeams seams);
MainTimerSeams& GetMainTimerSeams();

// One tick; the timer procedure's signature.
void MainTimerTick(HWND window, unsigned message, std::uintptr_t id, std::uint32_t time);
// Starts the timer on the main frame's window (the frame calls it when created).
bool StartMainTimer(HWND frame);
