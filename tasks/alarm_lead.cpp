/*
 * Converts an alarm between the moment stored with an item and the lead a screen shows. Reading
 * takes the minutes between the two moments and looks for a fitting unit; writing multiplies
 * number by unit and subtracts the product from the item's moment. The task variants run both
 * directions on the shared TaskBuffer, so the task has to be loaded there first.
 */
#include "tasks/alarm_lead.h"

#include <cstdlib>

#include "data/user_file_record.h"
#include "data/file_table.h"
#include "preferences/page_settings.h"
#include "tasks/task_buffer.h"

namespace {

// Where the calendar preferences keep the default lead in the user's record.
constexpr std::uint16_t kDefaultLeadNumberSetting = 1048;
constexpr std::uint16_t kDefaultLeadUnitSetting = 1100;

}  // namespace

int32_t MinutesPerLeadUnit(int32_t unit) {
  switch (unit) {
    case kLeadHours: return 60;
    case kLeadDays: return 1440;
    case kLeadWeeks: return 10080;
    default: return 1;
  }
}

AlarmLead DefaultAlarmLead() {
  AlarmLead lead;
  if (FolderIsOpen == 0) return lead;
  lead.number = ReadSetting(UserRecordBuffer.bytes, kDefaultLeadNumberSetting, 2);
  lead.unit = ReadSetting(UserRecordBuffer.bytes, kDefaultLeadUnitSetting, 2);
  // A stored unit outside the four known ones is read as minutes, with its number kept: 5 of unit
  // 9 becomes 5 minutes.
  if (lead.unit < kLeadMinutes || lead.unit > kLeadWeeks) lead.unit = kLeadMinutes;
  if (lead.number < 0) lead.number = 0;
  return lead;
}

int32_t GetAlarmLeadTime(int32_t* unit, int32_t* number, CalendarDate* date, CalendarDate* alarmDate,
                         const ClockTime& time, const ClockTime& alarmTime, bool clearAlarmDate) {
  if (unit == nullptr) {
    if (*number > kMaxAlarmLeadNumber) *number = kMaxAlarmLeadNumber;
    return *number;
  }
  if (IsNoDate(*date)) *date = GetTodayDate();
  if (clearAlarmDate) *alarmDate = CalendarDate{};
  if (alarmDate->month == 0) {
    const AlarmLead lead = DefaultAlarmLead();
    *number = lead.number;
    *unit = lead.unit;
  } else {
    const int32_t minutes = std::abs(MinutesBetween(*alarmDate, alarmTime, *date, time));
    *unit = kLeadMinutes;
    *number = minutes;
    // The units are tried from the largest down, so the first exact divisor wins: 2880 minutes are
    // no whole number of weeks and become 2 days, while 90 minutes fit none and stay minutes.
    for (int32_t larger : {kLeadWeeks, kLeadDays, kLeadHours}) {
      const int32_t per = MinutesPerLeadUnit(larger);
      if (minutes != 0 && minutes % per == 0) {
        *unit = larger;
        *number = minutes / per;
        break;
      }
    }
  }
  if (*number == 0) *unit = kLeadMinutes;
  return *number;
}

void ComputeAlarmTime(int32_t number, int32_t unit, const CalendarDate& date, CalendarDate* alarmDate,
                      const ClockTime& time, ClockTime* alarmTime) {
  *alarmDate = date;
  *alarmTime = ClockTime{time.hour, time.minute, 0};
  // Date and time are passed together because the lead may cross midnight: 2 hours before 01:00 is
  // 23:00 on the day before.
  SubtractMinutes(alarmDate, alarmTime, number * MinutesPerLeadUnit(unit));
}

int32_t GetTaskAlarmLead(int32_t* unit, int32_t* number) {
  return GetAlarmLeadTime(unit, number, &TaskBuffer.taskDateValue, &TaskBuffer.alarmDateValue,
                          TaskBuffer.taskTimeValue, TaskBuffer.alarmTimeValue, false);
}

void SetTaskAlarmTime(int32_t number, int32_t unit) {
  ComputeAlarmTime(number, unit, TaskBuffer.taskDateValue, &TaskBuffer.alarmDateValue, TaskBuffer.taskTimeValue,
                   &TaskBuffer.alarmTimeValue);
}

bool IsAlarmDue(const CalendarDate& alarmDate, const ClockTime& alarmTime, const CalendarDate& today,
                const ClockTime& now) {
  const int byDate = CompareDates(alarmDate, today);
  if (byDate != 0) return byDate < 0;
  return alarmTime.hour < now.hour || (alarmTime.hour == now.hour && alarmTime.minute <= now.minute);
}
