#pragma once
// Dates, times of day and the clock.
//
// Dates and times are plain value types, taken by value: record layouts hold them
// at unaligned offsets, where a reference or pointer to one would be misaligned.
// Every text produced here is Windows-1252 bytes in a caller's buffer. Regional settings (separators, orders, AM/PM texts)
// come from core/locale_settings.h.

#include <cstddef>
#include <cstdint>
#include <functional>

struct CalendarDate {
  int32_t year;   // 0: a date without a year (a birthday, a yearly event)
  int32_t month;  // 1-12
  int32_t day;    // 1-31
};
static_assert(sizeof(CalendarDate) == 12);
static_assert(offsetof(CalendarDate, month) == 4 && offsetof(CalendarDate, day) == 8);

// {0, 0, 0} is "no date".
inline bool IsNoDate(CalendarDate d) { return d.year == 0 && d.month == 0 && d.day == 0; }

struct ClockTime {
  int32_t hour;    // 0-23
  int32_t minute;  // 0-59
  int32_t second;  // 0-59
};
static_assert(sizeof(ClockTime) == 12);
static_assert(offsetof(ClockTime, minute) == 4 && offsetof(ClockTime, second) == 8);

// The current user's date style (a field of the user's settings record, set at
// login): non-zero shows two-digit years, three-letter weekdays and no month names
// unless a caller passes kDateIgnoreCompact.
extern int16_t CompactDates;

// ---------------------------------------------------------------------------
// Clock

// The clock every operation here reads: milliseconds since 1 January 1970 UTC.
// Local date and time are derived from it through the process time zone (TZ).
using ClockSource = std::function<int64_t()>;
// Replaces the clock (tests); an empty function restores the system clock.
void SetClockSource(ClockSource source);
int64_t ReadClockMilliseconds();

// The local date; weekday 0 = Sunday. Any out pointer may be null.
void GetToday(int* year, int* month, int* day, int* weekday);
CalendarDate GetTodayDate();
// The local time; hundredths = milliseconds / 10. Any out pointer may be null.
void GetTimeOfDay(int* hour, int* minute, int* second, int* hundredths);
ClockTime GetCurrentClockTime();

// (seconds since 1970 + 47,923,968) * 16 + milliseconds / 64, modulo 2^32. Waits,
// re-reading the clock, until the value differs from the one returned last, so
// successive stamps are distinct (they advance every 64 ms).
uint32_t MakeTimeStamp();

// ---------------------------------------------------------------------------
// Comparison and copies; all comparisons return -1, 0 or 1.

int CompareDates(CalendarDate a, CalendarDate b);
int CompareMonthDay(CalendarDate a, CalendarDate b);
int CompareClockTimes(ClockTime a, ClockTime b);
// Dates first; the times only when the dates are equal and compareTimes is 1.
int CompareDateTimes(CalendarDate dateA, ClockTime timeA,
                     CalendarDate dateB, ClockTime timeB, int compareTimes);
// Fills missing parts before comparing: a's zero year becomes this year, a's zero
// month this month and day; then b's zero year becomes a's year, b's zero month a's
// month and day. The filled copies are written back when store is set.
int CompareDatesOrToday(CalendarDate* a, CalendarDate* b, bool store);
void CopyCalendarDate(CalendarDate* to, CalendarDate from);
void CopyClockTime(ClockTime* to, ClockTime from);

// ---------------------------------------------------------------------------
// Day and minute arithmetic. Day counts follow the proleptic Gregorian calendar
// for every year (year 0 included, as a leap year), so differences are right
// across century years such as 1900 and 2100 too.

// 31, 30, 29 or 28; 0 for a month outside 1-12.
int DaysInMonth(int month, int year);
// 0 = Sunday.
int DayOfWeek(int year, int month, int day);
// Serial day number: 1 January of year 1 is day 1. Months and days outside their
// ranges are carried (month 13 is January of the next year, day 0 the last day of
// the month before), so any three numbers give a day.
int64_t DayNumber(int year, int month, int day);
CalendarDate DateFromDayNumber(int64_t dayNumber);
// Adds a signed number of days in place, carrying into months and years.
void AddDaysToCalendarDate(CalendarDate* date, int32_t days);
// The day of an annual date (a birthday, a yearly event) in the given year: its
// month and day with that year, but 29 February falls on 28 February in a year
// that has none. Every list of annual dates (the Hotlist, the day's tasks, an
// entry's tasks) takes its dates from here, so they agree.
CalendarDate AnnualDateInYear(CalendarDate date, int32_t year);

// Day number of a minus day number of b; no range checks (saturates at the
// 32-bit limits).
int32_t DaysBetweenDates(CalendarDate a, CalendarDate b);
// The same, but 0 when either date has a month outside 1-12, a day outside 1-31 or
// a year outside 0-9999, and limited to -32,768 ... 32,767.
int32_t DaysBetweenChecked(CalendarDate a, CalendarDate b);

// Adds minutes to a time, carrying whole days into the date (date may be null).
// With clamp set the date never changes: a sum reaching 24:00 stops at 23:59.
// Negative minutes subtract.
void AddMinutes(CalendarDate* date, ClockTime* time, int32_t minutes, bool clamp);
// The mirror image of AddMinutes without a clamp.
void SubtractMinutes(CalendarDate* date, ClockTime* time, int32_t minutes);
// Minutes from moment a to moment b (negative when b is earlier); seconds are
// ignored, and the day part follows DaysBetweenChecked (0 days for an invalid date).
int32_t MinutesBetween(CalendarDate dateA, ClockTime timeA,
                       CalendarDate dateB, ClockTime timeB);

// ---------------------------------------------------------------------------
// Formatting by the user's regional settings

// Capacity every date or time text buffer below must have (NUL included); longer
// results are cut.
inline constexpr int kDateTextSize = 64;

enum DateTextFlags {
  kDateLongForm = 1,       // month name
  kDateWeekday = 2,        // weekday name and two blanks in front
  kDateIgnoreCompact = 4,  // format as if CompactDates were 0
  kDateKeepFullYear = 8,   // four-digit year even under CompactDates
};

// Returns the length of the text. Out-of-range parts are replaced by today's.
int FormatDateText(char* out, int year, int month, int day, int flags);
// Empty text for {0, 0, 0}.
int FormatDate(CalendarDate date, char* out, int flags);
int FormatLongDate(CalendarDate date, char* out);
// Releases the month and weekday names loaded by the first FormatDateText.
void FreeDateNames();

enum TimeTextFlags { kTimeWithSeconds = 1 };
// The time in the user's clock format. Parts out of range (e.g. -1) are replaced by
// the current time's. Returns the length.
int FormatTimeText(char* out, int hour, int minute, int second, int flags);
int FormatTime(ClockTime time, char* out, int flags);
// Empty for 0:00; no seconds. A part of -1 means "now": the time is set to the
// current hour and minute (second 0) as shown.
int FormatTimeField(ClockTime* time, char* out);

// The bound blocks of date and time entry fields of the dialog run time.
struct DateFieldData {
  char text[22];
  CalendarDate* date;
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t keepYear;
};
struct TimeFieldData {
  char text[22];
  ClockTime* time;
};
void BindDateField(CalendarDate* date, DateFieldData* field, int keepYear);
void AttachDateField(CalendarDate* date, DateFieldData* field, int keepYear);
void BindTimeField(ClockTime* time, TimeFieldData* field);
void AttachTimeField(ClockTime* time, TimeFieldData* field);

// The typed-time parser lives with the date and time entry fields, above this
// library; they install it here at start-up. Returns 0 on success.
using TimeTextParser = int (*)(const char* text, int* hour, int* minute, int* second);
void SetTimeTextParser(TimeTextParser parser);
// Mode 1: checks that *time holds a valid time (text unused). Any other mode
// parses text into *time. Returns 1 when valid, 0 when not.
int ValidateTimeField(ClockTime* time, const char* text, void* unused, int mode);

// Skips non-digits, takes up to maxDigits digits and returns their value, leaving
// *cursor after them; -1 when the text ends before a digit.
int ReadDigitRun(const char** cursor, int maxDigits);
