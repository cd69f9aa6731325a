#pragma once
// The folder's system defaults (screen 226) over the SYSTEM record of the users
// file: the database number, the change logging, three folder settings and the
// phone mask, and the making of the reserved Category field 59900. Only the
// administrator changes anything; any other user looks and closes.

#include "platform/ui/window_handle.h"

inline constexpr int kSystemDefaultsScreen = 226;

// The screen's result (IDOK, IDCANCEL); 0 when the SYSTEM record cannot be read
// or the screen cannot be made. The users file is open.
int RunSystemDefaultsDialog(HWND owner);

// The reserved Category field, for the administrator alone: 1 when it exists
// afterwards, 0 when the current user is not the administrator or it could not
// be made.
int CreateCategoryField();

// A database number as typed: 1 to 4,294,967,295 but not 4,294,967,291 (the
// number the record manager keeps for itself); false for anything else.
bool ParseDatabaseNumber(const char* text, unsigned long* number);
