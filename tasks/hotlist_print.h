#pragma once
// Printing the Hotlist (list event 512): the list options choose the copies, the
// output and the layout: the list's rows under its headings, or each row's
// details (its entry's name or address, date and time, code, completed mark and
// the whole text, under a rule).

#include "platform/ui/window_handle.h"

// 0, or non-zero when cancelled or a job failed.
int RunHotlistPrint(HWND list);
