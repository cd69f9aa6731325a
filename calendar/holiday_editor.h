#pragma once
// The Holiday Editor (dialog 109) and its details dialog (130): holidays of one
// date or of every year are added, changed, found, stepped through and deleted
// in the holiday file. Both dialogs are the program's own and come from its own
// module CRVWIN.res, not the resource module, whose 109 and 130 are other
// screens.

#include "platform/ui/window_handle.h"

// The program's own dialog module: the file and its templates.
inline constexpr const char* kProgramOwnModuleFile = "CRVWIN.res";
inline constexpr int kHolidayEditorTemplate = 109;
inline constexpr int kHolidayDetailsTemplate = 130;

// The work of the main frame's command 10428: while the Calendar is open the
// holiday file is its own, and the command only says so; otherwise the file is
// opened exclusively, the editor runs modally and the file is closed. 1 when the
// editor ran, 0 when it could not.
int RunHolidayEditor(HWND owner);

// The details dialog's modes.
enum class HolidayDetailsMode { kAdd = 1, kUpdate = 2, kGoTo = 3 };

// What the details dialog starts with and, on OK, what it gives back: day, month
// and year (all -1 for empty boxes; year 9999 for every year) and the text.
struct HolidayDetails {
  int day = -1;
  int month = -1;
  int year = -1;
  char text[30] = {};
};

// Runs the details dialog over the open holiday file. On OK in Add and Update
// any holiday the new one conflicts with has been deleted after the user agreed;
// 1 OK, 0 Cancel (or no dialog).
int RunHolidayDetails(HWND owner, HolidayDetailsMode mode, HolidayDetails* details);
