#pragma once
// The printing of the Notes pane and the Categories pane: the entry the pane shows
// with its address block, then its notes (the marked rows, or every row) in full,
// or its user-defined field values. The program installs both at start-up.

#include "platform/ui/window_handle.h"

void InstallPanePrinters();
int PrintNotesPane(HWND list, HWND owner);
int PrintFieldValuesPane(HWND pane, HWND owner);
