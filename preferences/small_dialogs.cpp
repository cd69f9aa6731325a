/*
 * Runs two modal screens, starts programs and hands out time stamps. A command line, given by the
 * caller or typed into the screen, goes through Launch to the installed launcher or, with none
 * installed, to RunCommandLine. Both screens share one dialog procedure that centers them and
 * pushes their help context, which the function running the screen pops once the modal loop ends.
 */
#include "preferences/small_dialogs.h"

#include <QWidget>
#include <cstring>
#include <string>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr std::uint16_t kRunProgramHelp = 51310;
constexpr std::uint16_t kInfoBoxHelp = 51390;
constexpr std::size_t kLongestCommandLine = 264;
constexpr int kCommandLineField = 102;
constexpr int kMinimizeThisBox = 104;
constexpr int kStartMinimizedBox = 105;
constexpr int kNewInstanceBox = 106;
constexpr int kShowNormal = 1;
constexpr int kShowMinimizedNoActivate = 7;

INT_PTR CenteredScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, std::uint16_t help) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(dialog);
    PushHelpContext(help);
    // Ends the wait cursor that RunProgramDialog shows while its screen loads.
    SetCursor(nullptr);
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

INT_PTR RunProgramProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CenteredScreenProc(dialog, message, wParam, lParam, kRunProgramHelp);
}

INT_PTR InfoBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CenteredScreenProc(dialog, message, wParam, lParam, kInfoBoxHelp);
}

void SetMainWindowMinimized(bool minimized) {
  QWidget* frame = GetMainFrameWindow().widget();
  if (!frame) return;
  if (minimized) frame->showMinimized();
  else frame->showNormal();
}

// Starts the command line with the options chosen; a failure is reported with
// the command line and puts this program's window back.
RunProgramLauncher& Launcher() {
  // Being local, it is constructed on first use, so it can be set even during another file's
  // static initialization.
  static RunProgramLauncher launcher;
  return launcher;
}

int Launch(const std::string& commandLine, bool minimizeThis, bool startMinimized, bool newInstance) {
  if (minimizeThis) SetMainWindowMinimized(true);
  // The launcher takes newInstance before startMinimized, the reverse of Launch's own order, and
  // the compiler would not notice two swapped bools. The plain start has no use for newInstance.
  const int result = Launcher() ? Launcher()(commandLine, newInstance, startMinimized)
                                : RunCommandLine(commandLine.c_str(), startMinimized ? kShowMinimizedNoActivate : kShowNormal);
  // Results from 32 up count as started: 31 shows the message and brings back a window minimized
  // above, 32 does neither.
  if (result < 32) {
    if (minimizeThis) SetMainWindowMinimized(false);
    ShowInfoMessage(kProgramNotStartedMessage, commandLine.c_str());
  }
  return result;
}

}  // namespace

int RunProgramDialog(HWND owner, const char* commandLine) {
  if (commandLine) {
    if (!commandLine[0]) return 1;
    return Launch(commandLine, false, false, false);
  }
  SetCursor(LoadStandardCursor(IDC_WAIT));
  const PVSCREEN screen = PvLoadScreen(nullptr, kRunProgramScreen, owner, &RunProgramProc);
  if (!screen) {
    SetCursor(nullptr);
    ReportDialogCreateFailure();
    return 0;
  }
  // This buffer and the three flags are bound to the screen by address, so they must live until
  // PvRunModal returns. The text holds 264 characters and a terminator.
  char text[kLongestCommandLine + 1] = {};
  std::int32_t minimizeThis = 0, startMinimized = 0, newInstance = 0;
  PvSetHook(screen, &ScreenKeyHook);
  PvBindField(screen, kCommandLineField, text, sizeof text);
  PvBindField(screen, kMinimizeThisBox, &minimizeThis, sizeof minimizeThis);
  PvBindField(screen, kStartMinimizedBox, &startMinimized, sizeof startMinimized);
  PvBindField(screen, kNewInstanceBox, &newInstance, sizeof newInstance);
  const INT_PTR result = PvRunModal(screen);
  // Matches the push made at WM_INITDIALOG and comes before the result is tested, so OK and Cancel
  // both pass it.
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (result != IDOK) return 0;
  // The 1 for an empty line is below 32, so a caller can tell it from a successful start.
  if (!text[0]) return 1;
  return Launch(text, minimizeThis != 0, startMinimized != 0, newInstance != 0);
}

void SetRunProgramLauncher(RunProgramLauncher launcher) { Launcher() = std::move(launcher); }
const RunProgramLauncher& GetRunProgramLauncher() { return Launcher(); }

int RunInfoBox(HWND owner) {
  const PVSCREEN screen = PvLoadScreen(nullptr, kInfoBoxScreen, owner, &InfoBoxProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return static_cast<int>(result);
}

// The stamp is stored without a check of the pointer, so value must not be null.
int FormatClockValue(std::uint32_t* value) {
  *value = MakeTimeStamp();
  return 1;
}
