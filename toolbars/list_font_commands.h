#pragma once
// The list font and colour commands: the font or colours of the active data
// window's list, or the same for every list. The Calendar in its monthly or
// two-month view has no list window; its own appearance stands in for it.

#include "platform/ui/window_handle.h"

#include <vector>

// The command's target: the active data window's kind and its list window (none
// for the Calendar's monthly and two-month views). False when there is none.
bool GetActiveWindowType(int* kind, HWND* list);

// The colour dialog's window name for a kind (the Calendar by its view); 0 for a
// kind without one.
int ListWindowNameText(int kind, int calendarView);

// The colours of the target, or (allWindows) of every list. Nothing without a target.
int ChooseListColors(HWND owner, bool allWindows);
// The font of the target (asked with the system's font dialog), stored under
// its own section.
int ChooseListFont(HWND owner);
// The target's font, stored under every list's section and given to every open list.
int ApplyListFontToAll(HWND owner);

// The sections the font for every list is stored under, in the order written.
const std::vector<int>& AllListFontSections();
