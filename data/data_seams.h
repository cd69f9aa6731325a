#pragma once
// What the data layer needs from libraries above it. Each is a function the higher
// library installs at start-up (the program installs them all in one place, the
// shell's InstallProgramSeams); until then a stand-in answers so that no record
// operation ever waits for something that will not come. Each seam names the
// library that fills it in.

#include <cstdint>

#include "data/file_table.h"

// Waits for a record or file locked by another user: begin (file, status, kind 1
// opening or 2 other) → non-zero when the wait runs; poll → non-zero when the user
// cancelled; end. The stand-in lets one retry through and then answers cancelled.
// Filled in by the dialog fields (core/fields) with the core's lock-wait window.
struct LockWaitSeam {
  int (*begin)(DataFileNumber file, int status, int kind);
  int (*poll)();
  void (*end)();
};
void SetLockWaitSeam(const LockWaitSeam& seam);
int BeginLockWait(DataFileNumber file, int status, int kind);
int PollLockWait();
void EndLockWait();

// The outside calendar hook told about appointments written (insert 0, modify 1,
// delete 2) with the appointment's RecordId. Filled in by the integration
// library's outside hooks; without it nobody is told.
enum CalendarHookEvent { kCalendarInsert = 0, kCalendarModify = 1, kCalendarDelete = 2 };
using CalendarHookSeam = void (*)(CalendarHookEvent event, int32_t databaseNumber,
                                  int32_t sequenceNumber);
void SetCalendarHookSeam(CalendarHookSeam seam);
CalendarHookSeam GetCalendarHookSeam();
void NotifyCalendarHook(CalendarHookEvent event, int32_t databaseNumber,
                        int32_t sequenceNumber);

// The main window's caption. Filled in by the shell.
using MainWindowTitleSeam = void (*)(const char* caption);
void SetMainWindowTitleSeam(MainWindowTitleSeam seam);
void SendMainWindowTitle(const char* caption);

// Looks for data files of an older generation without current ones in a folder
// named on the command line and lets the user refuse their conversion: non-zero
// when refused. The stand-in finds nothing to convert. Filled in by the folder
// conversion (folders).
using FolderConversionCheckSeam = int (*)(const char* folder);
void SetFolderConversionCheckSeam(FolderConversionCheckSeam seam);
FolderConversionCheckSeam GetFolderConversionCheckSeam();
int CheckFolderConversion(const char* folder);

// The busy window's lines and its Cancel button, used while indexes are built.
// Filled in by the dialog fields (core/fields) with the core's busy window.
struct BusyWindowSeam {
  void (*setLine)(int line, const char* text);
  int (*step)();  // lets the window process its messages; non-zero when cancelled
};
void SetBusyWindowSeam(const BusyWindowSeam& seam);
void SetBusyLine(int line, const char* text);
int StepBusyWindow();

// The folder password prompt: (owner, password out of 13 bytes, three text
// numbers or -1) → 1 confirmed, 0 cancelled. The stand-in answers cancelled.
// Filled in by the dialog fields (core/fields).
using FolderPasswordSeam = int (*)(void* owner, char* password, int32_t text1, int32_t text2,
                                   int32_t text3);
void SetFolderPasswordSeam(FolderPasswordSeam seam);
int AskFolderPassword(void* owner, char* password, int32_t text1, int32_t text2, int32_t text3);

// The system's default printer for a folder's first user: its device text and port,
// and when it has a driver, its default font and whether it offers a scalable
// "Arial". Filled in by the shell; false when the system has no default printer.
struct DefaultPrinterInfo {
  char device[80];
  char port[128];
  bool hasDriver;
  char fontFace[40];
  int16_t fontPoints;
  bool hasScalableArial;
};
using DefaultPrinterSeam = bool (*)(DefaultPrinterInfo* info);
void SetDefaultPrinterSeam(DefaultPrinterSeam seam);
bool GetDefaultPrinterInfo(DefaultPrinterInfo* info);

// Forgets the cached regional formats and repaints the data windows. Filled in by
// the shell.
using RegionalSettingsSeam = void (*)();
void SetRegionalSettingsSeam(RegionalSettingsSeam seam);
void OnRegionalSettingsChanged();

// A folder on a database server whose server refused the password: asks the
// user for the password again (the data file's path, why the server refused,
// in the program's code page) and keeps the one the server takes in libpq's
// password file → 1; 0 when the user cancelled. The stand-in answers 0 without
// asking. Filled in by the folders library.
using ServerPasswordSeam = int (*)(const char* path, const char* problem);
void SetServerPasswordSeam(ServerPasswordSeam seam);
int AskServerPassword(const char* path, const char* problem);

// A lost database server answers again: the windows show the folder's records
// afresh. Filled in by the shell.
using ServerBackSeam = void (*)();
void SetServerBackSeam(ServerBackSeam seam);
void OnServerBack();

// Whether a seam holds a function of its filling library rather than the stand-in
// (the start-up wiring's test asks).
enum class DataSeam {
  kLockWait,
  kCalendarHook,
  kMainWindowTitle,
  kFolderConversionCheck,
  kBusyWindow,
  kFolderPassword,
  kDefaultPrinter,
  kRegionalSettings,
  kServerPassword,
  kServerBack,
};
bool IsDataSeamInstalled(DataSeam seam);
