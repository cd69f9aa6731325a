#include "data/data_seams.h"
#include "data/calendar_hook_suppression.h"

#include <cstring>

namespace {

// Until the lock-wait dialog is installed: one retry, then the wait counts as
// cancelled, so a lock held by another user ends the operation instead of hanging.
int pollsInWait = 0;
// Restarts the count, which all waits share, and reports the wait as running so that the caller
// goes on to poll.
int StandInBegin(DataFileNumber, int, int) {
  pollsInWait = 0;
  return 1;
}
// The first poll after a begin sees 0 and returns 0, allowing a retry; the second sees 1 and
// returns 1, cancelled.
int StandInPoll() { return pollsInWait++ > 0 ? 1 : 0; }
void StandInEnd() {}

LockWaitSeam lockWait{StandInBegin, StandInPoll, StandInEnd};
CalendarHookSeam calendarHook = nullptr;
MainWindowTitleSeam mainWindowTitle = nullptr;
BusyWindowSeam busyWindow{nullptr, nullptr};
FolderPasswordSeam folderPassword = nullptr;
DefaultPrinterSeam defaultPrinter = nullptr;
RegionalSettingsSeam regionalSettings = nullptr;
FolderConversionCheckSeam folderConversionCheck = nullptr;
ServerPasswordSeam serverPassword = nullptr;
ServerBackSeam serverBack = nullptr;

}  // namespace

void SetLockWaitSeam(const LockWaitSeam& seam) {
  lockWait = seam.begin && seam.poll && seam.end
                 ? seam
                 : LockWaitSeam{StandInBegin, StandInPoll, StandInEnd};
}
int BeginLockWait(DataFileNumber file, int status, int kind) {
  return lockWait.begin(file, status, kind);
}
int PollLockWait() { return lockWait.poll(); }
void EndLockWait() { lockWait.end(); }

// While this is non-zero, appointment changes are not passed on; they are dropped, not kept for
// later.
int CalendarHookSuppressed = 0;

void SetCalendarHookSeam(CalendarHookSeam seam) { calendarHook = seam; }
CalendarHookSeam GetCalendarHookSeam() { return calendarHook; }
void NotifyCalendarHook(CalendarHookEvent event, int32_t databaseNumber,
                        int32_t sequenceNumber) {
  if (calendarHook && !CalendarHookSuppressed) calendarHook(event, databaseNumber, sequenceNumber);
}

void SetMainWindowTitleSeam(MainWindowTitleSeam seam) { mainWindowTitle = seam; }
void SendMainWindowTitle(const char* caption) {
  if (mainWindowTitle) mainWindowTitle(caption);
}

void SetBusyWindowSeam(const BusyWindowSeam& seam) { busyWindow = seam; }
// The two functions of this seam are checked separately, so one may be installed without the
// other.
void SetBusyLine(int line, const char* text) {
  if (busyWindow.setLine) busyWindow.setLine(line, text);
}
// Without a window the answer is 0, not cancelled, so the work goes on.
int StepBusyWindow() { return busyWindow.step ? busyWindow.step() : 0; }

void SetFolderPasswordSeam(FolderPasswordSeam seam) { folderPassword = seam; }
int AskFolderPassword(void* owner, char* password, int32_t text1, int32_t text2,
                      int32_t text3) {
  // Cleared before asking, so a cancelled or missing prompt leaves an empty password and not old
  // buffer contents.
  if (password) password[0] = 0;
  return folderPassword ? folderPassword(owner, password, text1, text2, text3) : 0;
}

void SetDefaultPrinterSeam(DefaultPrinterSeam seam) { defaultPrinter = seam; }
bool GetDefaultPrinterInfo(DefaultPrinterInfo* info) {
  // Zeroed first, so without an installed function the texts are empty and the flags false. info
  // must not be null.
  std::memset(info, 0, sizeof *info);
  return defaultPrinter ? defaultPrinter(info) : false;
}

void SetRegionalSettingsSeam(RegionalSettingsSeam seam) { regionalSettings = seam; }
void OnRegionalSettingsChanged() {
  if (regionalSettings) regionalSettings();
}

void SetFolderConversionCheckSeam(FolderConversionCheckSeam seam) { folderConversionCheck = seam; }
FolderConversionCheckSeam GetFolderConversionCheckSeam() { return folderConversionCheck; }
// Without an installed check the answer is 0, which means the user refused nothing.
int CheckFolderConversion(const char* folder) {
  return folderConversionCheck ? folderConversionCheck(folder) : 0;
}

void SetServerPasswordSeam(ServerPasswordSeam seam) { serverPassword = seam; }
int AskServerPassword(const char* path, const char* problem) {
  return serverPassword ? serverPassword(path, problem) : 0;
}

void SetServerBackSeam(ServerBackSeam seam) { serverBack = seam; }
void OnServerBack() {
  if (serverBack) serverBack();
}

bool IsDataSeamInstalled(DataSeam seam) {
  switch (seam) {
    case DataSeam::kLockWait: return lockWait.begin != StandInBegin;
    case DataSeam::kCalendarHook: return calendarHook != nullptr;
    case DataSeam::kMainWindowTitle: return mainWindowTitle != nullptr;
    case DataSeam::kFolderConversionCheck: return folderConversionCheck != nullptr;
    case DataSeam::kBusyWindow: return busyWindow.setLine && busyWindow.step;
    case DataSeam::kFolderPassword: return folderPassword != nullptr;
    case DataSeam::kDefaultPrinter: return defaultPrinter != nullptr;
    case DataSeam::kRegionalSettings: return regionalSettings != nullptr;
    case DataSeam::kServerPassword: return serverPassword != nullptr;
    case DataSeam::kServerBack: return serverBack != nullptr;
  }
  // Reached only for a value outside the enumeration.
  return false;
}
