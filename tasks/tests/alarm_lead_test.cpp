// Alarm leads and alarm moments: the two forms of one alarm, and when it is due.

#include "tasks/alarm_lead.h"

#include <gtest/gtest.h>

namespace {

// The task is at 9:00 on 10 March in each case. An alarm at 7:00 is 120 minutes ahead, which hours
// divide evenly, giving 2 hours; one at 7:30 is 90 minutes ahead and stays in minutes.
TEST(AlarmLead, LeadOfAStoredAlarmIsInTheLargestUnitThatDividesIt) {
  struct Case {
    const char* name;
    CalendarDate alarmDate;
    ClockTime alarmTime;
    int32_t number;
    int32_t unit;
  } cases[] = {
      {"120 minutes", {2025, 3, 10}, {7, 0, 0}, 2, kLeadHours},
      {"1,440 minutes", {2025, 3, 9}, {9, 0, 0}, 1, kLeadDays},
      {"10,080 minutes", {2025, 3, 3}, {9, 0, 0}, 1, kLeadWeeks},
      {"90 minutes", {2025, 3, 10}, {7, 30, 0}, 90, kLeadMinutes},
      {"2,880 minutes across a month end", {2025, 3, 8}, {9, 0, 0}, 2, kLeadDays},
      {"no lead", {2025, 3, 10}, {9, 0, 0}, 0, kLeadMinutes},
      {"no alarm date: the default lead", {0, 0, 0}, {0, 0, 0}, 10, kLeadMinutes},
  };
  for (const Case& c : cases) {
    CalendarDate date{2025, 3, 10};
    CalendarDate alarmDate = c.alarmDate;
    // Starting at -1 shows up an output that was never written, since no case expects that value.
    int32_t unit = -1;
    int32_t number = -1;
    EXPECT_EQ(GetAlarmLeadTime(&unit, &number, &date, &alarmDate, ClockTime{9, 0, 0}, c.alarmTime, false),
              c.number)
        << c.name;
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(unit, c.unit) << c.name;
  }
}

// With a null unit the dates play no part: 40000 comes down to 31680, while 31680 itself and 15
// pass unchanged.
TEST(AlarmLead, WithoutAUnitTheNumberIsOnlyLimited) {
  for (auto [given, limited] : {std::pair{40000, 31680}, {31680, 31680}, {15, 15}}) {
    int32_t number = given;
    CalendarDate date{}, alarmDate{};
    EXPECT_EQ(GetAlarmLeadTime(nullptr, &number, &date, &alarmDate, {}, {}, false), limited);
  }
}

// Forty-five minutes before 0:30 on 1 January 2025 is 23:45 on 31 December 2024, so the borrow
// runs through day, month and year. The unknown unit 7 counts as minutes: 30 before 9:15 is 8:45.
TEST(AlarmLead, AlarmMomentCarriesIntoEarlierDays) {
  struct Case {
    const char* name;
    int32_t number;
    int32_t unit;
    CalendarDate date;
    ClockTime time;
    CalendarDate alarmDate;
    ClockTime alarmTime;
  } cases[] = {
      {"1 day before 0:30 on 1 March", 1, kLeadDays, {2025, 3, 1}, {0, 30, 0}, {2025, 2, 28}, {0, 30, 0}},
      {"the same in a leap year", 1, kLeadDays, {2024, 3, 1}, {0, 30, 0}, {2024, 2, 29}, {0, 30, 0}},
      {"45 minutes before 0:30", 45, kLeadMinutes, {2025, 1, 1}, {0, 30, 0}, {2024, 12, 31}, {23, 45, 0}},
      {"2 hours", 2, kLeadHours, {2025, 3, 9}, {14, 0, 0}, {2025, 3, 9}, {12, 0, 0}},
      {"1 week", 1, kLeadWeeks, {2025, 3, 9}, {9, 15, 0}, {2025, 3, 2}, {9, 15, 0}},
      {"an unknown unit counts minutes", 30, 7, {2025, 3, 9}, {9, 15, 0}, {2025, 3, 9}, {8, 45, 0}},
  };
  for (const Case& c : cases) {
    CalendarDate alarmDate{};
    ClockTime alarmTime{};
    ComputeAlarmTime(c.number, c.unit, c.date, &alarmDate, c.time, &alarmTime);
    EXPECT_EQ(CompareDates(alarmDate, c.alarmDate), 0) << c.name;
    EXPECT_EQ(alarmTime.hour, c.alarmTime.hour) << c.name;
    EXPECT_EQ(alarmTime.minute, c.alarmTime.minute) << c.name;
  }
}

// Seconds do not count: at 10:00:40 an alarm for 10:00:59 is already due and one for 10:01 is not.
// The date decides before the time, so yesterday's 23:00 is due and tomorrow's 1:00 is not.
TEST(AlarmLead, DueAtTheCurrentMinuteNotTheNext) {
  const CalendarDate today{2025, 3, 9};
  const ClockTime now{10, 0, 40};
  struct Case {
    const char* name;
    CalendarDate date;
    ClockTime time;
    bool due;
  } cases[] = {
      {"the current minute", today, {10, 0, 0}, true},
      {"the current minute, later seconds", today, {10, 0, 59}, true},
      {"the next minute", today, {10, 1, 0}, false},
      {"an earlier hour", today, {9, 59, 0}, true},
      {"yesterday, later in the day", {2025, 3, 8}, {23, 0, 0}, true},
      {"tomorrow, earlier in the day", {2025, 3, 10}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAlarmDue(c.date, c.time, today, now), c.due) << c.name;
}

}  // namespace
