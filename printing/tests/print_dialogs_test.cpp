// The printer dialogs built from the program's screens and driven offscreen: the
// printer set-up, the custom paper and minimum margins screens, and the font
// chooser. Runners stand in for the modal loops; no dialog waits for a user.

#include "printing/tests/printing_fixture.h"

#include <QFontDialog>

#include "core/text_store.h"
#include "data/record_heads.h"
#include "platform/ui/window_messages.h"
#include "printing/print_dialogs.h"

namespace {

using printing_test::PrintingTest;

// Control ids of the printer set-up screen. The other screens use the same numbers for other
// controls: 103 is the paper list here but the left margin in the minimum margins screen.
constexpr int kKindCombo = 101;
constexpr int kPrinterCombo = 102;
constexpr int kPaperCombo = 103;
constexpr int kLandscapeButton = 108;
constexpr int kCentimetresButton = 113;
constexpr int kTopField = 114;
constexpr int kLeftField = 116;
constexpr int kFontButton = 118;

// Gives the user settings to edit and replaces the modal loop with steps looked up by dialog
// template. A dialog opened from within another gets its own step, so one test can drive both.
class PrintDialogsTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    if (HasFatalFailure()) return;
    PrinterSetting& reports = user->printers[0];
    CopyTextField(reports.device, sizeof reports.device, "Office");
    CopyTextField(reports.fontFace, sizeof reports.fontFace, "Arial");
    reports.fontPoints = 10;
    // Margins are in hundredths of the unit: 100 shows as "1.00" and is one inch while metric is
    // off.
    reports.topMargin = reports.bottomMargin = reports.leftMargin = reports.rightMargin = 100;
    // Copies the reports settings, so it must follow the lines that fill them in. The tests can
    // then change one kind and find the others at known values.
    for (int kind : {2, 3}) {
      user->printers[kind] = reports;
      user->printers[kind].landscape = 0;
    }
    previousRunner_ = SetPrintDialogRunner([this](CDialog& dialog) -> INT_PTR {
      // Noted before Create, so that a dialog counts as opened even if it cannot be created. A
      // dialog with no step returns at once with the result it has.
      templates.push_back(dialog.GetTemplateId());
      if (!dialog.Create()) return -1;
      const auto step = steps.find(dialog.GetTemplateId());
      if (step != steps.end()) step->second(dialog);
      return dialog.result();
    });
  }
  void TearDown() override {
    SetPrintDialogRunner(previousRunner_);
    PrintingTest::TearDown();
  }

  // CB_SETCURSEL changes the selection without telling the dialog, so the notification a user's
  // choice would cause is sent after it.
  static void Select(CDialog& dialog, int combo, int index) {
    SendDlgItemMessage(dialog.GetSafeHwnd(), combo, CB_SETCURSEL, index);
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), 0);
  }
  // Checks this button and reports the click, but does not clear others of its group; a test that
  // needs them cleared does so first.
  static void Click(CDialog& dialog, int button) {
    CheckDlgButton(dialog.GetSafeHwnd(), button, BST_CHECKED);
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  }
  // The high word of the parameter is 0, which is also BN_CLICKED, so this serves for ordinary
  // buttons such as the font button as well as for IDOK and IDCANCEL.
  static void Press(CDialog& dialog, int id) { SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, id, 0); }

  std::vector<UINT> templates;
  std::map<UINT, std::function<void(CDialog&)>> steps;

 private:
  PrintDialogRunner previousRunner_;
};

TEST_F(PrintDialogsTest, OkSavesTheShownKind) {
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(GetDlgItemText(self, kTopField), "1.00");
    EXPECT_EQ(SendDlgItemMessage(self, kPrinterCombo, CB_GETCOUNT), 2);
    EXPECT_EQ(SendDlgItemMessage(self, kPrinterCombo, CB_GETCURSEL), 0);
    Select(dialog, kPaperCombo, 1);  // A4
    // Click would leave 107 as it stands, and both buttons could then be checked when OK reads
    // them.
    CheckDlgButton(self, 107, 0);
    Click(dialog, kLandscapeButton);
    SetDlgItemText(self, kTopField, "0.5");
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDOK);
  ASSERT_EQ(written.size(), 1u);
  // The record keeps the paper's Windows number, 9 for A4, and not the list row 1 chosen above.
  EXPECT_EQ(FieldValue(written[0].printers[0].paperSize), 9);
  EXPECT_EQ(FieldValue(written[0].printers[0].landscape), 1);
  EXPECT_EQ(FieldValue(written[0].printers[0].topMargin), 50);
  EXPECT_EQ(FieldValue(user->printers[0].topMargin), 50) << "the caller's record follows the saved one";
}

TEST_F(PrintDialogsTest, CancelChangesNothing) {
  // A byte copy of the whole record. The dialog edits values of its own, so after Cancel even a
  // field the test never touched must compare equal.
  const UserRecord before = *user;
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    SetDlgItemText(dialog.GetSafeHwnd(), kTopField, "3");
    Select(dialog, kPrinterCombo, 1);
    Press(dialog, IDCANCEL);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDCANCEL);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(std::memcmp(&before, user.get(), sizeof before), 0);
}

TEST_F(PrintDialogsTest, ABadMarginKeepsTheDialogOpen) {
  steps[kPrinterSetupDialog] = [this](CDialog& dialog) {
    SetDlgItemText(dialog.GetSafeHwnd(), kLeftField, "one inch");
    Press(dialog, IDOK);
    // Has to be checked inside the step, between the two presses, since the second OK does write
    // the record.
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(dialog.result(), 0) << "still open";
    SetDlgItemText(dialog.GetSafeHwnd(), kLeftField, "1");
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDOK);
  ASSERT_EQ(boxes_.size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxes_[0].text, GetText(kMarginNotNumberMessage));
  EXPECT_EQ(written.size(), 1u);
}

// OK with a left margin of 0 opens the minimum margins screen from inside the set-up's own
// handler, saves nothing and leaves the set-up open, so the step still has to cancel it.
TEST_F(PrintDialogsTest, MarginsBeyondThePrinterShowTheMinimum) {
  std::string shownLeft;
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    SetDlgItemText(dialog.GetSafeHwnd(), kLeftField, "0");
    Press(dialog, IDOK);
    Press(dialog, IDCANCEL);
  };
  steps[kMinimumMarginsDialog] = [&shownLeft](CDialog& dialog) {
    shownLeft = GetDlgItemText(dialog.GetSafeHwnd(), 103);
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDCANCEL);
  EXPECT_TRUE(written.empty());
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[1], kMinimumMarginsDialog);
  // The least left margin is 100 / 600, about 0.167 inch, put into the text for inches.
  EXPECT_EQ(shownLeft, FormatText(GetText(2476), 100.0 / 600));
}

TEST_F(PrintDialogsTest, AMissingPrinterFallsBackWithAMessage) {
  // No installed printer has this name. The set-up selects row 0, Office, and says so in a box;
  // the record changes only when OK saves it.
  CopyTextField(user->printers[0].device, sizeof user->printers[0].device, "Gone");
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    EXPECT_EQ(SendDlgItemMessage(dialog.GetSafeHwnd(), kPrinterCombo, CB_GETCURSEL), 0);
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDOK);
  ASSERT_EQ(boxes_.size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxes_[0].text, FormatText(GetText(kPrinterReplacedMessage), "Gone", "Office"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_STREQ(written[0].printers[0].device, "Office");
}

TEST_F(PrintDialogsTest, EachKindKeepsItsOwnChoices) {
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    SetDlgItemText(self, kTopField, "0.5");
    // Changing the kind keeps the 0.5 typed for reports and loads the envelopes' own margin, hence
    // "1.00" on the next line.
    Select(dialog, kKindCombo, 2);  // envelopes
    EXPECT_EQ(GetDlgItemText(self, kTopField), "1.00");
    // Switching the unit converts the margins shown: 1.00 inch times 2.54 gives "2.54", saved as
    // 254 with metric set to 1. The other kinds keep their units.
    Click(dialog, kCentimetresButton);
    EXPECT_EQ(GetDlgItemText(self, kTopField), "2.54");
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDOK);
  ASSERT_EQ(written.size(), 1u);
  // Saved although reports were no longer on screen when OK was pressed: one OK writes the choices
  // of the kinds left earlier too.
  EXPECT_EQ(FieldValue(written[0].printers[0].topMargin), 50);
  // Row 2 of the kind list is entry 3 of the record's printers, so row and entry must not be taken
  // for the same number.
  EXPECT_EQ(FieldValue(written[0].printers[3].topMargin), 254);
  EXPECT_EQ(FieldValue(written[0].printers[3].metric), 1);
  EXPECT_EQ(FieldValue(written[0].printers[2].topMargin), 100) << "labels untouched";
}

TEST_F(PrintDialogsTest, AFailedWriteKeepsTheDialogOpen) {
  // Makes writing the user record fail with this status, which the box must repeat. The caller's
  // record may follow only a write that worked, so it is compared byte for byte at the end.
  writeStatus = 84;
  steps[kPrinterSetupDialog] = [this](CDialog& dialog) {
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), 0);
    writeStatus = 0;
    Press(dialog, IDCANCEL);
  };
  const UserRecord before = *user;
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDCANCEL);
  ASSERT_EQ(boxes_.size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxes_[0].text, FormatText(GetText(kSettingsNotSavedMessage), 84));
  EXPECT_EQ(std::memcmp(&before, user.get(), sizeof before), 0);
}

TEST_F(PrintDialogsTest, CustomPaperStoresHundredths) {
  PrinterSetting setting{};
  setting.customWidth = 850;
  setting.customLength = 1100;
  steps[kCustomPaperDialog] = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(GetDlgItemText(self, 103), "8.50");
    EXPECT_EQ(GetDlgItemText(self, 105), "11.00");
    SetDlgItemText(self, 103, "20");  // beyond 12 inches
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), 0);
    // 8.257 inches is 825.7 hundredths and is stored as 825; rounding would give 826.
    SetDlgItemText(self, 103, "8.257");
    SetDlgItemText(self, 105, "11.5");
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunCustomPaperSizeDialog(HWND(), setting, 12.0, 14.0), IDOK);
  EXPECT_EQ(FieldValue(setting.customWidth), 825) << "the fraction of a hundredth dropped";
  EXPECT_EQ(FieldValue(setting.customLength), 1150);
  // One box for two presses of OK: the width of 20 was refused against the limit of 12.0, and the
  // corrected sizes passed without a message.
  ASSERT_EQ(boxes_.size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxes_[0].text, FormatText(GetText(2472), "12.00"));
}

TEST_F(PrintDialogsTest, MinimumMarginsShowTheirUnit) {
  std::vector<std::string> shown;
  steps[kMinimumMarginsDialog] = [&shown](CDialog& dialog) {
    for (int id : {103, 105, 107, 109}) shown.push_back(GetDlgItemText(dialog.GetSafeHwnd(), id));
    Press(dialog, IDOK);
  };
  // The margins are given in inches, and the last argument false asks for centimetres: 0.25 times
  // 2.54 is 0.635. The -0.1 is raised to 0 and not shown as a negative length.
  RunMinimumMarginsDialog(HWND(), 0.25, -0.1, 1, 0, false);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], FormatText(GetText(2475), 0.635));
  EXPECT_EQ(shown[1], FormatText(GetText(2475), 0.0)) << "a negative margin shows 0";
  EXPECT_EQ(shown[2], FormatText(GetText(2475), 2.54));
}

class FontChooserTest : public PrintDialogsTest {
 protected:
  void SetUp() override {
    PrintDialogsTest::SetUp();
    // The font parameter goes both ways: it arrives as the starting font and carries the choice
    // back.
    previousFontRunner_ = SetFontDialogRunner([this](QFontDialog&, QFont& font) {
      initial = font;
      if (!accept) return static_cast<int>(QDialog::Rejected);
      font = chosen;
      return static_cast<int>(QDialog::Accepted);
    });
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, this class's runner first and the base's after it.
    SetFontDialogRunner(previousFontRunner_);
    PrintDialogsTest::TearDown();
  }
  QFont initial;
  QFont chosen;
  bool accept = true;

 private:
  FontDialogRunner previousFontRunner_;
};

TEST_F(FontChooserTest, StyleBitsBothWays) {
  char face[40] = "Arial";
  // Bit 1 is bold, 2 italic and 4 underline. Starting from 1 | 2 the dialog must open bold and
  // italic; the choice of italic and underline then comes back as 2 | 4.
  int16_t style = 1 | 2;
  int16_t points = 0;
  chosen = initial;
  chosen.setBold(false);
  chosen.setItalic(true);
  chosen.setUnderline(true);
  chosen.setPointSize(14);
  ASSERT_EQ(ChoosePrintFont(HWND(), false, true, "Office", "", face, &style, &points, nullptr), 1);
  EXPECT_TRUE(initial.bold());
  EXPECT_TRUE(initial.italic());
  EXPECT_EQ(initial.pointSize(), 8) << "size 0 starts at 8 points";
  EXPECT_EQ(style, 2 | 4);
  EXPECT_EQ(points, 14);

  chosen.setUnderline(true);
  chosen.setBold(true);
  // Here style goes in as 6 from the first call, underline included, and chosen is underlined too.
  // With the two switches turned round the result is still 3, so the underline bit is cleared and
  // not carried over. Null printer names are accepted.
  ASSERT_EQ(ChoosePrintFont(HWND(), true, false, nullptr, nullptr, face, &style, &points, nullptr), 1);
  EXPECT_EQ(style, 1 | 2) << "without effects there is no underline";
}

TEST_F(FontChooserTest, CancelAndMissingPrinterKeepTheFont) {
  char face[40] = "Arial";
  int16_t style = 1;
  int16_t points = 10;
  accept = false;
  EXPECT_EQ(ChoosePrintFont(HWND(), false, true, "", "", face, &style, &points, nullptr), 0);
  // Set back to true so that the 0 from the next call can come only from the missing printer and
  // not from a rejected dialog.
  accept = true;
  EXPECT_EQ(ChoosePrintFont(HWND(), false, true, "Gone", "", face, &style, &points, nullptr), 0);
  // One box in all: cancelling with an empty printer name raised none.
  ASSERT_EQ(boxes_.size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxes_[0].text, GetText(kPrinterNotOpenedText));
  EXPECT_STREQ(face, "Arial");
  EXPECT_EQ(style, 1);
  EXPECT_EQ(points, 10);
}

TEST_F(FontChooserTest, TheSetupsFontButtonChangesTheKindsFont) {
  chosen = QFont("Arial", 12);
  steps[kPrinterSetupDialog] = [](CDialog& dialog) {
    // Runs the font chooser to its end before returning. The chosen font waits in the set-up until
    // OK writes it with the rest of the kind's settings.
    Press(dialog, kFontButton);
    Press(dialog, IDOK);
  };
  EXPECT_EQ(RunPrinterSetupDialog(HWND(), *user, 0), IDOK);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(FieldValue(written[0].printers[0].fontPoints), 12);
}

TEST_F(PrintDialogsTest, TheFontLineShowsTheKindsFont) {
  // Entry 3 is the kind that row 2 of the list shows. Without a face the font line must be blank,
  // even though the point size is still 10.
  user->printers[3].fontFace[0] = 0;
  std::vector<std::string> lines;
  steps[kPrinterSetupDialog] = [&lines](CDialog& dialog) {
    lines.push_back(GetDlgItemText(dialog.GetSafeHwnd(), 119));
    Select(dialog, kKindCombo, 2);
    lines.push_back(GetDlgItemText(dialog.GetSafeHwnd(), 119));
    Press(dialog, IDCANCEL);
  };
  RunPrinterSetupDialog(HWND(), *user, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], FormatText(GetText(36154), "Arial", 10));
  EXPECT_EQ(lines[1], "") << "a kind without a face of its own";
}

}  // namespace
