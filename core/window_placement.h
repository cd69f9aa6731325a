#pragma once
// Saved placements of windows: registry texts in the user scope of the program key,
// sub-key text 906, each value a text of eight comma-separated integers
//   show, left, top, bottom, right, flag 1, flag 2, client
// (written by the window layout code with text 905). client is 1 when the
// rectangle is relative to the main frame's MDI client, 0 when it is in screen
// coordinates (an older form that is made relative while it is read).

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

// An out value that no saved placement gave.
inline constexpr std::int32_t kPlacementUnset = INT32_MIN;

// The main frame's MDI client window, looked up on every read (none until the main
// frame exists or after it is destroyed). Filled in by the shell.
void SetMdiClientWindowSource(std::function<HWND()> source);
HWND GetMdiClientWindow();

// Reads the placement under the value named by text `valueText`. show, flag 1 and
// flag 2 default to 1 and the rectangle to kPlacementUnset; the rectangle stays
// unset when any of its four numbers is, or when its height or width would not be
// positive. True when a placement was read and its show value is not 0. Any out
// pointer may be null.
bool ReadWindowPlacement(int valueText, std::int32_t* show, std::int32_t* left,
                         std::int32_t* top, std::int32_t* height, std::int32_t* width,
                         std::int32_t* flag1, std::int32_t* flag2);
// The same in the sub-key named by `prefix` followed by text 906.
bool ReadPrefixedWindowPlacement(int valueText, std::int32_t* show, std::int32_t* left,
                                 std::int32_t* top, std::int32_t* height, std::int32_t* width,
                                 std::int32_t* flag1, std::int32_t* flag2, const char* prefix);

// Moves a widget to a placement read above (client coordinates of its parent for
// an MDI child, screen coordinates for a top-level window); unset values leave the
// widget where it is. Show states are the caller's to apply.
void ApplyWindowPlacement(QWidget* window, std::int32_t left, std::int32_t top,
                          std::int32_t height, std::int32_t width);
