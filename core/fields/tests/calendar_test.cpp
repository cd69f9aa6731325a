/*
 * Checks the calendar at three levels: the key arithmetic on a bare date, the layout of the month
 * grid, and the drop-down window driven by key presses. The first two need no window. The window
 * tests begin with the focus on date field 107; Insert opens the calendar there, further keys go
 * to its grid, and the outcome is read from the shown date and the field's text.
 */
#include "core/fields/calendar_dropdown.h"
#include "core/fields/field_sampler.h"
#include "core/fields/tests/plain_sampler_fixture.h"
#include "core/fields/tests/widget_support.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Up and Down move a week, Page Up and Page Down a month, or a year with Ctrl, and the day is cut
// to the target month's length: 29 February 2000 less a year is 28 February 1999. A step past year
// 9999 leaves the date alone but still counts as handled.
TEST(CalendarKeys, MoveTheShownDay) {
  struct Case {
    CalendarDate from;
    int key;
    bool ctrl;
    CalendarDate to;
  } const cases[] = {
      {{2001, 2, 28}, VK_DOWN, false, {2001, 3, 7}},
      {{2000, 3, 3}, VK_UP, false, {2000, 2, 25}},
      {{2000, 2, 29}, VK_PRIOR, true, {1999, 2, 28}},
      {{2001, 3, 1}, VK_LEFT, false, {2001, 2, 28}},
      {{2001, 3, 1}, VK_BACK, false, {2001, 2, 28}},
      {{2001, 12, 31}, VK_RIGHT, false, {2002, 1, 1}},
      {{2001, 2, 10}, VK_END, false, {2001, 2, 28}},
      {{2001, 2, 10}, VK_HOME, false, {2001, 2, 1}},
      {{2001, 1, 31}, VK_NEXT, false, {2001, 2, 28}},
      {{2001, 12, 5}, VK_NEXT, false, {2002, 1, 5}},
      {{9999, 6, 5}, VK_NEXT, true, {9999, 6, 5}},
  };
  for (const Case& c : cases) {
    CalendarDate d = c.from;
    ASSERT_TRUE(StepCalendarByKey(&d, c.key, c.ctrl));
    EXPECT_EQ(d.year, c.to.year) << c.from.year << "-" << c.from.month << "-" << c.from.day << " key " << c.key;
    EXPECT_EQ(d.month, c.to.month);
    EXPECT_EQ(d.day, c.to.day);
  }
  CalendarDate d{2001, 1, 1};
  EXPECT_FALSE(StepCalendarByKey(&d, VK_TAB, false));
}

TEST(CalendarGrid, FillsSixWeeksWithTheNeighbouringMonths) {
  // February 2009 begins on a Sunday and has 28 days: exactly four rows of its own.
  const auto february = CalendarCells(2009, 2);
  EXPECT_EQ(february[0].day, 1);
  EXPECT_EQ(february[0].monthOffset, 0);
  EXPECT_EQ(february[27].day, 28);
  EXPECT_EQ(february[28].day, 1);
  EXPECT_EQ(february[28].monthOffset, 1);
  // Cell 41 is the last of 6 x 7; with 28 cells used by February it holds 41 - 28 + 1 = 14.
  EXPECT_EQ(february[41].day, 14);
  // March 2001 begins on a Thursday: four days of February come first.
  const auto march = CalendarCells(2001, 3);
  // Four leading cells count back from 28 February, so the first is 28 - 4 + 1 = 25.
  EXPECT_EQ(march[0].day, 25);
  EXPECT_EQ(march[0].monthOffset, -1);
  EXPECT_EQ(march[3].day, 28);
  EXPECT_EQ(march[4].day, 1);
  EXPECT_EQ(march[4].monthOffset, 0);
}

class CalendarDropDownTest : public PlainSamplerTest {
 protected:
  void SetUp() override {
    PlainSamplerTest::SetUp();
    date = Edit(107);
    Focus(107);
  }
  void TearDown() override {
    // Closed before the base tears down, because a test that stops at a failed ASSERT leaves the
    // calendar open.
    CloseCalendarDropDown();
    PlainSamplerTest::TearDown();
  }
  QLineEdit* date = nullptr;
};

TEST_F(CalendarDropDownTest, KeysMoveTheDayAndEnterWritesItIntoTheField) {
  date->setText("no date");
  Press(Qt::Key_Insert);
  const HWND calendar = GetCalendarWindow();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(date->text(), "") << "a text that is no date is emptied";
  QWidget* grid = GetDlgItem(calendar, kCalendarGrid).widget();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  // The calendar opens on today, 14 December 2026.
  EXPECT_EQ(GetCalendarShownDate().day, 14);
  // A week on gives 21 December; a month on carries into the next year, 21 January 2027.
  Press(Qt::Key_Down, Qt::NoModifier, {}, grid);
  Press(Qt::Key_PageDown, Qt::NoModifier, {}, grid);
  EXPECT_EQ(GetCalendarShownDate().year, 2027);
  EXPECT_EQ(GetCalendarShownDate().month, 1);
  EXPECT_EQ(GetCalendarShownDate().day, 21);
  auto* months = qobject_cast<QComboBox*>(GetDlgItem(calendar, kCalendarMonthCombo).widget());
  EXPECT_EQ(months->currentIndex(), 0);
  Press(Qt::Key_Return, Qt::NoModifier, {}, grid);
  RunQueue();
  char expected[kDateTextSize];
  FormatLongDate(CalendarDate{2027, 1, 21}, expected);
  EXPECT_EQ(date->text().toStdString(), expected);
  EXPECT_FALSE(GetCalendarWindow()) << "choosing a day closes the calendar";
}

TEST_F(CalendarDropDownTest, EscapeClosesWithoutWritingAndTheMonthComboCutsTheDay) {
  date->setText("3/4/05");
  Press(Qt::Key_Insert);
  const HWND calendar = GetCalendarWindow();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(date->text(), "3/4/05") << "a valid date stays";
  QWidget* grid = GetDlgItem(calendar, kCalendarGrid).widget();
  // The grid starts on today here too, not on the field's date: 14 December goes to 31 December,
  // then to 30 November, where End changes nothing.
  Press(Qt::Key_End, Qt::NoModifier, {}, grid);
  Press(Qt::Key_PageUp, Qt::NoModifier, {}, grid);
  Press(Qt::Key_End, Qt::NoModifier, {}, grid);
  EXPECT_EQ(GetCalendarShownDate().day, 30);
  // CB_SETCURSEL sends no notification of its own, so the change is reported by hand. Index 1 is
  // February, which cuts day 30 to 28.
  SendDlgItemMessage(calendar, kCalendarMonthCombo, CB_SETCURSEL, 1);
  SendCommand(calendar, kCalendarMonthCombo, CBN_SELCHANGE, GetDlgItem(calendar, kCalendarMonthCombo));
  EXPECT_EQ(GetCalendarShownDate().month, 2);
  EXPECT_EQ(GetCalendarShownDate().day, 28);
  Press(Qt::Key_Escape, Qt::NoModifier, {}, grid);
  RunQueue();
  EXPECT_FALSE(GetCalendarWindow());
  EXPECT_EQ(date->text(), "3/4/05");
}

}  // namespace
