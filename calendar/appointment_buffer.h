#pragma once
// The small rules every piece of calendar code applies to AppointmentBuffer
// (data/appointment_records.h): an appointment's default end, its alarm lead and
// the comparison of date and time triples.

#include <cstdint>

#include "data/appointment_records.h"

// -1, 0 or 1 as the first triple (year, month, day or hour, minute, second) is
// before, equal to or after the second.
int CompareDateValues(int year1, int month1, int day1, int year2, int month2, int day2);

// The end of an appointment that was given none: the start plus one time slot
// of the user's calendar settings, at most 23:59 of the same day.
void SetDefaultAppointmentEnd();
// The alarm's lead before the start as a number, with its unit in *unit; an end
// of 0:00 is first made the default end. Without an alarm moment the user's
// default lead.
int32_t GetAppointmentAlarmLead(int32_t* unit);
// The alarm moment `number` units before the start.
void SetAppointmentAlarmFromLead(int32_t number, int32_t unit);

// Whether `now` differs from `opened` only in the answer of a shared copy:
// every value from the date on is the same, the text up to its end, and the
// answer is not.
bool OnlyResponseChanged(const AppointmentRecord& opened, const AppointmentRecord& now);
