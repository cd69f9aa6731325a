#pragma once
// Window geometry and painting requests in the platform's terms: rectangles with
// exclusive right and bottom edges, window rectangles in screen coordinates,
// client rectangles from (0, 0).

#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"

bool GetWindowRect(HWND window, RECT* rect);  // the frame, in screen coordinates
bool GetClientRect(HWND window, RECT* rect);
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint = true);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
// Maps points from one window's client area to another's (null: the screen).
bool MapWindowPoints(HWND from, HWND to, POINT* points, int count);
bool InvalidateRect(HWND window, const RECT* rect = nullptr, bool erase = true);
bool UpdateWindow(HWND window);
// The innermost shown window of this program at a screen point (null: none).
HWND WindowFromPoint(POINT screen);
bool IsWindowVisible(HWND window);
bool IsIconic(HWND window);
bool IsZoomed(HWND window);
bool BringWindowToTop(HWND window);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
// The primary screen's size and a few metrics of the style.
int GetSystemMetrics(int index);
