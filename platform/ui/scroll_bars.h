#pragma once
// Scroll bars: a window's own bars (SB_HORZ, SB_VERT) of a registered class's
// window with WS_HSCROLL / WS_VSCROLL, and scroll-bar controls (SB_CTL, the
// SCROLLBAR class). A bar shows while its range lets the thumb move (or stays,
// disabled, when SIF_DISABLENOSCROLL asks); the client area shrinks by the bars
// that show, and the window hears of it by WM_SIZE.
//
// The user's actions on a bar arrive as WM_HSCROLL / WM_VSCROLL (window bars: to
// the window, lParam 0; controls: to the parent, lParam the control) with the
// scroll codes of messages.h; the owner moves the thumb (see
// private/message_scroll_bar.h).

#include "platform/ui/messages.h"

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;   // 0: no proportional thumb
    int nPos = 0;     // at most nMax - nPage + 1
    int nTrackPos = 0;
};

// Returns the position after the change; 0 when there is no such bar.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw = true);
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int SetScrollPos(HWND window, int bar, int position, bool redraw = true);  // the previous position
int GetScrollPos(HWND window, int bar);
bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw = true);
bool GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
bool ShowScrollBar(HWND window, int bar, bool show);  // SB_BOTH for both of a window's bars
bool EnableScrollBar(HWND window, int bar, bool enable);
