#pragma once
// The main window's desktop settings and the remembered position of the icon bar's
// dialog window, in the user scope of the program key, sub-key text 906.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

// The menu command that switches layout saving on and off; its item in both main
// menus carries a check mark while the option is on.
inline constexpr int kLayoutSavingCommand = 10169;
// The window kind whose position RememberDialogPosition keeps (the icon bar's
// dialog window); other kinds are not remembered.
inline constexpr int kIconBarDialogKind = 5;

// Sets or clears the check mark of a command's item in both main menus; the main
// frame fills it in (the shell). Without it nothing is marked.
void SetMainMenuCheckSeam(std::function<void(int command, bool checked)> seam);
bool IsMainMenuCheckSeamInstalled();

// Moves five 32-bit settings (value names texts 975, 976, 2009, 2010, 2011) and the
// layout-saving option (text 2306) between the caller's variables and the registry;
// a null pointer skips that value. Reading: every value defaults to 1. Writing: the
// option is stored as 0 or 1. Either way a given option sets the check mark of
// kLayoutSavingCommand.
void TransferDesktopSettings(bool read, std::int32_t* setting1, std::int32_t* setting2,
                             std::int32_t* setting3, std::int32_t* setting4,
                             std::int32_t* setting5, std::int32_t* option);

// Kind kIconBarDialogKind only. Reading: x and y from values texts 2342 and 2343
// (default 0), both 0 when either lies beyond the screen. Writing, when the window
// exists and the main frame is not minimised: the window's top-left corner in its
// parent's client coordinates (the screen's for a window without parent).
void RememberDialogPosition(HWND window, bool read, int kind, std::int32_t* x, std::int32_t* y);
