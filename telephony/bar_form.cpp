/*
 * Moves a tool window into a strip at the foot of the screen and back again; the caller's BarForm
 * carries the old rectangle and the shrunk flag between the two calls.
 */
#include "telephony/bar_form.h"

#include "core/main_frame_seams.h"
#include "platform/ui/window_geometry.h"

void ShrinkToBar(HWND window, BarForm& form, bool atRight) {
  // Shrinking twice would overwrite the saved rectangle with the strip's own, and the way back
  // would be lost.
  if (form.shrunk || !window) return;
  GetWindowRect(window, &form.normal);
  const int width = (form.normal.right - form.normal.left) * 2 / 3;
  const int height = GetSystemMetrics(SM_CYCAPTION);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const HWND frame = GetMainFrameWindow();
  if (frame) GetWindowRect(frame, &area);
  const int left = atRight ? area.right - width : area.left;
  MoveWindow(window, left, GetSystemMetrics(SM_CYSCREEN) - height, width, height);
  form.shrunk = true;
  if (frame) SetForegroundWindow(frame);
}

void RestoreFromBar(HWND window, BarForm& form) {
  if (!form.shrunk || !window) return;
  MoveWindow(window, form.normal.left, form.normal.top, form.normal.right - form.normal.left,
             form.normal.bottom - form.normal.top);
  form.shrunk = false;
}
