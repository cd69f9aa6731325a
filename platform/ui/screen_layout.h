#pragma once
// The dialog run time's operations that lay a screen out while it runs and ask a
// field's state: shut fields, the focus field, the place and size of fields and of
// the screen, added labels, the screen's icon and its hosting window. They work on
// the screens of dialog_runtime.h; pixels are the screen window's client area.

#include "platform/ui/dialog_runtime.h"

#include <string_view>

struct GdiIcon;

// The icon of the screen window's caption; null takes it away.
bool PvSetScreenIcon(PVSCREEN screen, const GdiIcon* icon);
// The window the screen is a child of (a page's screen: the hosting property
// page); null for a top-level screen or none.
HWND PvGetParentWindow(PVSCREEN screen);
// The screen window's size; the setters resize the window.
int PvGetScreenWidth(PVSCREEN screen);
int PvGetScreenHeight(PVSCREEN screen);
bool PvSetScreenWidth(PVSCREEN screen, int width);
bool PvSetScreenHeight(PVSCREEN screen, int height);

// Nonzero when the field is disabled or protected: it takes no input.
int PvIsFieldShut(PVSCREEN screen, int fieldId);
// The field that has the keyboard focus (or holds the focused control), 0 none.
int PvGetFocusField(PVSCREEN screen);

// A field's place and size (PvSetFieldHeight is in dialog_runtime.h); false for a
// field that does not exist or a negative size, which changes nothing.
bool PvSetFieldLeft(PVSCREEN screen, int fieldId, int left, bool redraw);
bool PvSetFieldTop(PVSCREEN screen, int fieldId, int top, bool redraw);
bool PvSetFieldWidth(PVSCREEN screen, int fieldId, int width, bool redraw);

// A label added at run time, placed in pixels; null when the id is taken.
HWND PvAddStaticField(PVSCREEN screen, int fieldId, const RECT& pixels, std::string_view text);
