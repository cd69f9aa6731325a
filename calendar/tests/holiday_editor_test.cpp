// The holiday file's access layer and the Holiday Editor with its details
// dialog, over a holiday file in the test's program folder; today is Monday
// 10 March 2025.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "calendar/holiday_editor.h"
#include "calendar/holiday_file.h"
#include "calendar/tests/calendar_fixture.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace calendar_test {
namespace {

// Control ids through which the tests work the editor and its details dialog. Both windows use the
// same ids for the year and text boxes: the editor shows the current holiday in them, and the
// details dialog takes what Fill types.
constexpr int kYearBox = 1001;
constexpr int kMonthBox = 1002;
constexpr int kDayBox = 1003;
constexpr int kTextBox = 1004;
constexpr int kEveryYearBox = 1010;
constexpr int kAddButton = 1269;
constexpr int kUpdateButton = 1006;
constexpr int kGoToButton = 1009;
constexpr int kHolidayDeleteButton = 4;
constexpr int kDeleteAllButton = 1012;
constexpr int kPreviousButton = 1000;
constexpr int kNextButton = 1014;

const std::string kNothingOnOrAfter = "No record found on or after the requested date.";

// A holiday as plain values, so that a whole file can be compared in one expectation. The
// defaulted comparison is exact, case of the text included: "CHRISTMAS DAY" and "Christmas Day"
// differ here, even though the editor takes them as the same text.
struct StoredHoliday {
  int year, month, day;
  std::string text;
  bool operator==(const StoredHoliday&) const = default;
};
// GoogleTest finds this operator when a comparison fails and prints readable rows; without it the
// rows would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const StoredHoliday& s) {
  return out << s.year << "-" << s.month << "-" << s.day << " " << s.text;
}

class HolidayTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    // A failed ASSERT in the base class only leaves the base's own SetUp, so the failure has to be
    // looked for here before going on.
    if (HasFatalFailure()) return;
    std::error_code error;
    std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kProgramOwnModuleFile,
                               ProgramPath(kProgramOwnModuleFile), std::filesystem::copy_options::overwrite_existing,
                               error);
    ASSERT_FALSE(error) << error.message();
    // Questions are answered with Yes unless a test says otherwise, so that an overwrite or a
    // delete goes through.
    boxAnswer = IDYES;
  }
  // Closes the file before the base class cleans up, so a test that stopped at a failed ASSERT
  // with the file open does not leave it open. Tests that closed it themselves come through here
  // too.
  void TearDown() override {
    CloseHolidayFile();
    CalendarTest::TearDown();
  }

  // The file's holidays in key order.
  std::vector<StoredHoliday> StoredHolidays() {
    std::vector<StoredHoliday> stored;
    // A failed open gives an empty list, just as an empty file does. The box that the open raises
    // is what tells the two apart. A test that holds the file open itself closes it before calling
    // this.
    if (!OpenHolidayFile()) return stored;
    // This refers to the shared buffer, which each successful step fills anew, so the values must
    // be copied out before the next step.
    const HolidayRecord& r = HolidayBuffers().record;
    // The two calls report success in opposite ways: GetFirstHoliday gives 1 for a record found,
    // GetNextHoliday gives a status where 0 is success. The comparison with 0 turns both into one
    // flag. Passing false keeps the end of the file from raising its box.
    for (int found = GetFirstHoliday(); found; found = GetNextHoliday(false) == 0)
      stored.push_back({HolidayYear(r.date), HolidayMonth(r.date), HolidayDay(r.date), r.text});
    CloseHolidayFile();
    return stored;
  }

  // Counts boxes, not occurrences: a box that contains the part twice still adds one. Boxes pile
  // up over a test, so a later count includes the earlier ones unless the test clears them.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& box : boxes) n += box.find(part) != std::string::npos;
    return n;
  }

  static bool Enabled(HWND screen, int id) { return IsWindowEnabled(GetDlgItem(screen, id)); }
  // The details dialog's boxes; a year of 0 leaves the box as it is.
  static void Fill(HWND screen, const char* year, const char* month, const char* day, const char* text) {
    // A null pointer is what skips the box, not the text "0". With every year ticked the year box
    // is disabled, so callers pass null then.
    if (year) SetDlgItemText(screen, kYearBox, year);
    SetDlgItemText(screen, kMonthBox, month);
    SetDlgItemText(screen, kDayBox, day);
    // Go To passes null, because its form of the dialog hides the text box.
    if (text) SetDlgItemText(screen, kTextBox, text);
  }
  // Adds through the editor: the editor's step clicks Add and the details
  // dialog gets the boxes (every year ticked when year is null).
  void AddThroughEditor(const char* year, const char* month, const char* day, const char* text) {
    // The steps are used in the order in which the windows open. The click on Add opens the
    // details dialog, so the second step runs while the first is still inside its click.
    ScreenDriver driver({[](HWND editor) { ScreenDriver::Click(editor, kAddButton); },
                         [=](HWND details) {
                           // Ticking comes before filling, since it empties and disables the year
                           // box.
                           if (!year) ScreenDriver::Click(details, kEveryYearBox);
                           Fill(details, year, month, day, text);
                           ScreenDriver::Click(details, IDOK);
                         }});
    // The result does not tell whether a holiday was stored: it is 1 as well when the details
    // dialog refuses the input, as with 29 February 2025. Callers look at the stored rows or the
    // boxes.
    EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  }
};

// ---- The access layer -------------------------------------------------------------------

TEST_F(HolidayTest, TheExclusiveOpenFailsWhereTheEditorMustNotWrite) {
  // No file in the program folder: the program never makes one itself.
  EXPECT_EQ(OpenHolidayFile(), 0);
  EXPECT_EQ(Count("cannot be opened for editing"), 1);
  WriteHolidays({{2025, 12, 25, "Christmas Day"}});
  // The Calendar holds it read-only.
  ASSERT_EQ(OpenHolidayFileForReading(), 0);
  EXPECT_EQ(OpenHolidayFile(), 0);
  EXPECT_EQ(Count("cannot be opened for editing"), 2);
  CloseHolidayFileForReading();
  // The program folder is named with "/" here, which the open takes as it is.
  ASSERT_NE(std::string(Main()[kCalendarFile].path).find('/'), std::string::npos);
  EXPECT_EQ(OpenHolidayFile(), 1);
  EXPECT_EQ(CloseHolidayFile(), 1);
  // The two refused opens raised one box each; the open for reading and the successful open added
  // none.
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(HolidayTest, SavesTurnBetweenInsertAndUpdateOnce) {
  WriteHolidays({{2025, 12, 25, "Christmas Day"}, {2025, 12, 26, "Boxing Day"}});
  ASSERT_EQ(OpenHolidayFile(), 1);
  // The access layer works on this shared state: a save writes what is in record, and a search
  // starts from key. The test therefore fills these fields before each call.
  HolidayFileState& s = HolidayBuffers();
  // Without a current record the update stores a new one.
  s.record = HolidayRecord{MakeHolidayDate(2025, 1, 1), "New Year"};
  EXPECT_EQ(UpdateHoliday(), 1);
  // A date already stored replaces that record, whichever record is current.
  ASSERT_EQ(GetFirstHoliday(), 1);
  s.record = HolidayRecord{MakeHolidayDate(2025, 12, 26), "St Stephen"};
  // The current record is 1 January, yet the insert goes by its own date: it finds 26 December
  // 2025 taken and replaces "Boxing Day". The New Year row stays as it was, as the final list
  // shows.
  EXPECT_EQ(InsertHoliday(), 1);
  // A changed date moves the current record.
  s.key = MakeHolidayDate(2025, 12, 25);
  ASSERT_EQ(FindHolidayOnOrAfter(false), 1);
  // The find has filled the buffer with the whole record. Changing just the date therefore keeps
  // the text, and the row ends as 25 December 2026, "Christmas Day".
  s.record.date = MakeHolidayDate(2026, 12, 25);
  EXPECT_EQ(UpdateHoliday(), 1);
  HolidayRecord reread{};
  EXPECT_EQ(RereadCurrentHoliday(&reread), 1);
  EXPECT_EQ(reread.date, MakeHolidayDate(2026, 12, 25));
  // Onto a date another record holds, the move fails and the record stays.
  s.record.date = MakeHolidayDate(2025, 12, 26);
  // The same date went through in the insert above, but here a record is current, so the update
  // tries to move that one and must not swallow the holder of the date.
  EXPECT_EQ(UpdateHoliday(), 0);
  CloseHolidayFile();
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2025, 1, 1, "New Year"},
                                                   {2025, 12, 26, "St Stephen"},
                                                   {2026, 12, 25, "Christmas Day"}}));
}

TEST_F(HolidayTest, SteppingPastEitherEndSaysSo) {
  WriteHolidays({{2025, 12, 25, "Christmas Day"}});
  ASSERT_EQ(OpenHolidayFile(), 1);
  ASSERT_EQ(GetFirstHoliday(), 1);
  EXPECT_EQ(GetNextHoliday(true), rm::kStatusEndOfFile);
  // The failed step forward left the only holiday current. Had it moved past the end, this step
  // back would have found Christmas Day instead of reporting the end of the file.
  EXPECT_EQ(GetPreviousHoliday(true), rm::kStatusEndOfFile);
  EXPECT_EQ(GetNextHoliday(false), rm::kStatusEndOfFile);
  EXPECT_EQ(boxes, (std::vector<std::string>{"This is the end of the Holiday file.",
                                             "This is the beginning of the Holiday file."}));
}

// ---- The editor -------------------------------------------------------------------------

// Regression: an empty file opened with "No record found on or after the requested
// date." though nobody had searched; a file of past holidays still says why none
// is shown.
TEST_F(HolidayTest, AnEmptyFileOpensWithoutANoticeAndOffersOnlyAdd) {
  for (bool empty : {true, false}) {
    // Either no holiday at all, or none from today on.
    WriteHolidays(empty ? std::vector<Holiday>{} : std::vector<Holiday>{{2024, 12, 25, "Christmas Day"}});
    boxes.clear();
    std::vector<bool> enabled;
    ScreenDriver driver({[&](HWND editor) {
      for (int id : {kAddButton, kUpdateButton, kGoToButton, kHolidayDeleteButton, kDeleteAllButton, kPreviousButton,
                     kNextButton, IDCANCEL})
        enabled.push_back(Enabled(editor, id));
      EXPECT_EQ(GetDlgItemText(editor, kYearBox), "");
    }});
    EXPECT_EQ(RunHolidayEditor(HWND()), 1);
    // In the order of the ids above: Add and the closing button are on, the six between them off.
    // A file with nothing but a past holiday gives the same picture and differs only by the
    // notice.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, false, false, false, true})) << empty;
    EXPECT_EQ(boxes, empty ? std::vector<std::string>{} : std::vector<std::string>{kNothingOnOrAfter}) << empty;
    std::filesystem::remove(Main()[kCalendarFile].path);
  }
}

TEST_F(HolidayTest, DeleteAllOnAnEmptyFileSaysNothingMore) {
  WriteHolidays({});
  // The button is disabled for an empty file, so the command is sent to the editor directly, which
  // reaches its handler whatever state the button is in.
  ScreenDriver driver({[](HWND editor) { SendMessage(editor, WM_COMMAND, kDeleteAllButton, 0); }});
  EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  // The two questions; no "all deleted".
  EXPECT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Count("successfully deleted"), 0);
}

TEST_F(HolidayTest, DeleteAllEmptiesTheFile) {
  // The holiday of today gives the editor a record to open on, so that Delete All is enabled and
  // can be clicked.
  WriteHolidays({{2025, 3, 10, "Today"}, {2025, 4, 18, "Good Friday"}, {kEveryYear, 12, 25, "Christmas Day"}});
  ScreenDriver driver({[](HWND editor) { ScreenDriver::Click(editor, kDeleteAllButton); }});
  EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  EXPECT_EQ(Count("successfully deleted"), 1);
  EXPECT_TRUE(StoredHolidays().empty());
}

TEST_F(HolidayTest, TheYear9999TypedIsEveryYear) {
  WriteHolidays({});
  AddThroughEditor("9999", "7", "4", "Independence Day");
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{kEveryYear, 7, 4, "Independence Day"}}));
  // The Calendar's days read what the editor wrote.
  ASSERT_EQ(OpenHolidayFileForReading(), 0);
  char text[kHolidayTextSize] = {};
  // No holiday is stored for 2031; the lookup finds the recurring one of 4 July.
  EXPECT_EQ(GetHolidayText(text, 2031, 7, 4), 1);
  EXPECT_STREQ(text, "Independence Day");
}

TEST_F(HolidayTest, ADatedHolidayOnARecurringDayAsksBeforeTheRecurringOneGoes) {
  struct Case {
    int answer;
    std::vector<StoredHoliday> after;
  };
  const Case cases[] = {
      {IDYES, {{2025, 12, 25, "Christmas 2025"}}},
      {IDNO, {{kEveryYear, 12, 25, "Christmas Day"}}},
  };
  for (const Case& c : cases) {
    WriteHolidays({{kEveryYear, 12, 25, "Christmas Day"}});
    boxes.clear();
    boxAnswer = c.answer;
    AddThroughEditor("2025", "12", "25", "Christmas 2025");
    // The question shows the holiday that would be lost, not the new one, and writes its year as
    // "Every Year" instead of the stored number.
    EXPECT_EQ(Count("If you continue, the following holiday will be overwritten:\n\nYear:\tEvery Year\nMonth:\t12\n"
                    "Day:\t25\nText:\tChristmas Day"),
              1)
        << c.answer;
    EXPECT_EQ(StoredHolidays(), c.after) << c.answer;
    std::filesystem::remove(Main()[kCalendarFile].path);
  }
}

TEST_F(HolidayTest, ARecurringHolidayOverDatedOnesDeletesThemFromTheFirstYearOn) {
  // One conflict within the searched years is enough to clear the day altogether: after 1950 is
  // found, 2030 goes and so does 2300. The holiday of 2 May stays, since month and day must both
  // match.
  WriteHolidays({{1950, 5, 1, "Labour Day 1950"},
                 {2030, 5, 1, "Labour Day 2030"},
                 {2030, 5, 2, "The day after"},
                 {2300, 5, 1, "Far off"}});
  AddThroughEditor(nullptr, "5", "1", "May Day");
  EXPECT_EQ(Count("conflicts with the following holiday :\n\nYear:\t1950\nMonth:\t5\nDay:\t1\nText:\tLabour Day 1950"),
            1);
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2030, 5, 2, "The day after"}, {kEveryYear, 5, 1, "May Day"}}));

  // Dated holidays only after 2199 are beyond the search and stay.
  std::filesystem::remove(Main()[kCalendarFile].path);
  WriteHolidays({{2300, 5, 1, "Far off"}});
  boxes.clear();
  AddThroughEditor(nullptr, "5", "1", "May Day");
  EXPECT_EQ(Count("conflicts"), 0);
  // The recurring holiday comes after the one of 2300, because kEveryYear sorts behind the dated
  // years.
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2300, 5, 1, "Far off"}, {kEveryYear, 5, 1, "May Day"}}));
}

TEST_F(HolidayTest, TheSameTextReplacesWithoutAskingAnotherAsks) {
  WriteHolidays({{2025, 12, 25, "Christmas Day"}});
  // The texts are compared without regard to case, so no question is asked, but the new spelling
  // is still written.
  AddThroughEditor("2025", "12", "25", "CHRISTMAS DAY");
  EXPECT_EQ(Count("overwritten"), 0);
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2025, 12, 25, "CHRISTMAS DAY"}}));
  AddThroughEditor("2025", "12", "25", "Xmas");
  EXPECT_EQ(Count("will be overwritten:\n\nYear:\t2025\nMonth:\t12\nDay:\t25\nText:\tCHRISTMAS DAY\n\nDo you wish"), 1);
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2025, 12, 25, "Xmas"}}));
}

TEST_F(HolidayTest, GoToWithEmptyMonthAndDayMeansTheFirstOfJanuary) {
  WriteHolidays({{2025, 3, 10, "Today"},
                 {2026, 1, 1, "New Year 2026"},
                 {2026, 2, 3, "Later"},
                 {2028, 6, 1, "Far"},
                 {kEveryYear, 1, 1, "New Year"},
                 {kEveryYear, 4, 1, "Fools"}});
  struct Case {
    const char* year;  // null: every year
    const char* text;  // shown after Go To
  };
  // Each search starts at 1 January of the year. For 2026 that day itself is stored; 2027 has no
  // holiday, so the next one is 1 June 2028; every year starts among the recurring holidays and
  // finds New Year before Fools.
  const Case cases[] = {{"2026", "New Year 2026"}, {"2027", "Far"}, {nullptr, "New Year"}};
  for (const Case& c : cases) {
    std::string shown;
    ScreenDriver driver({[&](HWND editor) {
                           // The click returns after the details dialog has closed, so the text
                           // read next is that of the holiday found.
                           ScreenDriver::Click(editor, kGoToButton);
                           shown = GetDlgItemText(editor, kTextBox);
                         },
                         [&](HWND details) {
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(details, kTextBox)));
                           if (!c.year) ScreenDriver::Click(details, kEveryYearBox);
                           Fill(details, c.year, "", "", nullptr);
                           ScreenDriver::Click(details, IDOK);
                         }});
    EXPECT_EQ(RunHolidayEditor(HWND()), 1);
    EXPECT_EQ(shown, c.text) << (c.year ? c.year : "every year");
  }
}

TEST_F(HolidayTest, The29thOfFebruaryBelongsToLeapYearsOnly) {
  WriteHolidays({});
  struct Case {
    const char* year;  // null: every year ticked
    bool stored;
  };
  const Case cases[] = {{"2024", true}, {"2025", false}, {nullptr, false}, {"9999", false}};
  for (const Case& c : cases) {
    boxes.clear();
    AddThroughEditor(c.year, "2", "29", "Leap day");
    // The upper limit in the message depends on the year. For 2024 the text with 29 must not
    // appear; for 2025, every year and 9999 the text with 28 must appear once, as a recurring
    // holiday has to exist in years that are not leap years.
    const std::string refusal =
        std::string("Please enter a value for Day in the range 1..") + (c.stored ? "29" : "28") + ".";
    EXPECT_EQ(Count(refusal), c.stored ? 0 : 1) << (c.year ? c.year : "every year");
  }
  EXPECT_EQ(StoredHolidays(), (std::vector<StoredHoliday>{{2024, 2, 29, "Leap day"}}));
}

TEST_F(HolidayTest, DeletingStepsToTheNextThenThePreviousThenNothing) {
  WriteHolidays({{2025, 4, 18, "Good Friday"}, {2025, 12, 25, "Christmas Day"}});
  std::vector<std::string> shown;
  // The editor opens on 18 April, the first holiday from today on. Deleting it shows 25 December;
  // deleting that leaves no holiday on either side, so the text is empty and Delete is disabled.
  ScreenDriver driver({[&](HWND editor) {
    shown.push_back(GetDlgItemText(editor, kTextBox));
    for (int i = 0; i < 2; ++i) {
      ScreenDriver::Click(editor, kHolidayDeleteButton);
      shown.push_back(GetDlgItemText(editor, kTextBox));
    }
    shown.push_back(Enabled(editor, kHolidayDeleteButton) ? "delete enabled" : "delete disabled");
  }});
  EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Good Friday", "Christmas Day", "", "delete disabled"}));
  EXPECT_EQ(Count("will be deleted:\n\nYear:\t2025\nMonth:\t4\nDay:\t18\nText:\tGood Friday"), 1);
  EXPECT_TRUE(StoredHolidays().empty());
}

TEST_F(HolidayTest, UpdateMovesTheHolidayAndPreviousAndNextStepThroughTheFile) {
  WriteHolidays({{2025, 4, 18, "Good Friday"}, {2025, 12, 25, "Christmas Day"}});
  std::vector<std::string> shown;
  // Ticking every year gives the holiday a key behind the dated ones, so it moves from before
  // Christmas Day to after it. Previous then reaches Christmas Day, which has become the first
  // record, and the button is disabled there.
  ScreenDriver driver({[&](HWND editor) {
                         ScreenDriver::Click(editor, kUpdateButton);
                         shown.push_back(GetDlgItemText(editor, kYearBox) + " " + GetDlgItemText(editor, kTextBox));
                         ScreenDriver::Click(editor, kPreviousButton);
                         shown.push_back(GetDlgItemText(editor, kTextBox));
                         shown.push_back(Enabled(editor, kPreviousButton) ? "previous" : "first");
                       },
                       [](HWND details) {
                         EXPECT_EQ(GetWindowText(details), "Update Holiday");
                         ScreenDriver::Click(details, kEveryYearBox);
                         Fill(details, nullptr, "4", "17", "Maundy Thursday");
                         ScreenDriver::Click(details, IDOK);
                       }});
  EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Every Year Maundy Thursday", "Christmas Day", "first"}));
  EXPECT_EQ(StoredHolidays(),
            (std::vector<StoredHoliday>{{2025, 12, 25, "Christmas Day"}, {kEveryYear, 4, 17, "Maundy Thursday"}}));
}

TEST_F(HolidayTest, EveryYearRemembersTheYearTypedBeforeItWasTicked) {
  WriteHolidays({});
  std::vector<std::string> years;
  // Ticks and unticks the box and notes the year after each click. " disabled" on its own stands
  // for an empty, disabled box. With "2031" typed the notes are " disabled", then "2031"; with
  // nothing typed the year comes back as "1998".
  auto tickTwice = [&](HWND details, const char* typed) {
    if (typed) SetDlgItemText(details, kYearBox, typed);
    ScreenDriver::Click(details, kEveryYearBox);
    years.push_back(GetDlgItemText(details, kYearBox) + (Enabled(details, kYearBox) ? "" : " disabled"));
    ScreenDriver::Click(details, kEveryYearBox);
    years.push_back(GetDlgItemText(details, kYearBox));
  };
  ScreenDriver driver({[](HWND editor) {
                         ScreenDriver::Click(editor, kAddButton);
                         ScreenDriver::Click(editor, kAddButton);
                       },
                       [&](HWND details) { tickTwice(details, "2031"); },
                       // An empty or unreadable year box is taken as 1998.
                       [&](HWND details) { tickTwice(details, nullptr); }});
  EXPECT_EQ(RunHolidayEditor(HWND()), 1);
  EXPECT_EQ(years, (std::vector<std::string>{" disabled", "2031", " disabled", "1998"}));
}

}  // namespace
}  // namespace calendar_test
