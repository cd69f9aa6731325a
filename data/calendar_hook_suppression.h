#pragma once
// Non-zero while the appointment object of other programs writes appointments:
// a change another program makes itself is not reported back to it through the
// outside calendar hook (NotifyCalendarHook stays silent meanwhile).
extern int CalendarHookSuppressed;

// Sets the flag for its lifetime.
class CalendarHookSuppression {
 public:
  CalendarHookSuppression() { ++CalendarHookSuppressed; }
  ~CalendarHookSuppression() { --CalendarHookSuppressed; }
  CalendarHookSuppression(const CalendarHookSuppression&) = delete;
  CalendarHookSuppression& operator=(const CalendarHookSuppression&) = delete;
};
