#pragma once
// The alarm of a due task (dialog 325) and the snooze choice (dialog 292) that
// it and the appointment alarms offer.

#include "platform/ui/window_handle.h"

// TaskBuffer holds the due task and the task file stands on it. 1 after the
// user snoozed, 0 otherwise (edited, alarm turned off, closed), −1 when the
// screen could not be made.
int ShowTaskAlarm(HWND owner);

// Asks for a delay of 5, 10, 15, 20, 30, 45, 60 or 120 minutes and holds the
// alarm checks off until then. 1 when a delay was chosen, 0 on cancel.
int RunSnoozeDialog(HWND owner);
