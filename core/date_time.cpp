/*
 * Derives local dates and times from one millisecond clock, compares and shifts them, and writes
 * them as text in the user's regional format. Each reading of the present moment goes through
 * ReadClockMilliseconds, so a source set with SetClockSource also governs time stamps and the
 * parts that formatting fills in. Date arithmetic turns year, month and day into a serial day
 * number, works on that integer and converts back, which is what carries month ends and leap days.
 * The month and weekday names are shared state: the first formatted date loads them and they stay
 * until FreeDateNames.
 */
#include "core/date_time.h"

#include "core/error_report.h"
#include "core/locale_settings.h"
#include "core/memory.h"
#include "core/text_store.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

int16_t CompactDates = 0;

namespace {

constexpr int kMonthNameText = 32814;    // 12 texts, January first
constexpr int kWeekdayNameText = 32826;  // 7 texts, Sunday first
constexpr int kOutOfMemoryMessage = 32777;

// Serial day 1 is 1 January of year 1; DaysFromEpoch counts from 1 January 1970.
constexpr int64_t kDayOneFromEpoch = -719162;

// The function-local static is constructed on first use, so a clock can be installed or read
// during static initialisation without depending on the order of source files.
ClockSource& Clock() {
  static ClockSource clock;
  return clock;
}

TimeTextParser g_time_parser = nullptr;

// Rounds towards minus infinity where C++ division rounds towards zero; b must not be 0. One
// millisecond before 1970 shows why: FloorDiv(-1, 1000) is -1 and FloorMod(-1, 1000) is 999, so
// the moment splits into second -1 plus 999 ms.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar, m 1-12
// (H. Hinnant's civil-day algorithm, exact for every year).
int64_t DaysFromEpoch(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
  // March, 31 for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days; 719468 is the distance from 1 March of year 0 to 1
  // January 1970.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing by 365. Day 1460 gives (1460 - 1) / 365 =
  // 3, not 4, because it is the leap day that ends year 3 of the era; the lines below turn it into
  // 29 February of year 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

struct LocalMoment {
  std::tm fields;
  int milliseconds;
};

// Splits a single clock reading, so the date, time and milliseconds returned together belong to
// the same instant.
LocalMoment ReadLocalMoment() {
  const int64_t ms = ReadClockMilliseconds();
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
  LocalMoment moment{};
  localtime_r(&seconds, &moment.fields);
  moment.milliseconds = static_cast<int>(FloorMod(ms, 1000));
  return moment;
}

// ---- Month and weekday names ---------------------------------------------------

char* g_month_names[12] = {};
char* g_weekday_names[7] = {};
// Set even when loading fails, so running out of memory is reported once and not again for each
// date formatted; FreeDateNames clears it and permits another try.
bool g_names_tried = false;
bool g_names_loaded = false;

// The slot owns the copy until FreeDateNames. On failure it holds null and the error has been
// reported.
bool CopyName(int text, char** slot) {
  const char* name = GetText(text);
  const size_t size = std::strlen(name) + 1;
  *slot = static_cast<char*>(AllocateMemory(size));
  if (*slot == nullptr) {
    ReportError(kOutOfMemoryMessage, 0, 2, static_cast<int>(size));
    return false;
  }
  std::memcpy(*slot, name, size);
  return true;
}

bool LoadDateNames() {
  if (g_names_tried) return g_names_loaded;
  g_names_tried = true;
  bool all = true;
  // Both loops stop at the first failure. Names copied before it stay in their slots, where
  // FreeDateNames finds them.
  for (int i = 0; i < 12 && all; ++i) all = CopyName(kMonthNameText + i, &g_month_names[i]);
  for (int i = 0; i < 7 && all; ++i) all = CopyName(kWeekdayNameText + i, &g_weekday_names[i]);
  g_names_loaded = all;
  return all;
}

// snprintf returns the length the whole text would have had, so a text of 70 characters cut to fit
// the buffer is reported as 63, its real length.
int FinishText(char* out, int written) {
  if (written < 0) {
    out[0] = '\0';
    return 0;
  }
  return std::min(written, kDateTextSize - 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock

void SetClockSource(ClockSource source) { Clock() = std::move(source); }

int64_t ReadClockMilliseconds() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void GetToday(int* year, int* month, int* day, int* weekday) {
  const LocalMoment now = ReadLocalMoment();
  if (year != nullptr) *year = now.fields.tm_year + 1900;
  if (month != nullptr) *month = now.fields.tm_mon + 1;
  if (day != nullptr) *day = now.fields.tm_mday;
  if (weekday != nullptr) *weekday = now.fields.tm_wday;
}

CalendarDate GetTodayDate() {
  CalendarDate today{};
  GetToday(&today.year, &today.month, &today.day, nullptr);
  return today;
}

void GetTimeOfDay(int* hour, int* minute, int* second, int* hundredths) {
  const LocalMoment now = ReadLocalMoment();
  if (hour != nullptr) *hour = now.fields.tm_hour;
  if (minute != nullptr) *minute = now.fields.tm_min;
  if (second != nullptr) *second = now.fields.tm_sec;
  if (hundredths != nullptr) *hundredths = now.milliseconds / 10;
}

ClockTime GetCurrentClockTime() {
  ClockTime now{};
  GetTimeOfDay(&now.hour, &now.minute, &now.second, nullptr);
  return now;
}

uint32_t MakeTimeStamp() {
  static bool have_last = false;
  static uint32_t last = 0;
  for (;;) {
    const int64_t ms = ReadClockMilliseconds();
    const uint64_t seconds = static_cast<uint64_t>(FloorDiv(ms, 1000));
    // At most 999 / 64 = 15, so it fits below the seconds, which are multiplied by 16. The last
    // step of a second lasts 40 ms (960 to 999), not 64.
    const uint64_t sixty_fourths = static_cast<uint64_t>(FloorMod(ms, 1000) / 64);
    const uint32_t stamp = static_cast<uint32_t>((seconds + 47923968u) * 16u + sixty_fourths);
    // have_last is separate because 0 is a possible stamp and could not serve as a mark for "none
    // yet".
    if (!have_last || stamp != last) {
      have_last = true;
      last = stamp;
      return stamp;
    }
    // Only the system clock is waited for. An installed source is read again at once and has to
    // move on between readings for the loop to end.
    if (!Clock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---------------------------------------------------------------------------
// Comparison and copies

int CompareDates(CalendarDate a, CalendarDate b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  return CompareMonthDay(a, b);
}

// Ignores the years; CompareDates relies on it once the years are equal.
int CompareMonthDay(CalendarDate a, CalendarDate b) {
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

int CompareClockTimes(ClockTime a, ClockTime b) {
  if (a.hour != b.hour) return a.hour < b.hour ? -1 : 1;
  if (a.minute != b.minute) return a.minute < b.minute ? -1 : 1;
  if (a.second != b.second) return a.second < b.second ? -1 : 1;
  return 0;
}

int CompareDateTimes(CalendarDate dateA, ClockTime timeA,
                     CalendarDate dateB, ClockTime timeB, int compareTimes) {
  const int dates = CompareDates(dateA, dateB);
  // Only the exact value 1 brings in the times; other non-zero values compare dates alone.
  if (dates != 0 || compareTimes != 1) return dates;
  return CompareClockTimes(timeA, timeB);
}

int CompareDatesOrToday(CalendarDate* a, CalendarDate* b, bool store) {
  CalendarDate first = *a;
  CalendarDate second = *b;
  const CalendarDate today = GetTodayDate();
  if (first.year == 0) first.year = today.year;
  // A zero month replaces the day as well, even a non-zero one. The first date must be complete
  // before the second is filled, since the second borrows from it: two empty dates both become
  // today and compare equal.
  if (first.month == 0) {
    first.month = today.month;
    first.day = today.day;
  }
  if (second.year == 0) second.year = first.year;
  if (second.month == 0) {
    second.month = first.month;
    second.day = first.day;
  }
  if (store) {
    *a = first;
    *b = second;
  }
  return CompareDates(first, second);
}

void CopyCalendarDate(CalendarDate* to, CalendarDate from) { *to = from; }

void CopyClockTime(ClockTime* to, ClockTime from) { *to = from; }

// ---------------------------------------------------------------------------
// Day and minute arithmetic

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month != 2) return kDays[month - 1];
  // Year 0 counts as a leap year through the 400 rule, so 29 February is valid for a date without
  // a year.
  const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
  return leap ? 29 : 28;
}

int64_t DayNumber(int year, int month, int day) {
  // Months are carried into the year first and days are added to the first of the resulting month.
  // Month 0 of 2024 becomes December 2023, and 30 February 2023 becomes 2 March.
  const int64_t months = static_cast<int64_t>(month) - 1;
  const int64_t y = year + FloorDiv(months, 12);
  const int64_t m = FloorMod(months, 12) + 1;
  return DaysFromEpoch(y, m, 1) + (static_cast<int64_t>(day) - 1) - kDayOneFromEpoch + 1;
}

CalendarDate DateFromDayNumber(int64_t dayNumber) {
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(dayNumber - 1 + kDayOneFromEpoch, &y, &m, &d);
  return CalendarDate{Saturate32(y), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

int DayOfWeek(int year, int month, int day) {
  // Serial day 1, 1 January of year 1, was a Monday.
  return static_cast<int>(FloorMod(DayNumber(year, month, day), 7));
}

void AddDaysToCalendarDate(CalendarDate* date, int32_t days) {
  *date = DateFromDayNumber(DayNumber(date->year, date->month, date->day) + days);
}

CalendarDate AnnualDateInYear(CalendarDate date, int32_t year) {
  const int last = DaysInMonth(date.month, year);
  // A month outside 1-12 has length 0 and leaves the day as it is. Otherwise the day is cut to the
  // month's length: 29 February 1996 gives 28 February in 2023.
  return CalendarDate{year, date.month, last > 0 && date.day > last ? last : date.day};
}

int32_t DaysBetweenDates(CalendarDate a, CalendarDate b) {
  return Saturate32(DayNumber(a.year, a.month, a.day) - DayNumber(b.year, b.month, b.day));
}

int32_t DaysBetweenChecked(CalendarDate a, CalendarDate b) {
  auto valid = [](CalendarDate d) {
    // The day is checked against 31, not the month's length, so 30 February passes and DayNumber
    // carries it into March.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.year >= 0 &&
           d.year <= 9999;
  };
  if (!valid(a) || !valid(b)) return 0;
  return std::clamp<int32_t>(DaysBetweenDates(a, b), -32768, 32767);
}

void AddMinutes(CalendarDate* date, ClockTime* time, int32_t minutes, bool clamp) {
  if (minutes < 0) {
    // -INT32_MIN does not exist; one minute less than a day more is no loss.
    SubtractMinutes(date, time, minutes == INT32_MIN ? INT32_MAX : -minutes);
    return;
  }
  int64_t total = static_cast<int64_t>(time->hour) * 60 + time->minute;
  if (clamp) {
    total += minutes;
    // 23:50 plus 20 minutes makes 1450, past the 1440 of a day, and gives 23:59. The seconds are
    // left alone.
    if (total >= 24 * 60) {
      time->hour = 23;
      time->minute = 59;
    } else {
      time->hour = static_cast<int32_t>(total / 60);
      time->minute = static_cast<int32_t>(total % 60);
    }
    return;
  }
  // Whole days are split off before the sum. 23:30 plus 1500 minutes: 1410 + 60 = 1470, days = 1 +
  // 1 = 2, and the remaining 30 is 0:30 two days later.
  total += minutes % 1440;
  int32_t days = minutes / 1440 + static_cast<int32_t>(FloorDiv(total, 1440));
  total = FloorMod(total, 1440);
  time->hour = static_cast<int32_t>(total / 60);
  time->minute = static_cast<int32_t>(total % 60);
  if (date != nullptr && days != 0) AddDaysToCalendarDate(date, days);
}

void SubtractMinutes(CalendarDate* date, ClockTime* time, int32_t minutes) {
  if (minutes < 0) {
    AddMinutes(date, time, minutes == INT32_MIN ? INT32_MAX : -minutes, false);
    return;
  }
  // 0:10 minus 1500 minutes: 10 - 60 = -50, days = -1 - 1 = -2, and FloorMod turns -50 into 1390,
  // which is 23:10 two days earlier.
  int64_t total = static_cast<int64_t>(time->hour) * 60 + time->minute - minutes % 1440;
  int32_t days = -(minutes / 1440) + static_cast<int32_t>(FloorDiv(total, 1440));
  total = FloorMod(total, 1440);
  time->hour = static_cast<int32_t>(total / 60);
  time->minute = static_cast<int32_t>(total % 60);
  if (date != nullptr && days != 0) AddDaysToCalendarDate(date, days);
}

int32_t MinutesBetween(CalendarDate dateA, ClockTime timeA,
                       CalendarDate dateB, ClockTime timeB) {
  // The signed distance from a to b. Taking the day difference as an absolute
  // value, as an earlier version did, gave 1530 instead of -1350 from
  // 2 January 8:00 to 1 January 9:30.
  const int64_t days = DaysBetweenChecked(dateB, dateA);
  // In the example above: -1440 + 570 - 480 = -1350.
  const int64_t minutes = days * 1440 + (static_cast<int64_t>(timeB.hour) * 60 + timeB.minute) -
                          (static_cast<int64_t>(timeA.hour) * 60 + timeA.minute);
  return Saturate32(minutes);
}

// ---------------------------------------------------------------------------
// Formatting

int FormatDateText(char* out, int year, int month, int day, int flags) {
  // Captures flags by reference, so each later call sees the changes made to flags in the next
  // lines.
  auto compact = [&flags] { return CompactDates != 0 && (flags & kDateIgnoreCompact) == 0; };
  if (compact()) flags &= ~kDateLongForm;
  // Without names only the plain numeric form can be written. Clearing the flags also keeps the
  // weekday branch from reading null name pointers.
  if (!LoadDateNames()) flags = 0;

  char separator_text[kDateSeparatorSize] = {};
  int long_order = 0;
  const int short_order = GetDateFormatInfo(separator_text, &long_order);
  const char separator = separator_text[0];
  const CalendarDate today = GetTodayDate();

  // Month and year are settled before the day, which is checked against that month's length: day
  // 29 of February stands in 2024 but is replaced in 2023.
  if (month < 1 || month > 12) month = today.month;
  if (year < 0) year = today.year;
  if (day < 1 || day > DaysInMonth(month, year)) day = today.day;

  // Taken before the year is shortened, because 2000 % 100 is 0 and must still be shown as 00
  // rather than dropped.
  const bool year_given = year != 0;
  int shown_year = year;
  if (compact() && (flags & kDateKeepFullYear) == 0) shown_year = year % 100;

  char prefix[kDateTextSize] = "";
  if ((flags & kDateWeekday) != 0) {
    const char* name = g_weekday_names[DayOfWeek(year, month, day)];
    std::snprintf(prefix, sizeof prefix, "%.*s  ", compact() ? 3 : kDateTextSize, name);
  }
  const char* month_name = g_names_loaded ? g_month_names[month - 1] : "";

  // Long orders 0 to 2 become forms 3 to 5. For 7 March 2024 with a slash, form 1 gives 7/3/2024,
  // form 4 gives 7 March 2024, and the default puts the month first and pads the day with a blank.
  const int form = (flags & kDateLongForm) != 0 ? long_order + 3 : short_order;
  const int m = month, d = day, y = shown_year;
  const char c = separator;
  const size_t n = kDateTextSize;
  int written = 0;
  if (year_given) {
    switch (form) {
      case 1: written = std::snprintf(out, n, "%s%d%c%d%c%02d", prefix, d, c, m, c, y); break;
      case 2: written = std::snprintf(out, n, "%s%d%c%d%c%2d", prefix, y, c, m, c, d); break;
      case 3: written = std::snprintf(out, n, "%s%s %2d, %02d", prefix, month_name, d, y); break;
      case 4: written = std::snprintf(out, n, "%s%d %s %02d", prefix, d, month_name, y); break;
      case 5: written = std::snprintf(out, n, "%s%d %s %2d", prefix, y, month_name, d); break;
      default: written = std::snprintf(out, n, "%s%d%c%2d%c%02d", prefix, m, c, d, c, y); break;
    }
  } else {
    // Without a year, forms 3 and 5 coincide, and form 2 joins the default because month and day
    // are already in its order.
    switch (form) {
      case 1: written = std::snprintf(out, n, "%s%d%c%d", prefix, d, c, m); break;
      case 3:
      case 5: written = std::snprintf(out, n, "%s%s %2d", prefix, month_name, d); break;
      case 4: written = std::snprintf(out, n, "%s%d %s", prefix, d, month_name); break;
      default: written = std::snprintf(out, n, "%s%d%c%2d", prefix, m, c, d); break;
    }
  }
  return FinishText(out, written);
}

int FormatDate(CalendarDate date, char* out, int flags) {
  // Without this test {0, 0, 0} would be shown as today's month and day, since FormatDateText
  // replaces zero parts.
  if (IsNoDate(date)) {
    out[0] = '\0';
    return 0;
  }
  return FormatDateText(out, date.year, date.month, date.day, flags);
}

// Under CompactDates the month name is still dropped, as kDateIgnoreCompact is not passed; the
// full year stays.
int FormatLongDate(CalendarDate date, char* out) {
  return FormatDate(date, out, kDateLongForm | kDateKeepFullYear);
}

void FreeDateNames() {
  for (char*& name : g_month_names) {
    FreeMemory(name);
    name = nullptr;
  }
  for (char*& name : g_weekday_names) {
    FreeMemory(name);
    name = nullptr;
  }
  // Clearing both flags makes the next formatted date load the names again instead of using the
  // null slots.
  g_names_tried = false;
  g_names_loaded = false;
}

int FormatTimeText(char* out, int hour, int minute, int second, int flags) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    const ClockTime now = GetCurrentClockTime();
    if (hour < 0 || hour > 23) hour = now.hour;
    if (minute < 0 || minute > 59) minute = now.minute;
    if (second < 0 || second > 59) second = now.second;
  }
  char separator[kTimeSeparatorSize] = {};
  char am[kAmPmTextSize] = {};
  char pm[kAmPmTextSize] = {};
  const bool clock24 = GetTimeFormatInfo(separator, am, pm) != 0;

  char suffix[kAmPmTextSize + 1] = "";
  int shown_hour = hour;
  if (!clock24) {
    // Hour 0 is shown as 12 and 13 as 1, while 12 stays. The suffix is therefore chosen from the
    // original hour, not the shown one.
    if (shown_hour == 0) shown_hour = 12;
    else if (shown_hour > 12) shown_hour -= 12;
    std::snprintf(suffix, sizeof suffix, " %s", hour < 12 ? am : pm);
  }
  const char c = separator[0];
  const int written =
      (flags & kTimeWithSeconds) != 0
          ? std::snprintf(out, kDateTextSize, "%d%c%02d%c%02d%s", shown_hour, c, minute, c, second, suffix)
          : std::snprintf(out, kDateTextSize, "%d%c%02d%s", shown_hour, c, minute, suffix);
  return FinishText(out, written);
}

int FormatTime(ClockTime time, char* out, int flags) {
  return FormatTimeText(out, time.hour, time.minute, time.second, flags);
}

int FormatTimeField(ClockTime* time, char* out) {
  // Tested before -1 is replaced, so a field that means "now" still shows a text when the current
  // time is midnight.
  if (time->hour == 0 && time->minute == 0) {
    out[0] = '\0';
    return 0;
  }
  const bool now = time->hour == -1 || time->minute == -1 || time->second == -1;
  if (now) {
    // The field shows the current time without seconds, and holds what it shows.
    const ClockTime current = GetCurrentClockTime();
    // Only the parts that are -1 change: {14, -1, 0} at 9:25 becomes 14:25.
    if (time->hour == -1) time->hour = current.hour;
    if (time->minute == -1) time->minute = current.minute;
    time->second = 0;
  }
  return FormatTimeText(out, time->hour, time->minute, time->second, 0);
}

namespace {

template <size_t N>
void CopyFieldText(char (&to)[N], const char* text) {
  const size_t n = std::min(std::strlen(text), N - 1);
  std::memcpy(to, text, n);
  to[n] = '\0';
}

// Formats into a full-size buffer first, because the formatter assumes kDateTextSize bytes and the
// field's text is smaller. The field keeps the pointer to the caller's date, which must stay valid
// as long as the field uses it.
void FillDateField(CalendarDate* date, DateFieldData* field, int keepYear) {
  char text[kDateTextSize];
  FormatLongDate(*date, text);
  CopyFieldText(field->text, text);
  field->date = date;
  field->year = date->year;
  field->month = date->month;
  field->day = date->day;
  field->keepYear = keepYear;
}

// Filling the field can change the caller's time: FormatTimeField replaces parts of -1 with the
// current ones.
void FillTimeField(ClockTime* time, TimeFieldData* field) {
  char text[kDateTextSize];
  FormatTimeField(time, text);
  CopyFieldText(field->text, text);
  field->time = time;
}

}  // namespace

void BindDateField(CalendarDate* date, DateFieldData* field, int keepYear) {
  FillDateField(date, field, keepYear);
}

void AttachDateField(CalendarDate* date, DateFieldData* field, int keepYear) {
  FillDateField(date, field, keepYear);
}

void BindTimeField(ClockTime* time, TimeFieldData* field) { FillTimeField(time, field); }

void AttachTimeField(ClockTime* time, TimeFieldData* field) { FillTimeField(time, field); }

void SetTimeTextParser(TimeTextParser parser) { g_time_parser = parser; }

int ValidateTimeField(ClockTime* time, const char* text, void* unused, int mode) {
  if (mode == 1) {
    return time->hour >= 0 && time->hour <= 23 && time->minute >= 0 && time->minute <= 59 &&
                   time->second >= 0 && time->second <= 59
               ? 1
               : 0;
  }
  if (g_time_parser == nullptr || text == nullptr) return 0;
  // Parsed into locals, so *time keeps its value when the parser rejects the text.
  int hour = 0, minute = 0, second = 0;
  if (g_time_parser(text, &hour, &minute, &second) != 0) return 0;
  *time = ClockTime{hour, minute, second};
  return 1;
}

int ReadDigitRun(const char** cursor, int maxDigits) {
  const char* p = *cursor;
  while (*p != '\0' && (*p < '0' || *p > '9')) ++p;
  if (*p == '\0') {
    *cursor = p;
    return -1;
  }
  int value = 0;
  // Stopping at maxDigits leaves the rest for the next call: "20240307" read with limits 4, 2 and
  // 2 gives 2024, 3 and 7.
  for (int taken = 0; taken < maxDigits && *p >= '0' && *p <= '9'; ++taken, ++p) {
    // Digits that could overflow an int are consumed but not added: 12345678901 gives 1234567890.
    if (value <= (INT_MAX - 9) / 10) value = value * 10 + (*p - '0');
  }
  *cursor = p;
  return value;
}
