#pragma once
// Column widths that follow what a list shows: the columns spread over the list's
// width, and a column wide enough for the texts it must show whole.

#include "platform/ui/window_handle.h"

#include <string>
#include <vector>

// Widens or narrows every column by the same share so that the last one ends at
// the list's right edge: a list whose columns are its whole content (the day and
// week lists) neither leaves room empty nor cuts texts it has room for. Never
// narrower than four characters a column.
void SpreadListColumns(HWND list);

// Widens column n, when it is narrower, so that each of the texts fits whole in
// the list's font after `leadPx` pixels of its own (an icon, a margin); the
// columns after it move right. The column's width in pixels.
int FitListColumnToTexts(HWND list, int n, int leadPx, const std::vector<std::string>& texts);
