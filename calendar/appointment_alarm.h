#pragma once
// The alarm of an appointment (template 213): shown by the alarm check with the
// due appointment in AppointmentBuffer (the file's current record); OK snoozes,
// the appointment can be edited, its entry shown, its alarm turned off.

#include "platform/ui/window_handle.h"

// The result the screen ended with: 1 after OK and a snooze, 0 after alarm off
// or when the screen could not be made.
int ShowAppointmentAlarm(HWND owner);
// The access test's answer for the appointment's linked entry (1 allowed), 0
// without a link or when the entry cannot be read; with `go` and access the
// Address Book shows the entry.
int GoToAlarmEntry(int go);
