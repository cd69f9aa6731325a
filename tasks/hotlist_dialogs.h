#pragma once
// The Hotlist's screens of the resource module: the date range (165), the new
// code of rows (167) and the scope of a delete (291).

#include <string>

#include "platform/ui/window_handle.h"

struct HotlistRange;

// 1 OK (the range holds the dates, the include-overdue choice and the text
// filter; its kind becomes Custom), 0 cancelled.
int RunHotlistRangeScreen(HWND owner, HotlistRange* range);
// 1 OK with the code typed.
int RunTaskCodeScreen(HWND owner, std::string* code);
// 0 cancelled, 1 remove the rows only, 2 also delete the records.
int RunDeleteScopeScreen(HWND owner);
