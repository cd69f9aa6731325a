#pragma once
// Dates and times as people type them: in the short-date order of their settings,
// with or without separators, with a month name or its first letters, with a
// two-digit year, or partly (a day alone, a day and a month); times with or without
// minutes and with the AM and PM words or their first letters.

#include "core/date_time.h"

// Orders: 0 month first, 1 day first, 2 year first.
// While an import reads numeric dates of a known order it sets that order here;
// −1 gives the user's own order back.
void SetDateOrderOverride(int order);
int GetDateOrderOverride();

// 0 with the three values set, −1 with them unchanged. The values passed in are the
// defaults for missing parts (a year from 0 to 9999, a month from 1 to 12, a day
// that fits the month; anything else stands for today's). Two-digit years below 80
// are taken as 20xx, others as 19xx; years of three or four digits stay as typed.
int ParseDateTextEx(const char* text, int* year, int* month, int* day);
// The same, but an empty text answers 0 and leaves the values alone.
int ParseDateText(const char* text, int* year, int* month, int* day);

// 1 valid, 0 not. Mode 1 checks the date itself (a year below 1 counting as this
// year for the month's length). Mode 0 parses the text into the date, the date's
// own parts being the defaults: an empty text gives {0, 0, 0}.
int ValidateDateValue(CalendarDate* date, const char* text, int mode);

// The stepping keys of date fields: Page Down and Page Up a month on or back (with
// Ctrl a year), Down and Up a day. False for any other key. The year is held within
// 1 to 9999 and the day cut to the month's length.
bool StepDateByKey(CalendarDate* date, int virtualKey, bool ctrlDown);

// 0 with the values set, −1 with them unchanged. A missing hour is the hour passed
// in when it is 0 to 23, else the current hour; a missing minute or second is 0.
// An empty text is that hour on the hour.
int ParseTimeText(const char* text, int* hour, int* minute, int* second);
