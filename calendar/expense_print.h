#pragma once
// The register's printout: the print options screen (206) and three layouts: the
// register list as on screen; the income accounts beside the expense accounts,
// each with its days and totals (to the printer only); and the same accounts one
// after another.

#include "platform/ui/window_handle.h"

inline constexpr int kExpensePrintScreen = 206;
enum ExpensePrintLayout { kRegisterListLayout = 0, kSideBySideLayout = 1, kOneAfterAnotherLayout = 2 };

// Asks the options and prints the register; 1 when something was printed.
int RunExpensePrint(HWND owner, HWND list);
