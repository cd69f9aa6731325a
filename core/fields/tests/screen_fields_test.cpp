/*
 * Loads the sampler screen with its fields bound to one values struct and checks the way from
 * typed text to bound value. A test puts text into an edit, validates the field by its id, then
 * looks at the result, the text shown, the bound value and the message boxes collected. Validation
 * answers 0 for text it takes and -1 for text it refuses, and a refusal leaves the bound value as
 * it was.
 */
#include "core/fields/date_fields.h"
#include "core/fields/field_sampler.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/tests/fields_fixture.h"
#include "core/fields/tests/widget_support.h"

#include <QLineEdit>

namespace {

// The ids run on from 101, so kTime is 104; they must match the ids of the sampler screen's
// fields.
enum { kAmount = 101, kCount, kDate, kTime };

class ScreenFieldsTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    screen = LoadScreenFieldSampler(HWND(), &values);
    ASSERT_NE(screen, 0);
    window = PvShowModeless(screen);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowActive(window.widget()));
  }
  void TearDown() override {
    // The screen was given the address of `values`, so it is ended here, before the fixture's
    // members are destroyed.
    PvEndScreen(screen, IDCANCEL);
    RunQueue();
    FieldsTest::TearDown();
  }
  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(PvGetFieldWindow(screen, id).widget()); }

  ScreenSamplerValues values;
  PVSCREEN screen = 0;
  HWND window;
};

TEST_F(ScreenFieldsTest, NumberFieldsShowTheirValuesAndCheckTheirRange) {
  EXPECT_EQ(Edit(kAmount)->text(), "") << "0 is shown empty with @BLNK";
  Edit(kAmount)->setText("0.5");
  EXPECT_EQ(PvValidateField(screen, kAmount), 0);
  // Validating also rewrites the text in the field's own format: 0.5 becomes .50.
  EXPECT_EQ(Edit(kAmount)->text(), ".50");
  EXPECT_EQ(values.amount, 0.5);

  EXPECT_EQ(Edit(kCount)->text(), "1");
  Edit(kCount)->setText("11");
  EXPECT_EQ(PvValidateField(screen, kCount), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Enter a value from 1 to 10.");
  EXPECT_EQ(values.count, 1);
}

// Regression: a count with more digits than the field reads was stored cut to its
// first nine digits.
TEST_F(ScreenFieldsTest, AnIntegerWithMoreDigitsThanTheFieldReadsIsRefused) {
  // Without its tag the field has no range of 1 to 10, so the refusal below can only come from the
  // number of digits.
  PvSetFieldTag(screen, kCount, "");
  // The edit must be able to hold all ten digits, or the text would be cut before the field reads
  // it.
  SendMessage(HWND(Edit(kCount)), EM_LIMITTEXT, 20);
  Edit(kCount)->setText("1234567890");
  EXPECT_EQ(PvValidateField(screen, kCount), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(values.count, 1);
  EXPECT_EQ(Edit(kCount)->text(), "1234567890") << "nothing typed is lost";
  EXPECT_EQ(PvGetField(screen, kCount), 0);
  EXPECT_EQ(values.count, 1);

  // Nine digits are still read, and the minus sign does not count as one of them.
  Edit(kCount)->setText("-123456789");
  EXPECT_EQ(PvValidateField(screen, kCount), 0);
  EXPECT_EQ(values.count, -123456789);
}

TEST_F(ScreenFieldsTest, AMandatoryDateFieldLeftEmptyShowsItsMessage) {
  Edit(kDate)->setText("");
  EXPECT_EQ(PvValidateField(screen, kDate), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Enter a date.");

  Edit(kDate)->setText("3/4");
  EXPECT_EQ(PvValidateField(screen, kDate), 0);
  EXPECT_EQ(values.date.year, 2026) << "a date typed without a year takes this year";
  EXPECT_EQ(values.date.month, 3);
  EXPECT_EQ(values.date.day, 4);

  Edit(kDate)->setText("31 2 x");
  EXPECT_EQ(PvValidateField(screen, kDate), -1);
  // The box of the empty date is still in the list, so the newest one is looked at.
  EXPECT_EQ(boxes.back().text, "This is not a valid date.");
  EXPECT_EQ(values.date.day, 4) << "an invalid date never changes the bound date";
}

TEST_F(ScreenFieldsTest, DateFieldsStepByKeys) {
  Edit(kDate)->setText("1/31/2000");
  Edit(kDate)->setFocus();
  RunQueue();
  // A month after January 31 would be February 31; the day is cut to the last of the month, 29 in
  // the leap year 2000. Up then goes one day back.
  Press(Qt::Key_PageDown);
  char expected[kDateTextSize];
  FormatLongDate(CalendarDate{2000, 2, 29}, expected);
  EXPECT_EQ(Edit(kDate)->text().toStdString(), expected);
  Press(Qt::Key_Up);
  FormatLongDate(CalendarDate{2000, 2, 28}, expected);
  EXPECT_EQ(Edit(kDate)->text().toStdString(), expected);
  // The field got its calendar button when it got the focus.
  const HWND field = PvGetFieldWindow(screen, kDate);
  EXPECT_TRUE(IsLookupButtonOf(field, GetDlgItem(window, kDropDownButtonId)));
  // Regression: attaching again (the focus back from the calendar) added a second
  // button and narrowed the field once more.
  const int width = field.widget()->width();
  EXPECT_EQ(AttachLookupButton(field, 1, screen), 1);
  EXPECT_EQ(field.widget()->width(), width);
  int buttons = 0;
  // The children are counted one by one because GetDlgItem answers a single window even when two
  // share the id.
  for (QObject* o : window.widget()->children())
    if (o->isWidgetType() && GetDlgCtrlID(HWND(static_cast<QWidget*>(o))) == kDropDownButtonId) ++buttons;
  EXPECT_EQ(buttons, 1);
}

TEST_F(ScreenFieldsTest, TimeFieldsReadTypedTimes) {
  struct Case {
    const char* typed;
    int result;
    ClockTime time;
  } const cases[] = {
      {"12:30 AM", 0, {0, 30, 0}},
      {"1 P", 0, {13, 0, 0}},
      {"24:00", -1, {13, 0, 0}},
  };
  // The cases share one screen and depend on their order: 24:00 is refused, so the time expected
  // with it is the 13:00 that "1 P" stored.
  for (const Case& c : cases) {
    Edit(kTime)->setText(c.typed);
    EXPECT_EQ(PvValidateField(screen, kTime), c.result) << c.typed;
    EXPECT_EQ(values.time.hour, c.time.hour) << c.typed;
    EXPECT_EQ(values.time.minute, c.time.minute) << c.typed;
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "This is not a valid time.");
  EXPECT_EQ(Edit(kTime)->text(), "24:00");
}

}  // namespace
