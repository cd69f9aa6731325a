#pragma once
// The printouts of the panes that follow the current entry: the Notes pane (its
// list, or the whole notes) and the Categories pane (the entry's field values),
// each under the address block of the entry the pane shows.

#include "platform/ui/window_handle.h"
#include "printing/print_job.h"

// (the pane's list window, the owner of the questions) → 0 printed, non-zero
// cancelled or failed.
int PrintNotesPane(HWND list, HWND owner);
int PrintFieldValuesPane(HWND list, HWND owner);

// The bodies, with their parameters (pane_printing.cpp).
int PrintNotesPaneBody(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
int PrintFieldValuesBody(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters);
