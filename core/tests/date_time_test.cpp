/*
 * Checks calendar and minute arithmetic, comparisons, the clock, time stamps, date and time texts,
 * field binding and digit reading against fixed expected values. Tests typically walk a table of
 * inputs and name the failing row through a trace or a message. Results that depend on the present
 * moment need both the clock source and the time zone pinned, because 03:25 UTC on 1 July is still
 * 30 June in New York. Clock source, zone, locale, compact-date setting and time parser are
 * process-wide, so helpers, the fixture or the test itself reset them before the next test runs.
 */
#include "core/date_time.h"
#include "core/locale_settings.h"

#include "text_files_fixture.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace {

// 2024-06-30 23:25:07.456 in New York (2024-07-01 03:25:07.456 UTC), a Sunday.
constexpr int64_t kSundayNight = 1719804307456;

// Holds the process in New York time for the lifetime of the object and then puts the previous TZ
// back. The environment is shared by the whole process, so two of these must be destroyed in
// reverse order of creation.
class PinnedZone {
 public:
  PinnedZone() {
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv changes the variable.
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", "America/New_York", 1);
    // The C library keeps the zone it last read, so a changed TZ must be followed by tzset to take
    // effect reliably.
    tzset();
  }
  ~PinnedZone() {
    // had_ separates a TZ that was unset from one that was set to an empty value; old_ is empty in
    // both cases.
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Freezes the program's clock at one moment in milliseconds since 1970 UTC. The lambda holds its
// own copy of ms, so the source does not refer back to this object. The destructor installs an
// empty source and does not bring back one that was set earlier, so nesting two of these loses the
// outer one.
class FixedClock {
 public:
  explicit FixedClock(int64_t ms) { SetClockSource([ms] { return ms; }); }
  ~FixedClock() { SetClockSource({}); }
};

// ---------------------------------------------------------------------------
// Day arithmetic: every expected value below was computed with Python's datetime
// (date.isoweekday() % 7, date.toordinal(), (a - b).days), not with this code.

struct DayCase {
  int year, month, day;
  // Runs from 0 for Sunday to 6 for Saturday.
  int weekday;
  // Counts days from 1 for 0001-01-01, which was a Monday, so ordinal % 7 equals the weekday:
  // 738945 % 7 is 4, a Thursday, for 2024-02-29.
  int64_t ordinal;
};

TEST(DayArithmetic, WeekdayAndDayNumberMatchTheGregorianCalendarForEveryYear) {
  // The rows for 1900 and 2100 put 28 February and 1 March on consecutive numbers, 693654 and
  // 693655 in 1900, because neither century year has a 29th. The Gregorian rule is carried back
  // before its adoption, so dates in year 1 are valid input.
  const DayCase cases[] = {
      {1, 1, 1, 1, 1},          {1600, 2, 29, 2, 584082},  {1752, 9, 14, 4, 639797},
      {1899, 12, 31, 0, 693595}, {1900, 2, 28, 3, 693654},  {1900, 3, 1, 4, 693655},
      {1901, 1, 1, 2, 693961},  {2000, 1, 1, 6, 730120},   {2000, 2, 29, 2, 730179},
      {2024, 2, 29, 4, 738945}, {2100, 2, 28, 0, 766703},  {2100, 3, 1, 1, 766704},
      {2400, 2, 29, 2, 876276}, {9999, 12, 31, 5, 3652059},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(DayOfWeek(c.year, c.month, c.day), c.weekday);
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.ordinal);
    // The way back starts from the expected ordinal and not from the result of DayNumber, so
    // matching errors in the two functions cannot cancel out.
    const CalendarDate back = DateFromDayNumber(c.ordinal);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
  }
}

// One pair of dates with the expected value of a minus b, positive when a is the later date. The
// test of the checked variant reuses it, and there days is the value after refusal or limiting.
struct BetweenCase {
  CalendarDate a, b;
  int32_t days;
};

// The last pair spans a full 400-year cycle: 400 * 365 = 146000 plus 97 leap days, since 1900,
// 2100 and 2200 have none but 2000 does. The pair from year 1 to 9999 is one less than the ordinal
// of 9999-12-31, in both directions.
TEST(DayArithmetic, DaysBetweenDatesIsRightAcrossCenturyYears) {
  // A day count that takes every fourth year as a leap year is off by one across
  // 1900 and 2100; these pairs catch that.
  const BetweenCase cases[] = {
      {{1900, 3, 1}, {1900, 2, 28}, 1},      {{2100, 3, 1}, {2100, 2, 28}, 1},
      {{2000, 3, 1}, {2000, 2, 28}, 2},      {{1901, 1, 1}, {1900, 1, 1}, 365},
      {{2101, 1, 1}, {2100, 1, 1}, 365},     {{9999, 12, 31}, {1, 1, 1}, 3652058},
      {{1, 1, 1}, {9999, 12, 31}, -3652058}, {{2024, 1, 1}, {1970, 1, 1}, 19723},
      {{1800, 6, 15}, {2200, 6, 15}, -146097},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.year << "-" << c.a.month << "-" << c.a.day << " minus "
                                    << c.b.year << "-" << c.b.month << "-" << c.b.day);
    EXPECT_EQ(DaysBetweenDates(c.a, c.b), c.days);
  }
}

// An invalid month, day or year on either side gives 0, which a caller cannot tell from two equal
// dates. Year 0 is accepted and counts as a leap year, hence 29 days from 1 February to 1 March,
// while -1 and 10000 are refused.
TEST(DayArithmetic, DaysBetweenCheckedRefusesInvalidDatesAndLimitsTo16Bits) {
  // From 1924 to 2024 there are 36525 days, so the result stops at 32767, or at -32768 when the
  // dates are swapped.
  const BetweenCase cases[] = {
      {{2024, 13, 1}, {2024, 1, 1}, 0},      {{2024, 1, 1}, {2024, 0, 1}, 0},
      {{2024, 1, 32}, {2024, 1, 1}, 0},      {{2024, 1, 0}, {2024, 1, 1}, 0},
      {{10000, 1, 1}, {2024, 1, 1}, 0},      {{-1, 1, 1}, {2024, 1, 1}, 0},
      {{2024, 3, 1}, {2024, 2, 1}, 29},      {{0, 3, 1}, {0, 2, 1}, 29},
      {{2024, 1, 1}, {1924, 1, 1}, 32767},   {{1924, 1, 1}, {2024, 1, 1}, -32768},
      {{2013, 9, 19}, {1924, 1, 1}, 32767},  // 32,769 days: over the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.year << "-" << c.a.month << "-" << c.a.day << " minus "
                                    << c.b.year << "-" << c.b.month << "-" << c.b.day);
    EXPECT_EQ(DaysBetweenChecked(c.a, c.b), c.days);
  }
}

TEST(DayArithmetic, DaysInMonthFollowsTheGregorianLeapRule) {
  struct Case { int month, year, days; };
  // The month comes first and the year second. Century years are leap years only when 400 divides
  // them, which makes 2000, 2400 and year 0 give 29 but 1900 and 2100 give 28. A month outside 1
  // to 12 gives 0 days.
  const Case cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2023, 28}, {2, 2024, 29}, {2, 2100, 28},
                        {2, 2400, 29}, {2, 0, 29},    {1, 2023, 31}, {4, 2023, 30}, {12, 2023, 31},
                        {0, 2023, 0},  {13, 2023, 0}};
  for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

// Regression: an annual 29 February was written as an invalid date in other years.
TEST(DayArithmetic, AnnualDateInYearKeepsTheDayWhereTheYearHasIt) {
  struct Case { CalendarDate date; int year; CalendarDate expected; };
  // The year stored in the date plays no part in the result: 0 and 2000 both give way to the
  // requested year. 29 February moves back to the 28th in 2025 and 2100 and stays in 2028.
  const Case cases[] = {{{0, 2, 29}, 2025, {2025, 2, 28}}, {{2000, 2, 29}, 2028, {2028, 2, 29}},
                        {{0, 2, 29}, 2100, {2100, 2, 28}}, {{1990, 12, 24}, 2025, {2025, 12, 24}},
                        {{0, 1, 2}, 2026, {2026, 1, 2}}};
  for (const auto& c : cases) {
    const CalendarDate d = AnnualDateInYear(c.date, c.year);
    EXPECT_EQ(CompareDates(d, c.expected), 0) << c.date.month << "/" << c.date.day << " in " << c.year;
  }
}

// A start moment, a signed number of minutes and the moment they lead to. For example, 57605
// minutes are 40 days (57600) and 5 minutes, which takes 10 March 10:00 to 19 April 10:05.
struct MinuteCase {
  CalendarDate date;
  ClockTime time;
  int32_t minutes;
  CalendarDate expected_date;
  ClockTime expected_time;
};

// Expected moments from Python: datetime(...) + timedelta(minutes=...).
const MinuteCase kMinuteCases[] = {
    {{2024, 1, 1}, {23, 0, 0}, 90, {2024, 1, 2}, {0, 30, 0}},
    {{2024, 2, 28}, {23, 30, 0}, 45, {2024, 2, 29}, {0, 15, 0}},
    {{2023, 12, 31}, {23, 59, 0}, 1, {2024, 1, 1}, {0, 0, 0}},
    {{2100, 2, 28}, {12, 0, 0}, 1500, {2100, 3, 1}, {13, 0, 0}},
    {{2024, 3, 10}, {10, 0, 0}, 57605, {2024, 4, 19}, {10, 5, 0}},
    {{2024, 1, 1}, {0, 0, 0}, 0, {2024, 1, 1}, {0, 0, 0}},
    {{2024, 1, 1}, {10, 15, 0}, -30, {2024, 1, 1}, {9, 45, 0}},
    {{2024, 1, 1}, {0, 10, 0}, -20, {2023, 12, 31}, {23, 50, 0}},
    {{2000, 3, 1}, {0, 0, 0}, -1, {2000, 2, 29}, {23, 59, 0}},
    {{1900, 3, 1}, {0, 30, 0}, -1441, {1900, 2, 28}, {0, 29, 0}},
};

// Seconds are left out of the comparison. The checks do not stop the test, so one wrong carry
// shows up in all the parts it touched.
void ExpectMoment(const CalendarDate& date, const ClockTime& time, const MinuteCase& c) {
  EXPECT_EQ(date.year, c.expected_date.year);
  EXPECT_EQ(date.month, c.expected_date.month);
  EXPECT_EQ(date.day, c.expected_date.day);
  EXPECT_EQ(time.hour, c.expected_time.hour);
  EXPECT_EQ(time.minute, c.expected_time.minute);
}

TEST(MinuteArithmetic, AddAndSubtractMinutesCarryIntoTheDate) {
  for (const auto& c : kMinuteCases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day << " "
                                    << c.time.hour << ":" << c.time.minute << " + " << c.minutes);
    CalendarDate date = c.date;
    ClockTime time = c.time;
    AddMinutes(&date, &time, c.minutes, false);
    ExpectMoment(date, time, c);

    // AddMinutes has changed both values in place, so the second half must start again from the
    // row's own moment.
    date = c.date;
    time = c.time;
    // Subtracting the negated amount must land on the same moment as adding it. Each row thus
    // tests both functions, and between them the rows give each function positive and negative
    // amounts.
    SubtractMinutes(&date, &time, -c.minutes);
    ExpectMoment(date, time, c);
  }
}

// With the last argument true, a sum beyond the end of the day stops at 23:59 and does not carry.
// The 1439 row reaches 23:59 exactly, on the edge where no limiting is needed.
TEST(MinuteArithmetic, ClampStopsAt2359OnTheSameDate) {
  struct Case { ClockTime time; int32_t minutes; ClockTime expected; };
  const Case cases[] = {
      {{23, 0, 0}, 90, {23, 59, 0}},
      {{22, 0, 0}, 30, {22, 30, 0}},
      {{10, 0, 0}, 1500, {23, 59, 0}},  // a whole day and more never moves the date
      {{0, 0, 0}, 1439, {23, 59, 0}},
  };
  for (const auto& c : cases) {
    CalendarDate date{2024, 1, 1};
    ClockTime time = c.time;
    AddMinutes(&date, &time, c.minutes, true);
    EXPECT_EQ(time.hour, c.expected.hour) << c.minutes;
    EXPECT_EQ(time.minute, c.expected.minute) << c.minutes;
    EXPECT_EQ(date.day, 1) << c.minutes;
  }
}

// A null date is allowed and the day carry is then dropped: 23:00 plus 90 minutes wraps to 0:30,
// and taking 45 minutes from that wraps back to 23:45.
TEST(MinuteArithmetic, WithoutADateOnlyTheTimeWraps) {
  ClockTime time{23, 0, 0};
  AddMinutes(nullptr, &time, 90, false);
  EXPECT_EQ(time.hour, 0);
  EXPECT_EQ(time.minute, 30);
  SubtractMinutes(nullptr, &time, 45);
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(time.minute, 45);
}

// The result is the signed day difference times 1440 plus the difference of the times of day. In
// the first case that is -1440 + (570 - 480) = -1350.
TEST(MinuteArithmetic, MinutesBetweenIsSignedFromTheFirstMomentToTheSecond) {
  // Regression: the day difference was taken as an absolute value, which gave 1530
  // for the first case.
  struct Case { CalendarDate date_a; ClockTime time_a; CalendarDate date_b; ClockTime time_b; int32_t minutes; };
  // Expected values from Python: (datetime(b) - datetime(a)) in minutes.
  const Case cases[] = {
      {{2024, 1, 2}, {8, 0, 0}, {2024, 1, 1}, {9, 30, 0}, -1350},
      {{2024, 1, 1}, {9, 30, 0}, {2024, 1, 2}, {8, 0, 0}, 1350},
      {{2023, 12, 31}, {23, 0, 0}, {2024, 1, 1}, {1, 15, 0}, 135},
      {{2100, 2, 28}, {0, 0, 0}, {2100, 3, 1}, {0, 0, 0}, 1440},
      {{2024, 5, 5}, {10, 0, 0}, {2024, 5, 5}, {9, 59, 0}, -1},
      {{2024, 5, 5}, {10, 0, 59}, {2024, 5, 5}, {10, 1, 0}, 1},  // seconds ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MinutesBetween(c.date_a, c.time_a, c.date_b, c.time_b), c.minutes)
        << c.date_a.day << " " << c.time_a.hour << ":" << c.time_a.minute << " to " << c.date_b.day
        << " " << c.time_b.hour << ":" << c.time_b.minute;
  }
}

// ---------------------------------------------------------------------------
// Comparisons

TEST(DateComparison, ComparesFieldByField) {
  struct Case { CalendarDate a, b; int dates, month_day; };
  // Results are exactly -1, 0 or 1. A date with year 0 sorts before the same day in any positive
  // year for CompareDates, while CompareMonthDay ignores the year and finds the two equal.
  const Case cases[] = {
      {{2024, 1, 1}, {2024, 1, 1}, 0, 0},   {{2023, 12, 31}, {2024, 1, 1}, -1, 1},
      {{2024, 2, 1}, {2024, 1, 31}, 1, 1},  {{0, 5, 5}, {2024, 5, 5}, -1, 0},
      {{2024, 5, 4}, {2020, 5, 5}, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareDates(c.a, c.b), c.dates);
    // Swapping the arguments must flip the sign, which catches a comparison that handles one
    // direction only.
    EXPECT_EQ(CompareDates(c.b, c.a), -c.dates);
    EXPECT_EQ(CompareMonthDay(c.a, c.b), c.month_day);
  }
  EXPECT_EQ(CompareClockTimes({10, 0, 1}, {10, 0, 0}), 1);
  EXPECT_EQ(CompareClockTimes({9, 59, 59}, {10, 0, 0}), -1);
  // Times count only with the flag 1 and equal dates.
  EXPECT_EQ(CompareDateTimes({2024, 1, 1}, {9, 0, 0}, {2024, 1, 1}, {8, 0, 0}, 1), 1);
  // With the flag 0 the hour of difference is ignored and equal dates compare as equal.
  EXPECT_EQ(CompareDateTimes({2024, 1, 1}, {9, 0, 0}, {2024, 1, 1}, {8, 0, 0}, 0), 0);
  EXPECT_EQ(CompareDateTimes({2024, 1, 1}, {9, 0, 0}, {2024, 1, 2}, {8, 0, 0}, 1), -1);
}

// The rows fix where a missing part, written as 0, is taken from. The first date borrows its year
// from the second, and today fills what is still missing; the second is then filled from the
// completed first. In the third row a becomes 2020-06-30 with today's month and day, although b
// has a month and a day of its own, and b then takes the year 2020.
TEST(DateComparison, CompareDatesOrTodayFillsMissingPartsInOrder) {
  // Both pins are needed: read in UTC, the same moment is 1 July and the second row would store
  // that date.
  PinnedZone zone;
  FixedClock clock(kSundayNight);  // today is 2024-06-30
  struct Case { CalendarDate a, b; int result; CalendarDate stored_a, stored_b; };
  const Case cases[] = {
      {{0, 12, 25}, {2024, 12, 24}, 1, {2024, 12, 25}, {2024, 12, 24}},
      {{0, 0, 0}, {0, 0, 0}, 0, {2024, 6, 30}, {2024, 6, 30}},
      {{2020, 0, 0}, {0, 7, 1}, -1, {2020, 6, 30}, {2020, 7, 1}},
      {{2023, 3, 1}, {0, 0, 0}, 0, {2023, 3, 1}, {2023, 3, 1}},
  };
  for (const auto& c : cases) {
    CalendarDate a = c.a, b = c.b;
    // The call without the flag comes first, while a and b still hold the row's input. The call
    // with the flag writes the completed dates back into them.
    EXPECT_EQ(CompareDatesOrToday(&a, &b, false), c.result);
    EXPECT_EQ(CompareDates(a, c.a), 0) << "copies only without the flag";
    EXPECT_EQ(CompareDatesOrToday(&a, &b, true), c.result);
    EXPECT_EQ(CompareDates(a, c.stored_a), 0);
    EXPECT_EQ(CompareDates(b, c.stored_b), 0);
  }
}

// ---------------------------------------------------------------------------
// Clock

TEST(Clock, LocalDateAndTimeComeFromTheClockInTheTimeZone) {
  PinnedZone zone;
  FixedClock clock(kSundayNight);
  // The weekday starts at -1 because the expected Sunday is 0, and a variable left untouched would
  // otherwise pass.
  int year = 0, month = 0, day = 0, weekday = -1;
  GetToday(&year, &month, &day, &weekday);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 6);
  EXPECT_EQ(day, 30);
  EXPECT_EQ(weekday, 0);
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  GetTimeOfDay(&hour, &minute, &second, &hundredths);
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(minute, 25);
  EXPECT_EQ(second, 7);
  // The 456 milliseconds are cut to 45 hundredths, not rounded to 46.
  EXPECT_EQ(hundredths, 45);
  GetToday(nullptr, nullptr, nullptr, nullptr);  // every part may be left out
  GetTimeOfDay(nullptr, nullptr, nullptr, nullptr);
}

TEST(Clock, TimeStampsFollowTheFormulaAndNeverRepeat) {
  // 1709210096789 ms: (1709210096 + 47923968) * 16 + 789 / 64 = 2344341260 modulo 2^32
  // (worked out with Python).
  int64_t now = 1709210096789;
  // The source reads now through a reference, so the test can move time by changing the variable.
  SetClockSource([&now] { return now; });
  const uint32_t first = MakeTimeStamp();
  EXPECT_EQ(first, 2344341260u);
  // The same 64 ms slice again: the stamp waits for the clock to move on.
  int reads = 0;
  // Each read advances the clock by 10 ms, which lets a loop that waits for the next slice come to
  // an end.
  SetClockSource([&now, &reads] {
    ++reads;
    now += 10;
    return now;
  });
  // Starting 10 ms early makes the first read return 789 again. Reads from 789 to 829 fall in
  // slice 12 (768 to 831), and 839 is the first in slice 13, so the stamp comes out one higher.
  now = 1709210096789 - 10;
  const uint32_t second = MakeTimeStamp();
  EXPECT_NE(second, first);
  EXPECT_EQ(second, first + 1);
  EXPECT_GT(reads, 1);
  // The source refers to locals of this test and must be removed before they go out of scope.
  SetClockSource({});
}

// ---------------------------------------------------------------------------
// Formatting, with month names from a text store of the test's own and the locale
// pinned.

const std::map<int, std::string> kDateMessages = [] {
  std::map<int, std::string> texts = text_files_test::kMessages;
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Month names take the texts 32814 to 32825 and weekday names 32826 to 32832. The weekdays start
  // with Sunday, in line with weekday 0.
  for (int i = 0; i < 12; ++i) texts[32814 + i] = months[i];
  for (int i = 0; i < 7; ++i) texts[32826 + i] = days[i];
  return texts;
}();

// Gives each formatting test a text store with the date names, the fixed Sunday night clock and a
// clean set of regional settings. Tests pick a locale with UseLocale and set CompactDates
// themselves.
class DateFormatTest : public text_files_test::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    OpenWith(kDateMessages);
    SetClockSource([] { return kSundayNight; });
    saved_locale_ = QLocale();
    // Names and regional settings from an earlier test must not reach this one, whose store and
    // locale may differ.
    FreeDateNames();
    ForgetRegionalSettings();
    CompactDates = 0;
  }
  void TearDown() override {
    // The names are released while the store is still open; the base class is torn down last. The
    // regional settings are dropped only after the old default locale is back.
    FreeDateNames();
    QLocale::setDefault(saved_locale_);
    ForgetRegionalSettings();
    CompactDates = 0;
    SetClockSource({});
    ProgramFolderTest::TearDown();
  }
  // QLocale::setDefault affects only default-constructed locales made afterwards, so settings
  // already read from the old locale have to be forgotten as well.
  void UseLocale(const char* name) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    ForgetRegionalSettings();
  }

  // As a member it is set before SetUp runs and restored after TearDown, so the zone covers the
  // whole test.
  PinnedZone zone_;
  QLocale saved_locale_;
};

struct DateTextCase {
  const char* locale;
  int16_t compact;
  // The flags are bits. 1 asks for the long date and 2 puts the weekday in front; under the
  // compact style 4 keeps the long form and 8 keeps the full year.
  int year, month, day, flags;
  const char* expected;
};

// A day that does not come first is padded to two places with a space, as in "1/ 5/2024" and
// "March  7", but a leading day is not, as in "7.3.2024". Year 0 leaves the year out together with
// its separator, and year 5 is written as 05.
TEST_F(DateFormatTest, FormatDateTextFollowsOrderSeparatorAndFlags) {
  // Locales: en_US month first "/", long month first; en_GB day first "/", long day
  // first; de_DE day first "."; en_CA year first "-", long month first; ja_JP long
  // year first. Today is 2024-06-30.
  const DateTextCase cases[] = {
      {"en_US", 0, 2024, 12, 25, 0, "12/25/2024"},
      {"en_US", 0, 2024, 1, 5, 0, "1/ 5/2024"},
      {"en_US", 0, 0, 12, 25, 0, "12/25"},
      {"en_US", 0, 5, 1, 5, 0, "1/ 5/05"},
      {"en_US", 0, 2024, 12, 25, 1, "December 25, 2024"},
      {"en_US", 0, 0, 12, 25, 1, "December 25"},
      {"en_US", 0, 2024, 12, 25, 3, "Wednesday  December 25, 2024"},
      {"en_US", 1, 2024, 12, 25, 0, "12/25/24"},
      {"en_US", 1, 2024, 12, 25, 1, "12/25/24"},
      {"en_US", 1, 2024, 12, 25, 1 | 4, "December 25, 2024"},
      {"en_US", 1, 2024, 12, 25, 8, "12/25/2024"},
      {"en_US", 1, 2024, 12, 25, 2, "Wed  12/25/24"},
      {"en_US", 1, 2000, 1, 5, 0, "1/ 5/00"},
      {"en_GB", 0, 2024, 2, 29, 0, "29/2/2024"},
      {"en_GB", 1, 2024, 2, 29, 0, "29/2/24"},
      {"en_GB", 1, 2024, 2, 29, 8, "29/2/2024"},
      {"en_GB", 0, 2024, 2, 29, 1, "29 February 2024"},
      {"en_GB", 0, 0, 2, 29, 1, "29 February"},
      {"de_DE", 0, 2024, 3, 7, 0, "7.3.2024"},
      {"en_CA", 0, 2024, 3, 7, 0, "2024-3- 7"},
      {"en_CA", 0, 0, 12, 25, 0, "12-25"},
      {"ja_JP", 0, 2024, 3, 7, 1, "2024 March  7"},
      {"ja_JP", 0, 0, 3, 7, 1, "March  7"},
      // Parts out of range take today's.
      {"en_US", 0, 2024, 13, 1, 0, "6/ 1/2024"},
      {"en_US", 0, 2024, 4, 31, 0, "4/30/2024"},
      {"en_US", 0, -1, 4, 1, 0, "4/ 1/2024"},
      {"en_US", 0, 2023, 2, 29, 0, "2/30/2023"},  // today's day, even where it does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " compact " << c.compact << " " << c.year << "-"
                                    << c.month << "-" << c.day << " flags " << c.flags);
    UseLocale(c.locale);
    CompactDates = c.compact;
    char text[kDateTextSize];
    const int length = FormatDateText(text, c.year, c.month, c.day, c.flags);
    EXPECT_STREQ(text, c.expected);
    // The return value is the length of the text without its terminator.
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST_F(DateFormatTest, NoDateIsAnEmptyTextAndALongDateKeepsItsFullYear) {
  UseLocale("en_US");
  CompactDates = 1;
  // The buffer starts with other content, so the empty text must really have been written.
  char text[kDateTextSize] = "x";
  EXPECT_EQ(FormatDate({0, 0, 0}, text, 0), 0);
  EXPECT_STREQ(text, "");
  // Under the compact style a long date loses its month name, not its year.
  FormatLongDate({2024, 7, 4}, text);
  EXPECT_STREQ(text, "7/ 4/2024");
  CompactDates = 0;
  FormatLongDate({2024, 7, 4}, text);
  EXPECT_STREQ(text, "July  4, 2024");
}

// A field keeps a pointer to the caller's date next to the copied parts and the text, so the date
// has to outlive the field.
TEST_F(DateFormatTest, DateFieldsHoldTheLongDateAndTheDate) {
  UseLocale("en_US");
  CalendarDate date{2024, 9, 30};
  DateFieldData field{};
  BindDateField(&date, &field, 1);
  EXPECT_STREQ(field.text, "September 30, 2024");
  EXPECT_EQ(field.date, &date);
  EXPECT_EQ(field.year, 2024);
  EXPECT_EQ(field.month, 9);
  EXPECT_EQ(field.day, 30);
  EXPECT_EQ(field.keepYear, 1);
  CalendarDate other{2024, 9, 25};
  // Attaching another date to a field in use replaces its pointer, text and keepYear value
  // together.
  AttachDateField(&other, &field, 0);
  EXPECT_STREQ(field.text, "September 25, 2024");
  EXPECT_EQ(field.date, &other);
  EXPECT_EQ(field.keepYear, 0);
}

struct TimeTextCase {
  const char* locale;
  // Flag 1 adds the seconds; with 0 they are left out.
  int hour, minute, second, flags;
  const char* expected;
};

// A part outside its range takes the value of the current time on its own: hour -1 with minute 5
// gives 23:05, and 24:60 gives 23:25. On the 12-hour clock both hour 0 and hour 12 are written as
// 12, told apart by AM and PM.
TEST_F(DateFormatTest, FormatTimeTextFollowsTheClockSetting) {
  // The current time is 23:25:07.
  const TimeTextCase cases[] = {
      {"en_US", 0, 5, 0, 0, "12:05 AM"},    {"en_US", 12, 0, 0, 0, "12:00 PM"},
      {"en_US", 11, 59, 0, 0, "11:59 AM"},  {"en_US", 13, 7, 9, 1, "1:07:09 PM"},
      {"en_US", 23, 59, 0, 0, "11:59 PM"},  {"de_DE", 0, 5, 0, 0, "0:05"},
      {"de_DE", 13, 7, 9, 1, "13:07:09"},   {"fi_FI", 9, 30, 0, 0, "9.30"},
      {"en_US", -1, 5, 0, 0, "11:05 PM"},   {"de_DE", 24, 60, 0, 0, "23:25"},
      {"de_DE", 8, 0, -1, 1, "8:00:07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " " << c.hour << ":" << c.minute << ":" << c.second);
    UseLocale(c.locale);
    char text[kDateTextSize];
    const int length = FormatTimeText(text, c.hour, c.minute, c.second, c.flags);
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST_F(DateFormatTest, TimeFieldsShowNoTimeAsEmptyAndNowAsTheCurrentTime) {
  UseLocale("en_US");
  char text[kDateTextSize];
  // Hour 0 and minute 0 together stand for no time even when seconds are set, so midnight itself
  // has no text.
  ClockTime midnight{0, 0, 30};
  EXPECT_EQ(FormatTimeField(&midnight, text), 0);
  EXPECT_STREQ(text, "");

  // A time of -1 in each part asks for the current time. It is also written back to the caller,
  // with seconds set to 0 although the clock stands at 7.
  ClockTime now{-1, -1, -1};
  FormatTimeField(&now, text);
  EXPECT_STREQ(text, "11:25 PM");
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.minute, 25);
  EXPECT_EQ(now.second, 0);

  ClockTime evening{18, 45, 12};
  TimeFieldData field{};
  // The field refers to the caller's time by pointer, and its text leaves out the 12 seconds.
  BindTimeField(&evening, &field);
  EXPECT_STREQ(field.text, "6:45 PM");
  EXPECT_EQ(field.time, &evening);
}

// ---------------------------------------------------------------------------

int ParseTwoNumbers(const char* text, int* hour, int* minute, int* second) {
  // ReadDigitRun moves the cursor past what it took, so the second call goes on behind the hour
  // and skips the colon: "9:30" gives 9 and then 30.
  const char* cursor = text;
  *hour = ReadDigitRun(&cursor, 2);
  *minute = ReadDigitRun(&cursor, 2);
  *second = 0;
  // A parser reports success with 0 and failure with -1, whereas ValidateTimeField answers 1 for
  // valid and 0 for invalid.
  return *hour < 0 || *minute < 0 ? -1 : 0;
}

// In mode 1 the text is not used and may be null; the time must lie between 0:00:00 and 23:59:59.
// In mode 0 the text goes to the installed parser, which fills the time.
TEST(TimeFieldValidation, ModeOneChecksTheTimeOtherModesParseTheText) {
  struct Case { ClockTime time; int valid; };
  const Case checks[] = {{{0, 0, 0}, 1}, {{23, 59, 59}, 1}, {{24, 0, 0}, 0},
                         {{12, 60, 0}, 0}, {{12, 0, -1}, 0}, {{-1, 0, 0}, 0}};
  for (const auto& c : checks) {
    ClockTime time = c.time;
    EXPECT_EQ(ValidateTimeField(&time, nullptr, nullptr, 1), c.valid) << c.time.hour << ":" << c.time.minute;
  }
  ClockTime parsed{};
  SetTimeTextParser(nullptr);
  EXPECT_EQ(ValidateTimeField(&parsed, "9:30", nullptr, 0), 0);  // no parser installed
  SetTimeTextParser(ParseTwoNumbers);
  EXPECT_EQ(ValidateTimeField(&parsed, "9:30", nullptr, 0), 1);
  EXPECT_EQ(parsed.hour, 9);
  EXPECT_EQ(parsed.minute, 30);
  // With no second number the minute comes back as -1, so the parser fails and the text is
  // invalid.
  EXPECT_EQ(ValidateTimeField(&parsed, "9", nullptr, 0), 0);
  SetTimeTextParser(nullptr);
}

// The field rest is how far the cursor has moved. Leading non-digits are skipped, but what follows
// the run is left for the next call. Text without digits gives -1 and leaves the cursor at its
// end.
TEST(DigitRuns, ReadDigitRunSkipsNonDigitsAndTakesAtMostN) {
  struct Case { const char* text; int max; int value; int rest; };
  const Case cases[] = {
      {"12/25/2024", 2, 12, 2}, {"  7", 2, 7, 3},    {"20240101", 4, 2024, 4},
      {"abc", 2, -1, 3},        {"", 2, -1, 0},      {"x09y", 2, 9, 3},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(ReadDigitRun(&cursor, c.max), c.value) << c.text;
    EXPECT_EQ(cursor - c.text, c.rest) << c.text;
  }
  // Successive calls on one cursor split a date into its numbers, and a further call at the end
  // gives -1.
  const char* cursor = "1.2.2024";
  EXPECT_EQ(ReadDigitRun(&cursor, 2), 1);
  EXPECT_EQ(ReadDigitRun(&cursor, 2), 2);
  EXPECT_EQ(ReadDigitRun(&cursor, 4), 2024);
  EXPECT_EQ(ReadDigitRun(&cursor, 4), -1);
}

}  // namespace
