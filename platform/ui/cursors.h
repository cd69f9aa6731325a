#pragma once
// Mouse cursors. A cursor handle points to a cursor that lives as long as the
// program (as the platform's shared cursors do). SetCursor sets the cursor the whole
// program shows until the next SetCursor; the arrow (or null) gives every window its
// own cursor back. Named cursors come from the resource module's CURSOR resources
// ("SPLIT", "HAND", "STOP", "HWDDOWN"), their hot spot read from the .cur header.

#include "platform/resources/resource_module.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"

#include <QCursor>

using HCURSOR = const QCursor*;

// The platform's standard cursor numbers.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
inline constexpr int IDC_APPSTARTING = 32650;
inline constexpr int IDC_HELP = 32651;

HCURSOR LoadStandardCursor(int id);  // null for an unknown number
// A CURSOR resource of the module by name or number; null when it is missing or
// not a cursor file.
HCURSOR LoadCursorResource(const ResourceModule* module, const ResourceId& id);
// Returns the cursor that was set before (null: the windows' own).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor a window shows while no SetCursor is in force (its class cursor).
void SetWindowCursor(HWND window, HCURSOR cursor);
// Show counter: the cursor is hidden while it is below 0; returns the new count.
int ShowCursor(bool show);
POINT GetCursorPos();
bool SetCursorPos(int x, int y);
