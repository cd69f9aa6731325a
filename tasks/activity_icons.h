#pragma once
// The controls every screen that edits a task, an appointment or a sales step
// shares: the owner-drawn list of the ten activity icons (item 0 is "no icon";
// the icons are ListBitmapCache's, list_bitmaps.h) and the combo box of alarm
// lead units (alarm_lead.h's numbering).

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_handle.h"

inline constexpr int kActivityIconCount = 10;

// Fills the list (a list box or a drop-down combo box, owner-drawn without
// texts) with ten empty items and selects `selected` (0 when out of range).
void FillActivityIconList(HWND list, int selected);
// The selected icon, 0 when none.
int SelectedActivityIcon(HWND list);
// Draws one item: the window colour, a one-pixel highlight frame inside a
// selected item of an enabled list, and the item's icon at the top left of the
// rectangle shrunk by 2, 3, 3 and 3 pixels with magenta transparent. The icon
// keeps its size unless the list's font is large (average character width over
// 12 and height over 29 pixels), when it grows to two characters by the height.
void DrawActivityIconItem(const DRAWITEMSTRUCT* draw);
// The owner-draw messages of a screen's icon list `listId`: its items' height
// and their drawing. True when the message was one of them (the screen answers
// 1), false for every other.
bool HandleActivityIconListMessage(int listId, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the field its 222 × 20 pixels at its own place.
void SizeActivityIconField(PVSCREEN screen, int fieldId);

// Adds the texts of the four units (2730-2733) and selects `unit`.
void FillAlarmLeadUnitCombo(HWND combo, int unit);
// The chosen unit; minutes when none is.
int SelectedAlarmLeadUnit(HWND combo);
