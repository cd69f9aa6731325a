#pragma once
// The alarm check that the main frame's timer runs about every half minute
// (core's MainTimerSeams::runAlarmCheck): it offers the logged-in user's due
// task alarms one after the other, and leaves the shared record buffers and the
// data files' positions as it found them. A snooze ends the check; the timer
// then holds off the next ones until the snooze has passed.

#include "platform/ui/window_handle.h"

// The check itself; `frame` owns its dialogs.
void CheckAlarms(HWND frame);
// Gives the main timer the check (start-up).
void InstallAlarmCheck();
