#pragma once
// Alarms are stored as a moment (alarm date and time) and shown as a lead before
// the item's own moment: a number and a unit. These convert between the two
// forms, for tasks, appointments, sales steps and the calendar preferences.

#include <cstdint>

#include "core/date_time.h"

// The unit of a lead; also the item index of every screen's unit combo box.
enum AlarmLeadUnit : int32_t {
  kLeadMinutes = 0,
  kLeadHours = 1,  // 60 minutes
  kLeadDays = 2,   // 1,440 minutes
  kLeadWeeks = 3,  // 10,080 minutes
};
// Minutes in one unit; any other unit counts as minutes.
int32_t MinutesPerLeadUnit(int32_t unit);

// The greatest lead a screen takes: 22 days in minutes.
inline constexpr int32_t kMaxAlarmLeadNumber = 31680;

// The user's lead for an item without an alarm moment yet (calendar preferences):
// its number and unit, 10 minutes until a folder's settings say otherwise.
struct AlarmLead {
  int32_t number = 10;
  int32_t unit = kLeadMinutes;
};
AlarmLead DefaultAlarmLead();

// With a unit output: an empty date becomes today (in place), the alarm date is
// cleared first when `clearAlarmDate` is set, and the lead of a set alarm moment
// is expressed in the largest unit that divides it (a lead of 0 is 0 minutes);
// without an alarm date the user's default lead. Without a unit output the
// number is only limited to kMaxAlarmLeadNumber. Answers the number.
int32_t GetAlarmLeadTime(int32_t* unit, int32_t* number, CalendarDate* date, CalendarDate* alarmDate,
                         const ClockTime& time, const ClockTime& alarmTime, bool clearAlarmDate);
// The alarm moment `number` units before date and time.
void ComputeAlarmTime(int32_t number, int32_t unit, const CalendarDate& date, CalendarDate* alarmDate,
                      const ClockTime& time, ClockTime* alarmTime);

// The two above on TaskBuffer's moment and alarm moment.
int32_t GetTaskAlarmLead(int32_t* unit, int32_t* number);
void SetTaskAlarmTime(int32_t number, int32_t unit);

// Whether an alarm moment has come: a day before today, or today at a minute
// not after the current one (seconds do not count).
bool IsAlarmDue(const CalendarDate& alarmDate, const ClockTime& alarmTime, const CalendarDate& today,
                const ClockTime& now);
