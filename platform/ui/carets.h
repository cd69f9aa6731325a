#pragma once
// The caret: one per program, a solid block in a window (the list window's
// type-ahead text, custom edit controls). Hidden until shown; HideCaret and
// ShowCaret nest as on Windows (each hide needs a show).

#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"

bool CreateCaret(HWND window, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND window);  // null: the caret's window
bool HideCaret(HWND window);
bool SetCaretPos(int x, int y);
POINT GetCaretPos();
// Whether the caret is on the screen now (created, shown and its window visible).
bool IsCaretVisible();
HWND GetCaretWindow();
