#pragma once
// The bar form of the telephony tool windows: "minimize" shrinks the window to
// a strip one caption high and two thirds of its width at the foot of the
// screen (the dialer at the left, the activity timer at the right) and gives
// the main frame the focus; "maximize" brings it back where the user left it.

#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

struct BarForm {
  RECT normal{};
  bool shrunk = false;
};

void ShrinkToBar(HWND window, BarForm& form, bool atRight);
void RestoreFromBar(HWND window, BarForm& form);
