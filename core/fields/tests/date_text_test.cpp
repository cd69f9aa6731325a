/*
 * Checks how typed dates and times become numbers, how a date value is validated and how keys step
 * it. The readers take their results through pointers that also carry defaults in, so the tests
 * look at both the return code and what became of the values passed. Missing parts come from the
 * pinned clock, 14 December 2026, and the order of the parts from the locale unless it is
 * overridden.
 */
#include "core/fields/date_text.h"
#include "core/fields/tests/fields_fixture.h"

#include "platform/ui/messages.h"

namespace {

// The order override outlives a test, so it is taken back here; otherwise the last table row would
// decide how later tests read dates.
class DateTextTest : public FieldsTest {
 protected:
  void TearDown() override {
    SetDateOrderOverride(-1);
    FieldsTest::TearDown();
  }
};

struct DateCase {
  // 1 reads the day first and 2 the year first, as "4 3 05" and "2005 12 5" show.
  int order;  // −1 the locale's own (en_US: month first)
  const char* text;
  // Fills what the text leaves out; -1 asks for today's part, while a year of 0 is kept as it is.
  CalendarDate defaults;
  int result;
  CalendarDate date;  // expected when result is 0
};

// Two-digit years fall in either century (05 is 2005, 85 is 1985), but 105 stands as typed. A lone
// number is the day, and two numbers under year-first order are month and day. "MA" fits March and
// May, and the earlier month wins. Leftover text such as the X in "JULY 2 X" fails the whole date.
TEST_F(DateTextTest, ParsesTypedDates) {
  const CalendarDate none{-1, -1, -1};
  const DateCase cases[] = {
      {-1, "3/4/05", none, 0, {2005, 3, 4}},
      {-1, "3/4/85", none, 0, {1985, 3, 4}},
      {-1, "3/4/105", none, 0, {105, 3, 4}},
      {-1, "3/4/1999", none, 0, {1999, 3, 4}},
      {-1, "030405", none, 0, {2005, 3, 4}},
      {-1, "5", {2003, 7, 1}, 0, {2003, 7, 5}},
      {-1, "5", none, 0, {2026, 12, 5}},
      {-1, "3/4", {0, 1, 1}, 0, {0, 3, 4}},  // a date without a year stays so
      {2, "12 5", {2003, 7, 1}, 0, {2003, 12, 5}},
      {2, "2005 12 5", none, 0, {2005, 12, 5}},
      {2, "9", {2003, 7, 1}, 0, {2003, 7, 9}},
      {1, "31 2", none, -1, {}},
      {1, "4 3 05", none, 0, {2005, 3, 4}},
      {-1, "MA 5", none, 0, {2026, 3, 5}},
      {-1, "ma 5", none, 0, {2026, 3, 5}},
      {-1, "July 2, 2001", none, 0, {2001, 7, 2}},
      {-1, "JULY 2 X", none, -1, {}},
      {-1, "Smarch 3", none, -1, {}},
      {-1, "2/29/2001", none, -1, {}},
      {-1, "2/29/2000", none, 0, {2000, 2, 29}},
      {-1, "13/1/2000", none, -1, {}},
      {-1, "--", none, -1, {}},
      {-1, "", none, 0, {2026, 12, 14}},
  };
  for (const DateCase& c : cases) {
    SetDateOrderOverride(c.order);
    int year = c.defaults.year, month = c.defaults.month, day = c.defaults.day;
    ASSERT_EQ(ParseDateTextEx(c.text, &year, &month, &day), c.result) << c.order << " " << c.text;
    if (c.result == 0) {
      EXPECT_EQ(year, c.date.year) << c.text;
      EXPECT_EQ(month, c.date.month) << c.text;
      EXPECT_EQ(day, c.date.day) << c.text;
    } else {
      // A text that cannot be read changes nothing.
      EXPECT_EQ(year, c.defaults.year) << c.text;
      EXPECT_EQ(month, c.defaults.month) << c.text;
      EXPECT_EQ(day, c.defaults.day) << c.text;
    }
  }
}

TEST_F(DateTextTest, MonthNamesFollowTheLongDateOrder) {
  UseLocale("de_DE");  // day first, short and long
  int year = -1, month = -1, day = -1;
  // With the day first, the number stands before the month name, the reverse of "MA 5" in the US
  // cases.
  ASSERT_EQ(ParseDateTextEx("5 MA", &year, &month, &day), 0);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 5);
  // The variables still hold the first result; this text names all three parts, so none of it
  // shows through.
  ASSERT_EQ(ParseDateTextEx("4.3.05", &year, &month, &day), 0);
  EXPECT_EQ(year, 2005);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 4);
}

TEST_F(DateTextTest, AnEmptyTextLeavesTheValuesAndAnEmptyFieldHoldsNoDate) {
  int year = 7, month = 8, day = 9;
  // Unlike ParseDateTextEx, which turns an empty text into today, this call succeeds and fills in
  // nothing.
  EXPECT_EQ(ParseDateText("", &year, &month, &day), 0);
  EXPECT_EQ(year, 7);
  CalendarDate date{2001, 2, 3};
  // Here 1 means valid, the opposite sense to the parsers' 0. An empty text passes, and the date
  // is overwritten with the no-date value.
  EXPECT_EQ(ValidateDateValue(&date, "", 0), 1);
  EXPECT_TRUE(IsNoDate(date));
  date = {-1, -1, -1};
  EXPECT_EQ(ValidateDateValue(&date, "2/30", 0), 0);
  date = {0, 2, 29};  // no year: this year (2026) has no 29 February
  EXPECT_EQ(ValidateDateValue(&date, nullptr, 1), 0);
  date = {2024, 2, 29};
  EXPECT_EQ(ValidateDateValue(&date, nullptr, 1), 1);
}

// A month step cuts the day as the calendar does, but at the ends of the year range the month
// wraps within the same year: January of year 1 goes back to December of year 1.
TEST_F(DateTextTest, SteppingKeysMoveByDaysMonthsAndYears) {
  struct Case {
    CalendarDate from;
    int key;
    bool ctrl;
    CalendarDate to;
  } const cases[] = {
      {{2000, 1, 31}, VK_NEXT, false, {2000, 2, 29}},
      {{2000, 2, 29}, VK_PRIOR, true, {1999, 2, 28}},
      {{1, 1, 15}, VK_PRIOR, false, {1, 12, 15}},
      {{9999, 12, 1}, VK_NEXT, false, {9999, 1, 1}},
      {{2000, 12, 31}, VK_NEXT, false, {2001, 1, 31}},
      {{2001, 3, 1}, VK_UP, false, {2001, 2, 28}},
      {{2001, 12, 31}, VK_DOWN, false, {2002, 1, 1}},
  };
  for (const Case& c : cases) {
    CalendarDate d = c.from;
    ASSERT_TRUE(StepDateByKey(&d, c.key, c.ctrl));
    EXPECT_EQ(d.year, c.to.year) << c.from.year << "-" << c.from.month << "-" << c.from.day;
    EXPECT_EQ(d.month, c.to.month);
    EXPECT_EQ(d.day, c.to.day);
  }
  CalendarDate d{2001, 1, 1};
  // Home moves the day in the calendar but is not a stepping key for the field.
  EXPECT_FALSE(StepDateByKey(&d, VK_HOME, false));
  EXPECT_EQ(d.day, 1);
}

TEST_F(DateTextTest, ParsesTypedTimes) {
  struct Case {
    const char* text;
    // The hour an empty text falls back on: 15 gives 15:00:00, and -1 gives noon.
    int hourIn;
    int result;
    int hour, minute, second;
  } const cases[] = {
      {"12:30 AM", -1, 0, 0, 30, 0}, {"1 P", -1, 0, 13, 0, 0},   {"12 PM", -1, 0, 12, 0, 0},
      {"24:00", -1, -1, 0, 0, 0},    {"9:05:07", -1, 0, 9, 5, 7}, {"0930", -1, 0, 9, 30, 0},
      {"", 15, 0, 15, 0, 0},         {"", -1, 0, 12, 0, 0},       {"7 X", -1, -1, 0, 0, 0},
      {"10:60", -1, -1, 0, 0, 0},    {"pm 3", -1, 0, 15, 0, 0},  {":", -1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // -5 is no possible minute or second, so a failed parse that wrote anything would show.
    int hour = c.hourIn, minute = -5, second = -5;
    ASSERT_EQ(ParseTimeText(c.text, &hour, &minute, &second), c.result) << c.text;
    if (c.result != 0) {
      EXPECT_EQ(minute, -5) << c.text;
      continue;
    }
    EXPECT_EQ(hour, c.hour) << c.text;
    EXPECT_EQ(minute, c.minute) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
}

}  // namespace
