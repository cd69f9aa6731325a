#pragma once
// The register's printout: the print options screen (206) and the register list
// as on screen, with its column headings and the lines between the columns.

#include "platform/ui/window_handle.h"

inline constexpr int kExpensePrintScreen = 206;

// Asks the options and prints the register's list; 1 when something was printed.
int RunExpensePrint(HWND owner, HWND list);
