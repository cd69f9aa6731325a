/*
 * Runs the program's periodic work from one timer procedure, with its counters in a program-wide
 * `state` and calls to higher libraries through `seams`. A tick first posts due bar repaints,
 * then, unless a folder is being opened, serves the tool windows, counts towards the next tip and
 * either raises the tick count or takes the long step, which resets it. The alarm check may show
 * dialogs that handle messages, so a tick can start inside another.
 */
#include "core/main_timer_tick.h"

#include "core/alarm_check_gate.h"
#include "core/date_time.h"
#include "core/main_frame_seams.h"
#include "core/tool_windows.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_messages.h"

#include <QGuiApplication>
#include <utility>

namespace {

inline constexpr int32_t kTipPeriod = 1200;
inline constexpr int32_t kLastShortTick = 60;
inline constexpr int kSmartTipKind = 1;

MainTimerState state;
MainTimerSeams seams;

void SendIfOpen(HWND window, unsigned message) {
  if (IsWindow(window)) SendMessage(window, message);
}

bool MouseButtonDown() {
  if (seams.mouseButtonDown) return seams.mouseButtonDown();
  return (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) != 0;
}

bool FolderOpen() { return seams.folderOpen && seams.folderOpen(); }

void LongStep(HWND frame) {
  if (seams.statusLineWindow) SendIfOpen(seams.statusLineWindow(), kToolWindowTickMessage);
  if (IsWindow(frame)) SendMessage(frame, WM_TIMER, 0, 0);
  const int64_t now = ReadClockMilliseconds() / 1000;
  if (state.snoozeUntil != 0 && now >= state.snoozeUntil) state.snoozeUntil = 0;
  if (state.snoozeUntil == 0 && AlarmCheckEnabled && FolderOpen() && state.alarmsOn &&
      state.alarmsSuppressed == 0 && !MouseButtonDown() && seams.runAlarmCheck) {
    // Cleared around the call, so ticks that arrive while the check shows its own dialogs skip the
    // check.
    AlarmCheckEnabled = false;
    seams.runAlarmCheck(frame);
    AlarmCheckEnabled = true;
  }
  state.tickCount = 0;
}

}  // namespace

MainTimerState& MainTimer() { return state; }

void SetMainTimerSeams(MainTimerSeams newSeams) { seams = std::move(newSeams); }
MainTimerSeams& GetMainTimerSeams() { return seams; }

void MainTimerTick(HWND, unsigned, std::uintptr_t, std::uint32_t) {
  const HWND frame = GetMainFrameWindow();
  if (state.barRepaintRequest && state.tickCount % state.requestPeriod == 0) {
    state.barRepaintRequest = 0;
    if (IsWindow(frame)) PostMessage(frame, kRepaintFrameBarsMessage);
  }
  if (!state.barRepaintDone && state.tickCount % state.donePeriod == 0) {
    state.barRepaintDone = 1;
    if (IsWindow(frame)) PostMessage(frame, kRepaintFrameBarsMessage);
  }
  if (state.folderOpening) return;
  // A cycle has 62 ticks, an even number, so the alternation goes on unbroken from tick 61 to tick
  // 0.
  const bool evenTick = state.tickCount % 2 == 0;
  if (evenTick) {
    SendIfOpen(PhoneDialer, kToolWindowTickMessage);
    SendIfOpen(ActivityTimer, kToolWindowTickMessage);
  }
  SendIfOpen(CallerIdWindow, kToolWindowTickMessage);
  if (evenTick && seams.paintPhoneLogAlert) seams.paintPhoneLogAlert();
  // Starting from 1, the counter stands at 1200 after 1199 ticks; the 1200th shows the tip and
  // sets it back to 1.
  if (state.tipCounter % kTipPeriod == 0) {
    if (seams.showNextSmartTip) seams.showNextSmartTip(kSmartTipKind);
    state.tipCounter = 1;
  } else {
    ++state.tipCounter;
  }
  if (seams.bindFocusedListWindow) seams.bindFocusedListWindow();
  if (FolderOpen() && seams.swapFrameTimerValue) seams.swapFrameTimerValue(1);
  // Counts 0 to 60 leave here; a count of 61 goes on to the long step.
  if (state.tickCount <= kLastShortTick) {
    ++state.tickCount;
    return;
  }
  LongStep(frame);
}

bool StartMainTimer(HWND frame) {
  return SetTimer(frame, kMainTimerId, kMainTimerPeriodMs, &MainTimerTick) != 0;
}
