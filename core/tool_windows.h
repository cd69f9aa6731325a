#pragma once
// What the core needs of telephony: its three modeless tool windows and a short
// wait. Telephony sets the handles when it opens or closes its windows; a null
// (or destroyed) handle means the window is not open.

#include "platform/ui/window_handle.h"

extern HWND PhoneDialer;
extern HWND ActivityTimer;
extern HWND CallerIdWindow;

// Waits n milliseconds without handling messages (n <= 0 returns at once).
void DelayMilliseconds(int n);
