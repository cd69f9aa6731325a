// Calendar printing: the title and range texts, the print lines of the day and
// week rows, and the month views' print command to paper (a PDF file here) and
// to RTF files, for the logged-in user's and another user's calendar.

#include "calendar/tests/calendar_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/calendar_print.h"
#include "calendar/week_rows.h"
#include "framework/item_list.h"
#include "printing/calendar_print_dialog.h"
#include "printing/print_dialogs.h"
#include "printing/printer_device.h"

namespace calendar_test {
namespace {

constexpr int kListButton = 113, kDetailsButton = 114, kMonthButton = 112;
constexpr int kPrinterButton = 107, kRtfButton = 108;
constexpr int kFromField = 118, kToField = 120;

std::string LongDate(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatDateText(text, date.year, date.month, date.day, kDateKeepFullYear);
  return text;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

std::string PdfText(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  if (!p.waitForFinished(-1)) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class CalendarPrintTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder_.isValid());
    // Whose calendar may be printed is read from the users file, open while a
    // folder is.
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    pdf_ = (folder_.path() + "/calendar.pdf").toStdString();
    rtf_ = (folder_.path() + "/calendar.rtf").toStdString();
    SetPrinterOutputFile(pdf_);
    previousQuestion_ = SetRtfFileQuestion([this](HWND, int, std::string* path) {
      *path = rtf_;
      return true;
    });
  }
  void TearDown() override {
    SetRtfFileQuestion(previousQuestion_);
    SetPrinterOutputFile("");
    CloseDataFile(kUsersFile, Main());
    CalendarTest::TearDown();
  }

  // Answers the print question with the layout, the output and the range.
  int Print(const char* user, int layoutButton, int outputButton, const CalendarDate& from, const CalendarDate& to,
            int twoMonths = 0) {
    dialogs_.clear();
    PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
      dialogs_.push_back(dialog.GetTemplateId());
      if (!dialog.Create()) return -1;
      HWND self = dialog.GetSafeHwnd();
      CheckDlgButton(self, kMonthButton, BST_UNCHECKED);
      CheckDlgButton(self, layoutButton, BST_CHECKED);
      SendMessage(self, WM_COMMAND, MAKEWPARAM(layoutButton, BN_CLICKED), 0);
      CheckDlgButton(self, kPrinterButton, BST_UNCHECKED);
      CheckDlgButton(self, outputButton, BST_CHECKED);
      SendMessage(self, WM_COMMAND, MAKEWPARAM(outputButton, BN_CLICKED), 0);
      SetDlgItemText(self, kFromField, LongDate(from));
      SetDlgItemText(self, kToField, LongDate(to));
      SendMessage(self, WM_COMMAND, IDOK, 0);
      return dialog.result();
    });
    const int result = PrintCalendar(HWND(), user, twoMonths);
    SetPrintDialogRunner(previous);
    return result;
  }

  QTemporaryDir folder_;
  std::string pdf_, rtf_;
  std::vector<UINT> dialogs_;
  RtfFileQuestion previousQuestion_;
};

TEST_F(CalendarPrintTest, TitleAndRangeTexts) {
  EXPECT_EQ(CalendarPrintTitle("ANN"), "Calendar");
  EXPECT_EQ(CalendarPrintTitle("BOB"), "Calendar - BOB");
  EXPECT_EQ(CalendarRangeText(kMonday, kMonday), LongDate(kMonday));
  const CalendarDate friday{2025, 3, 14};
  EXPECT_EQ(CalendarRangeText(friday, kMonday), LongDate(kMonday) + GetText(kRangeJoinText) + LongDate(friday));
}

// A week row prints its time (indented for a one-digit hour), its seven cells,
// and weighs the rule before each day by the appointments still running there.
TEST_F(CalendarPrintTest, WeekRowsPrintTheirCellsAndRunningAppointments) {
  AddAppointment("ANN", "Long review", {2025, 3, 11}, At(9, 0), At(11, 0));
  AddAppointment("ANN", "Short call", {2025, 3, 11}, At(10, 0), At(10, 30));
  AddAppointment("ANN", "Thursday visit", {2025, 3, 13}, At(10, 0), At(11, 0));
  SetWeekSlotLength(30);
  ASSERT_TRUE(PushItemList());
  int sameTime = 0;
  ItemNode* current = nullptr;
  LoadWeekAppointments(HWND(), kMonday, "ANN", 0, &sameTime, &current);
  ItemNode* nine = nullptr;
  ItemNode* ten = nullptr;
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    const WeekRow* row = WeekRowOf(node);
    if (row->minute == 0 && row->sequence == 0 && row->hour == 9) nine = node;
    if (row->minute == 0 && row->sequence == 0 && row->hour == 10) ten = node;
  }
  ASSERT_TRUE(nine && ten);
  auto cell = [](ItemNode* node, int column, int* lines, int* indent) {
    std::string text;
    *lines = 1;
    *indent = 0;
    EXPECT_EQ(WeekRowPrintText(node, lines, &text, column, indent), 0);
    return text;
  };
  int lines = 0, indent = 0;
  char nineText[kDateTextSize] = {};
  FormatTime(At(9, 0), nineText, 0);
  EXPECT_EQ(cell(nine, 0, &lines, &indent), nineText);
  EXPECT_EQ(indent, 1) << "a one-digit hour";
  EXPECT_EQ(cell(nine, 2, &lines, &indent), "Long review");
  EXPECT_EQ(cell(ten, 0, &lines, &indent).empty(), false);
  EXPECT_EQ(indent, 0);
  EXPECT_EQ(lines, 1) << "nothing runs on Monday";
  cell(ten, 1, &lines, &indent);
  EXPECT_EQ(lines, 3) << "two run on Tuesday at 10:00";
  cell(ten, 3, &lines, &indent);
  EXPECT_EQ(lines, 2) << "one runs on Thursday";
  EXPECT_EQ(cell(ten, 4, &lines, &indent), "Thursday visit");
  EXPECT_EQ(cell(ten, 8, &lines, &indent), "");
  FreeItemList();
  EXPECT_TRUE(PopItemList());
}

// A one-day range prints one heading, its appointments in start order, and no
// range text after the date; the end shows only when later than the start.
TEST_F(CalendarPrintTest, OneDayToRtfHasOneHeadingAndNoRangeText) {
  AddAppointment("ANN", "Dentist", kMonday, At(9, 0), At(10, 30));
  AddAppointment("ANN", "Standup", kMonday, At(8, 0), At(8, 0));
  AddAppointment("ANN", "Next day", {2025, 3, 11}, At(9, 0), At(10, 0));
  AddAppointment("BOB", "Bob's own", kMonday, At(11, 0), At(12, 0));
  ASSERT_EQ(Print("ANN", kListButton, kRtfButton, kMonday, kMonday), 0);
  EXPECT_EQ(dialogs_, std::vector<UINT>{kCalendarPrintDialog});
  const std::string rtf = ReadAll(rtf_);
  EXPECT_NE(rtf.find("Calendar"), std::string::npos);
  EXPECT_EQ(Count(rtf, LongDate(kMonday)), 2u) << "the subtitle and the one heading";
  EXPECT_EQ(rtf.find(GetText(kRangeJoinText)), std::string::npos);
  const size_t standup = rtf.find("Standup"), dentist = rtf.find("Dentist");
  ASSERT_NE(standup, std::string::npos);
  ASSERT_NE(dentist, std::string::npos);
  EXPECT_LT(standup, dentist);
  EXPECT_EQ(rtf.find("Next day"), std::string::npos);
  EXPECT_EQ(rtf.find("Bob's own"), std::string::npos);
  char end[kDateTextSize] = {};
  FormatTime(At(10, 30), end, 0);
  EXPECT_NE(rtf.find(end), std::string::npos);
  char standupEnd[kDateTextSize] = {};
  FormatTime(At(8, 0), standupEnd, 0);
  EXPECT_EQ(Count(rtf, standupEnd), 1u) << "a zero-length appointment prints no end";
}

// Another user's calendar prints under his id where his setting admits the
// logged-in user, and not at all where it does not (asked in the operation,
// before any dialog).
TEST_F(CalendarPrintTest, AnotherUsersCalendarPrintsOnlyWhereHisSettingAdmits) {
  AddAppointment("BOB", "Bob's review", kMonday, At(9, 0), At(10, 0));
  AddAppointment("CAROL", "Carol's plan", kMonday, At(9, 0), At(10, 0));
  ASSERT_EQ(Print("BOB", kListButton, kRtfButton, kMonday, {2025, 3, 12}), 0);
  std::string rtf = ReadAll(rtf_);
  EXPECT_NE(rtf.find("Calendar - BOB"), std::string::npos);
  EXPECT_NE(rtf.find("Bob's review"), std::string::npos);
  EXPECT_NE(rtf.find(GetText(kRangeJoinText)), std::string::npos);

  std::remove(rtf_.c_str());
  boxes.clear();
  EXPECT_EQ(Print("CAROL", kListButton, kRtfButton, kMonday, kMonday), 0);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("CAROL"), std::string::npos);
  EXPECT_TRUE(ReadAll(rtf_).empty());
}

// Details print each appointment's block: the linked entry, the time line with
// code and completed mark, the text.
TEST_F(CalendarPrintTest, DetailsPrintTheEntryTimesAndText) {
  AddAppointment("ANN", "Quarterly figures", kMonday, At(14, 0), At(15, 0), "ACME");
  ASSERT_EQ(Print("ANN", kDetailsButton, kRtfButton, kMonday, kMonday), 0);
  const std::string rtf = ReadAll(rtf_);
  for (const char* wanted : {"Acme Ltd", "Quarterly figures", "Code:", "Completed:"})
    EXPECT_NE(rtf.find(wanted), std::string::npos) << wanted;
}

// The month picture goes to the printer: the month's name and year, the day
// numbers and the appointments' texts; from the two-month view the next month
// follows on a second page.
TEST_F(CalendarPrintTest, TheMonthPicturePrintsToPaper) {
  AddAppointment("ANN", "Board", kMonday, At(9, 0), At(10, 0));
  AddAppointment("ANN", "Audit", {2025, 4, 2}, At(9, 0), At(10, 0));
  ASSERT_EQ(Print("ANN", kMonthButton, kPrinterButton, kMonday, kMonday), 0);
  std::string text = PdfText(pdf_);
  for (const char* wanted : {"March 2025", "Board", "31"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  EXPECT_EQ(text.find("April 2025"), std::string::npos);

  ASSERT_EQ(Print("ANN", kMonthButton, kPrinterButton, kMonday, kMonday, 1), 0);
  text = PdfText(pdf_);
  const size_t april = text.find("April 2025");
  ASSERT_NE(april, std::string::npos) << text;
  EXPECT_LT(text.find("March 2025"), april);
  EXPECT_NE(text.find('\f'), std::string::npos) << "a page break between the months";
  EXPECT_NE(text.find("Audit", april), std::string::npos);
}

}  // namespace
}  // namespace calendar_test
