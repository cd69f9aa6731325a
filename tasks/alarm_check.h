#pragma once
// The alarm check that the main frame's timer runs about every half minute
// (core's MainTimerSeams::runAlarmCheck): it offers the logged-in user's due
// task alarms one after the other, and leaves the shared record buffers and the
// data files' positions as it found them. A snooze ends the check; the timer
// then holds off the next ones until the snooze has passed.

#include "platform/ui/window_handle.h"

// What the check needs of the calendar, which lies above it and fills these in
// at start-up. Until then only task alarms are offered.
struct AlarmCheckCalendarSeams {
  // The answer screen of a shared appointment on the answer request in
  // AppointmentBuffer (the file's current record): 1 when answered.
  int (*answerSharedAppointment)(HWND owner) = nullptr;
  // The alarm screen of the due appointment in AppointmentBuffer (the file's
  // current record): 1 when it ended with a snooze.
  int (*showAppointmentAlarm)(HWND owner) = nullptr;
};
void SetAlarmCheckCalendarSeams(const AlarmCheckCalendarSeams& seams);
const AlarmCheckCalendarSeams& GetAlarmCheckCalendarSeams();

// The check itself; `frame` owns its dialogs.
void CheckAlarms(HWND frame);
// Gives the main timer the check (start-up).
void InstallAlarmCheck();
