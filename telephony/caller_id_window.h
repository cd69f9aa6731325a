#pragma once
// The caller-ID window: opens when a provider reports an incoming call, shows
// the caller's number and the entries that have it, and lets the user take the
// call for one of them (the Address Book shows the entry and the phone dialer
// times the call), log it, or let it go. Unless the user works with the
// platform's telephony it logs the call and closes by itself after a while.

#include "platform/ui/window_handle.h"

// Events of the providers: 1 a line changed, 2 a call comes in. Answers 1.
int CallerIdWindowEvent(int code, int line);
// The window, or a null handle when it cannot open (the Address Book may not be
// opened, or the screen cannot be made).
HWND OpenCallerIdWindow();
bool IsCallerIdWindowOpen();
void CloseCallerIdWindow();
// The caller's number of the current call read again from the provider.
void RefreshCallerNumber();
// Seconds the window waits before it logs the call and closes: 45, or 5 once
// the line said the call was taken or ended.
int CallerIdTimeout();

// Commands of the window: refresh (with -1 the number and the list, else the
// line's state) and log automatically and close.
inline constexpr int kCallerIdRefreshCommand = 10214;
inline constexpr int kCallerIdLogAndCloseCommand = 110;
inline constexpr int kCallerIdList = 102;
inline constexpr int kCallerIdLogButton = 103;
inline constexpr int kCallerIdLineState = 104;
inline constexpr int kCallerIdNumber = 105;
