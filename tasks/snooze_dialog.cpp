/*
 * Runs the modal dialog that puts off an alarm. OK turns the checked choice into a delay and
 * stores the end of the snooze in the main timer's state; RunSnoozeDialog then answers 1, and 0
 * for any other ending or a screen that fails to load.
 */
#include <cstdint>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_timer_tick.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "tasks/task_alarm_dialog.h"

namespace {

constexpr int kSnoozeScreen = 292;
constexpr std::uint16_t kSnoozeHelp = 51356;
constexpr int kFirstChoice = 102;
// The delay of each choice 102 to 109, in seconds.
constexpr int kDelays[] = {300, 600, 900, 1200, 1800, 2700, 3600, 7200};

PVSCREEN snoozeScreen = 0;

LRESULT SnoozeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kSnoozeHelp);
    CheckDlgButton(window, kFirstChoice, 1);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    int delay = kDelays[0];
    // Control ids run parallel to the table: choice 104 is index 2, so 900 seconds. With nothing
    // checked the first delay stands.
    for (int i = 0; i < static_cast<int>(std::size(kDelays)); ++i)
      if (IsDlgButtonChecked(window, kFirstChoice + i)) delay = kDelays[i];
    // The clock is in milliseconds and the delays in seconds, hence the division before adding.
    MainTimer().snoozeUntil = ReadClockMilliseconds() / 1000 + delay;
    PvEndScreen(snoozeScreen, 1);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunSnoozeDialog(HWND owner) {
  snoozeScreen = PvLoadScreen(nullptr, kSnoozeScreen, owner, &SnoozeProc);
  if (snoozeScreen == 0) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(snoozeScreen);
  snoozeScreen = 0;
  PopHelpContext();
  return result == 1 ? 1 : 0;
}
