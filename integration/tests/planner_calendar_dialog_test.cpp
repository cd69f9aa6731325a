/*
 * Checks how the planner export dialog turns a date choice into a range, how it starts from stored
 * settings, and when it refuses to go on. The range arithmetic is tested as a plain function with
 * a fixed today. The dialog tests queue their steps with OnDialogs first and then call
 * ShowPlannerExportDialog, which runs those steps and returns once the dialog is closed. What a
 * step sees is kept in local variables and checked afterwards, because the dialog is gone by then.
 */
#include "integration/planner_calendar_dialog.h"

#include <QFile>
#include <gtest/gtest.h>

#include "folders/tests/folders_fixture.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_dialogs_planner.h"

namespace {

// Weeks run from Monday to Sunday, so Sunday 10 March 2024 belongs to the week that began on 4
// March. The other cases sit where a month or a year turns: the day after 29 February is 1 March,
// and the month after December 2024 is January 2025.
TEST(PlannerDateRangeTest, RangesAroundToday) {
  struct Case {
    const char* what;
    int choice;
    CalendarDate today, from, to;
  };
  const Case cases[] = {
      {"today", 0, {2024, 3, 5}, {2024, 3, 5}, {2024, 3, 5}},
      {"tomorrow across a month", 1, {2024, 2, 29}, {2024, 3, 1}, {2024, 3, 1}},
      {"yesterday across a year", 2, {2024, 1, 1}, {2023, 12, 31}, {2023, 12, 31}},
      {"this week on a Sunday: from the Monday six days before", 3, {2024, 3, 10}, {2024, 3, 4}, {2024, 3, 10}},
      {"this week on a Wednesday", 3, {2024, 3, 6}, {2024, 3, 4}, {2024, 3, 10}},
      {"next week", 4, {2024, 3, 6}, {2024, 3, 11}, {2024, 3, 17}},
      {"this month in a leap February", 5, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
      {"next month on 15 December", 6, {2024, 12, 15}, {2025, 1, 1}, {2025, 1, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalendarDate from{}, to{};
    ApplyPlannerDateRange(c.choice, c.today, &from, &to);
    EXPECT_EQ(CompareDates(from, c.from), 0);
    EXPECT_EQ(CompareDates(to, c.to), 0);
  }
  // Choice 7 must leave both dates alone, so they start with values that no calculation from 1
  // January 2024 would give.
  CalendarDate from{2020, 1, 2}, to{2020, 3, 4};
  ApplyPlannerDateRange(7, {2024, 1, 1}, &from, &to);
  EXPECT_EQ(CompareDates(from, {2020, 1, 2}), 0) << "between: the dates as entered";
}

class PlannerCalendarDialogTest : public folders_test::FoldersTest {};

// The stored choice is 7, the range as entered, but its first date has three characters where the
// second has four. The dialog then opens with 109 checked and not 116.
TEST_F(PlannerCalendarDialogTest, AStoredRangeWithAShortDateOpensAsToday) {
  ASSERT_TRUE(WritePlannerSetting(2273, 2275, "7"));
  ASSERT_TRUE(WritePlannerSetting(2284, 2285, "102"));  // three characters
  ASSERT_TRUE(WritePlannerSetting(2284, 2286, "2024"));
  ASSERT_TRUE(WritePlannerSetting(2284, 2287, "1231"));
  ASSERT_TRUE(WritePlannerSetting(2284, 2288, "2024"));
  ASSERT_TRUE(WritePlannerSetting(2273, 2274, "1"));
  bool today = false, between = true, stayed = false;
  // The settings have to be written before this point, since the dialog takes them over when it
  // opens.
  OnDialogs({[&](HWND dialog) {
    today = IsDlgButtonChecked(dialog, 109) != 0;
    between = IsDlgButtonChecked(dialog, 116) != 0;
    // Without a printer (as in the test runs) message 214, and the dialog stays;
    // a machine with one closes it.
    Press(dialog, IDOK);
    stayed = dialog.widget()->isVisible();
    if (stayed) Press(dialog, IDCANCEL);
  }});
  // The result is 1 when OK closed the dialog and 0 when it had to be cancelled, so the test holds
  // with and without a printer.
  const int shown = ShowPlannerExportDialog(HWND());
  EXPECT_EQ(shown, stayed ? 0 : 1);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_TRUE(today);
  EXPECT_FALSE(between);
  // The style's setting is the text after the tab of its label.
  EXPECT_EQ(ReadPlannerSetting(2273, 2279), "EXEC");
  // The choice went in as 7 and comes back as 0, today, which shows that the corrected choice is
  // stored.
  EXPECT_EQ(ReadPlannerSetting(2273, 2275), "0");
}

TEST_F(PlannerCalendarDialogTest, AReversedRangeIsRefused) {
  bool stayed = false;
  OnDialogs({[&](HWND dialog) {
    // Both buttons are set by hand, so that 116 alone is checked when OK reads them.
    CheckDlgButton(dialog, 109, 0);
    CheckDlgButton(dialog, 116, 1);
    char late[64] = {}, early[64] = {};
    // The texts come from the program's own date format, so the fields can read them whatever that
    // format is.
    FormatDate({2024, 12, 31}, late, 0);
    FormatDate({2024, 1, 1}, early, 0);
    Type(dialog, 118, late);
    Type(dialog, 120, early);
    // Emptied just before OK, so that the first box found below is the one this press brought up.
    boxes_.clear();
    Press(dialog, IDOK);
    stayed = dialog.widget()->isVisible();
    // A dialog left open would keep ShowPlannerExportDialog from returning.
    if (stayed) Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(ShowPlannerExportDialog(HWND()), 0);
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].text.find("range"), std::string::npos) << boxes_[0].text;
}

}  // namespace

namespace {

// The page set-up button runs the reports' page set-up; a picture button shows
// the picture dialog, which says so when the picture library has none; the
// calendar button serves the date fields only while they take dates.
TEST_F(PlannerCalendarDialogTest, PictureAndPageSetupButtonsAndTheCalendarButton) {
  std::vector<int> setups;
  // The replacement writes into a local of this test, so it must be removed before the test ends.
  SetPrintPageSetup([&](HWND, int kind) { setups.push_back(kind); });
  std::string pictureNote;
  bool calendarShut = false, calendarOpen = false;
  // Two sets of steps are queued because the picture dialog opens on top of the first one and is
  // closed by its own steps. The state of 889 is read before and after pressing 116, which makes
  // the date fields take input.
  OnDialogs({[&](HWND dialog) {
               calendarShut = !IsWindowEnabled(GetDlgItem(dialog, 889));
               Press(dialog, 116);
               calendarOpen = IsWindowEnabled(GetDlgItem(dialog, 889));
               Press(dialog, 124);
               Press(dialog, 103);
               Press(dialog, IDCANCEL);
             },
             [&](HWND picture) {
               pictureNote = Text(picture, 102);
               Press(picture, IDOK);
             }});
  EXPECT_EQ(ShowPlannerExportDialog(HWND()), 0);
  SetPrintPageSetup(nullptr);
  EXPECT_TRUE(AllDialogsHandled());
  // Exactly one page set-up was asked for, with kind 0.
  EXPECT_EQ(setups, std::vector<int>{0});
  EXPECT_TRUE(calendarShut);
  EXPECT_TRUE(calendarOpen);
  EXPECT_NE(pictureNote.find("no picture"), std::string::npos) << pictureNote;
}

}  // namespace
