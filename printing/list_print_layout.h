#pragma once
// The layout question of a list printout that has a second, fuller layout
// (template 194): output, copies, draft, header, the layout (0 the list as shown,
// 1 the other layout) and, with the second layout, an extra option offered only
// to a user who holds the first of the Address Book rights.

#include "printing/list_print_dialogs.h"

inline constexpr UINT kListPrintLayoutDialog = 194;
inline constexpr uint16_t kListPrintLayoutHelpContext = 51268;

// Non-zero for OK.
int RunListPrintLayoutDialog(HWND owner, PrintCopiesOptions* options);
