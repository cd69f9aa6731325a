// The holiday texts, the working week, the first day of the week and the
// appearance of the calendar's views.

#include "calendar/tests/calendar_fixture.h"

#include <filesystem>
#include <string>

#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "platform/ui/window_classes.h"
#include "preferences/display_pages.h"
#include "preferences/page_settings.h"

namespace calendar_test {
namespace {

constexpr std::uint16_t kHideHolidays = 1094;
constexpr std::uint16_t kFirstDayOfWeek = 1568;

using CalendarSettingsTest = CalendarTest;

// The holiday file is the one the Holiday Editor keeps: KVZHOL.NAM in the program
// folder, not a file of the Address Book folder.
TEST_F(CalendarSettingsTest, TheHolidayFileIsKvzholInTheProgramFolder) {
  const std::string path = Main()[kCalendarFile].path;
  EXPECT_EQ(std::filesystem::path(path).filename().string(), "KVZHOL.NAM");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(ProgramPath("x")).parent_path());
}

TEST_F(CalendarSettingsTest, HolidayTextsPreferTheHolidayOfEveryYear) {
  WriteHolidays({{kEveryYear, 12, 25, "Christmas Day"},
                 {2025, 12, 25, "Office party"},
                 {2025, 4, 18, "Good Friday"},
                 {kEveryYear, 1, 1, "New Year's Day"},
                 {2024, 3, 29, "Good Friday 2024"}});
  ASSERT_EQ(OpenHolidayFileForReading(), 0);
  struct Case {
    int year, month, day;
    int found;
    const char* text;
  } const cases[] = {
      {2025, 12, 25, 1, "Christmas Day"},  // both kinds on the day: every year wins
      {2025, 4, 18, 1, "Good Friday"},     // only a dated one
      {2026, 4, 18, 0, ""},                // a dated holiday belongs to its year
      {2031, 1, 1, 1, "New Year's Day"},   // every year, any year
      {2025, 3, 29, 0, ""},
      {2025, 3, 10, 0, ""},
  };
  for (const Case& c : cases) {
    char text[kHolidayTextSize] = "stale";
    EXPECT_EQ(GetHolidayText(text, c.year, c.month, c.day), c.found) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_STREQ(text, c.text) << c.year << "-" << c.month << "-" << c.day;
  }
  // The user's setting hides them all.
  WriteSetting(UserRecordBuffer.bytes, kHideHolidays, 2, 1);
  char text[kHolidayTextSize] = "stale";
  EXPECT_EQ(GetHolidayText(text, 2025, 12, 25), 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CalendarSettingsTest, WithoutAHolidayFileThereAreNoHolidaysAndNoMessage) {
  EXPECT_NE(OpenHolidayFileForReading(), 0);
  EXPECT_NE(Calendar().holidayFileStatus, 0);
  char text[kHolidayTextSize] = "stale";
  EXPECT_EQ(GetHolidayText(text, 2025, 12, 25), 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(CalendarSettingsTest, NonWorkDaysFollowTheSavedWorkingWeekOnly) {
  // A user who never saved his calendar settings: Saturday and Sunday, whatever
  // the list holds.
  WriteSetting(UserRecordBuffer.bytes, kNonWorkDaysSet, 2, 0);
  for (int slot = 0; slot < 7; ++slot) WriteSetting(UserRecordBuffer.bytes, kNonWorkDays + 2 * slot, 2, 3);
  for (int day = 0; day < 7; ++day) EXPECT_EQ(IsNonWorkDay(day), day == 0 || day == 6 ? 1 : 0) << "unsaved " << day;

  // Saved through the Calendar page with every day a work day.
  PageFields fields;
  for (int box = 123; box < 130; ++box) fields.checks[box] = 1;
  SaveCalendarWorkWeek(fields, UserRecordBuffer);
  for (int day = 0; day < 7; ++day) EXPECT_EQ(IsNonWorkDay(day), 0) << "all work days " << day;

  // Saved with Wednesday and Sunday off.
  fields.checks[123] = 0;
  fields.checks[126] = 0;
  SaveCalendarWorkWeek(fields, UserRecordBuffer);
  for (int day = 0; day < 7; ++day) EXPECT_EQ(IsNonWorkDay(day), day == 0 || day == 3 ? 1 : 0) << "saved " << day;
  EXPECT_TRUE(IsNonWorkDate({2025, 3, 12}));  // a Wednesday
  EXPECT_FALSE(IsNonWorkDate(kMonday));
}

TEST_F(CalendarSettingsTest, GridColumnsStartOnTheUsersFirstDayOfTheWeek) {
  const struct {
    int firstDay;
    int weekdays[7];
  } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6}}, {1, {1, 2, 3, 4, 5, 6, 0}}, {6, {6, 0, 1, 2, 3, 4, 5}}};
  for (const auto& c : cases) {
    WriteSetting(UserRecordBuffer.bytes, kFirstDayOfWeek, 2, c.firstDay);
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(WeekdayOfColumn(column), c.weekdays[column]) << "first day " << c.firstDay << " column " << column;
  }
}

class CalendarAppearanceTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    ClearCalendarAppearanceMarks();
    ResetCalendarAppearance(0);
    previous_ = GetListAppearanceSeams();
    InstallCalendarSettingsSeams();
  }
  void TearDown() override {
    SetListAppearanceSeams(previous_);
    ClearCalendarAppearanceMarks();
    ResetCalendarAppearance(0);
    CalendarTest::TearDown();
  }
  static std::intptr_t Item(int item, int useDefault = 0) {
    std::intptr_t value = -1;
    EXPECT_EQ(GetCalendarAppearance(item, useDefault, &value), 1) << item;
    return value;
  }
  static std::string Face() {
    char face[40] = {};
    std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face);
    GetCalendarAppearance(kPropertyFace, 0, &buffer);
    return face;
  }
  ListAppearanceSeams previous_;
};

TEST_F(CalendarAppearanceTest, ItemsWithoutAWindowReachTheCalendarsAppearance) {
  // The list settings' calls without a list window are the calendar's.
  EXPECT_EQ(SetListSetting(HWND(), kPropertyFace, 0, reinterpret_cast<std::intptr_t>("Courier New"), 0), 1);
  EXPECT_EQ(SetListSetting(HWND(), kPropertySize, 0, 0x10000 + 12, 0), 1);  // the low 16 bits count
  EXPECT_EQ(SetListSetting(HWND(), kPropertyBackground, 0, 0x123456, 0), 1);
  EXPECT_EQ(Face(), "Courier New");
  EXPECT_EQ(Item(kPropertySize), 12);
  std::intptr_t face = 0;
  ASSERT_EQ(GetListSetting(HWND(), kPropertyFace, 0, &face), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(face), "Courier New");

  // The defaults answer the system colour, not the stored one.
  EXPECT_EQ(Item(kPropertyBackground), 0x123456);
  EXPECT_EQ(Item(kPropertyBackground, 1), static_cast<std::intptr_t>(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(Item(kPropertySize, 1), 8);

  // Row height and column edges are taken and ignored; other items refused.
  EXPECT_EQ(SetCalendarAppearance(kPropertyRowHeight, 0, 99, 0), 1);
  EXPECT_EQ(SetCalendarAppearance(kPropertyFirstColumn + 3, 0, 99, 0), 1);
  EXPECT_EQ(SetCalendarAppearance(3, 0, 99, 0), 0);
  EXPECT_EQ(SetCalendarAppearance(16, 0, 99, 0), 0);
  std::intptr_t untouched = 77;
  EXPECT_EQ(GetCalendarAppearance(kPropertyRowHeight, 0, &untouched), 1);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(GetCalendarAppearance(9, 0, &untouched), 0);
}

TEST_F(CalendarAppearanceTest, ResetKeepsWhatWasCustomisedUntilTheMarksAreCleared) {
  SetCalendarAppearance(kPropertySize, 0, 14, 0);         // customised font
  SetCalendarAppearance(kPropertyText, 1, 0x0000FF, 0);  // a default: colours stay uncustomised
  ResetCalendarAppearance(0);
  EXPECT_EQ(Item(kPropertySize), 14);
  EXPECT_EQ(Item(kPropertyText), static_cast<std::intptr_t>(GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_FALSE(CalendarColoursCustomised());

  SetCalendarAppearance(kPropertyText, 0, 0x0000FF, 0);
  EXPECT_TRUE(CalendarColoursCustomised());
  ClearCalendarAppearanceMarks();
  ResetCalendarAppearance(0);
  EXPECT_EQ(Item(kPropertySize), 8);
  EXPECT_EQ(Face(), "MS Sans Serif");
  EXPECT_EQ(Item(kPropertyText), static_cast<std::intptr_t>(GetSysColor(COLOR_WINDOWTEXT)));
}

TEST_F(CalendarAppearanceTest, AFaceNoFontHasStillGivesAUsableFontDescription) {
  SetCalendarAppearance(kPropertyFace, 0, reinterpret_cast<std::intptr_t>("No Such Face Anywhere"), 0);
  SetCalendarAppearance(kPropertySize, 0, 10, 0);
  SetCalendarAppearance(kPropertyStyle, 0, 1 | 4, 0);
  LOGFONT font = CalendarFontDescription();
  HDC dc = GetDC(HWND());
  const int dotsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
  MakeCalendarFont(dc, &font);
  ReleaseDC(HWND(), dc);
  EXPECT_STREQ(font.lfFaceName, "No Such Face Anywhere");
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfPitchAndFamily, 0);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 1);
  // Ten points in pixels of the device, halves going up, as a character height.
  EXPECT_EQ(font.lfHeight, -((dotsPerInch * 10 * 2 + 72) / 144));
  HFONT made = CreateFontIndirect(&font);
  EXPECT_NE(made, nullptr);
  DeleteObject(made);
}

}  // namespace
}  // namespace calendar_test
