#pragma once
// The colour dialog of the lists: the four editable colours of a list (selected
// text and background, text and background) chosen by role, with two samples of
// the rows, "Defaults" (the system's colours again, by deleting the stored ones)
// and, on request, the same colours for every list.

#include "platform/ui/window_handle.h"

inline constexpr int kColorChooserHelpContext = 51344;

// Controls of the dialog.
inline constexpr int kColorRoleCombo = 102;
inline constexpr int kColorDefaultsButton = 103;
inline constexpr int kColorRowSample = 105;
inline constexpr int kColorSelectedSample = 107;
inline constexpr int kColorCaption = 108;
inline constexpr int kColorPickButton = 110;
inline constexpr int kColorRedEdit = 706;
inline constexpr int kColorGreenEdit = 707;
inline constexpr int kColorBlueEdit = 708;

// Runs the dialog for `list` (none: the Calendar's appearance); 1 when the
// colours were taken (OK), 0 when cancelled (nothing changes).
int RunColorChooser(int captionTextId, HWND owner, HWND list, int applyToAll);

// The role a click at `x`, `y` on a sample of `width` x `height` edits: the text
// near the edges or on the left half, otherwise the background.
bool SampleClickIsText(int x, int y, int width, int height);
