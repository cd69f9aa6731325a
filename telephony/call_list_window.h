#pragma once
// The call list (command 10211): the calls the user logged on one day, the
// chosen call's note, and the way to the Address Book with the chosen calls'
// entries, from which the phone dialer walks them or dials the chosen call again.
// The main frame is disabled while it is open.

#include <string>

#include "platform/ui/window_handle.h"

// Opens the call list for today; nothing happens when it is open already or the
// user may not see calls. The window, or a null handle.
HWND ShowCallList(HWND owner);
bool IsCallListOpen();
// Prints the chosen calls (all when none is chosen) with their notes and the
// totals: mode a PrintOutputMode, rtfPath the file of the RTF modes. 0 when done.
int PrintCallList(int mode, std::string* rtfPath);
void CloseCallList();

inline constexpr int kCallListRows = 102;
inline constexpr int kCallListNote = 104;
inline constexpr int kCallListDay = 107;
inline constexpr int kCallListSpin = 108;
inline constexpr int kCallListShowButton = 112;
inline constexpr int kCallListPrintButton = 113;
