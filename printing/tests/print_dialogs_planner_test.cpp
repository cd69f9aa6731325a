// The planner's print set-up: its profile file, its layouts and printer section,
// and its set-up and fonts screens driven offscreen.

#include "printing/tests/printing_fixture.h"

#include <QFile>

#include <algorithm>

#include "core/text_store.h"
#include "data/record_heads.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/ui/window_messages.h"
#include "printing/print_dialogs.h"
#include "printing/print_dialogs_planner.h"

namespace {

using printing_test::PrintingTest;

// Works on strings alone, with no file behind them. Section and key names match in any case, and
// blanks around the value are dropped: "title = Week " read as TITLE gives "Week". A key counts
// only inside the section asked for, so Device under [Print] gives the fallback although [Printer]
// has one.
TEST(ProfileFileTest, ReadsAndSetsKeys) {
  const std::string file = "; planner\r\n[Print]\r\nLayout=2\r\ntitle = Week \r\n\r\n[Printer]\r\nDevice=Office\r\n";
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } reads[] = {{"Print", "Layout", "2"},    {"print", "TITLE", "Week"}, {"Printer", "Device", "Office"},
               {"Print", "Device", "none"}, {"Fonts", "Face1", "none"}};
  for (const auto& r : reads) EXPECT_EQ(ProfileValue(file, r.section, r.key, "none"), r.value) << r.section << r.key;

  // Section and key are spelled in another case on purpose. A set that matched case exactly would
  // miss the old line and add a second one, and the search for "Layout=2" would still find it.
  const std::string replaced = SetProfileValue(file, "PRINT", "layout", "5");
  EXPECT_EQ(ProfileValue(replaced, "Print", "Layout", ""), "5");
  EXPECT_EQ(replaced.find("Layout=2"), std::string::npos) << "the key is replaced, not repeated";
  EXPECT_EQ(replaced.find("; planner\r\n"), 0u) << "other lines stay";

  // [Print] is not the last section here, so a key simply put at the end of the text would land in
  // [Printer]. The position check and the read from [Printer] both catch that.
  const std::string added = SetProfileValue(file, "Print", "Merge", "0");
  EXPECT_LT(added.find("Merge=0"), added.find("[Printer]")) << "a new key goes into its own section";
  EXPECT_EQ(ProfileValue(added, "Printer", "Merge", "none"), "none");

  // The whole text is compared, so these checks fix the layout of the file: CRLF line ends, no
  // blank line before the first section, one before the next, and an empty value kept as "Port=".
  const std::string fresh = SetProfileValue("", "Fonts", "Face1", "Arial");
  EXPECT_EQ(fresh, "[Fonts]\r\nFace1=Arial\r\n");
  const std::string second = SetProfileValue(fresh, "Printer", "Port", "");
  EXPECT_EQ(second, "[Fonts]\r\nFace1=Arial\r\n\r\n[Printer]\r\nPort=\r\n");
}

// Runs the planner's dialogs without a modal loop and catches the contact export. A test puts its
// user actions in step, then calls a Run function, which comes back through the runner set here.
class PlannerTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    // A fatal failure in the base SetUp ends only that function, so it has to be asked for before
    // anything here builds on the base's state.
    if (HasFatalFailure()) return;
    // Settings outlive a dialog because they are in a file. Removing it first keeps one test's
    // choices from showing up as another's defaults.
    QFile::remove(NativePath(PlannerSettingsPath().c_str()));
    // Stands in for the modal loop. The step must close the dialog with IDOK or IDCANCEL itself;
    // if it does not, result() is still 0 and that is what the Run function gets.
    previousRunner_ = SetPrintDialogRunner([this](CDialog& dialog) -> INT_PTR {
      if (!dialog.Create()) return -1;
      if (step) step(dialog);
      return dialog.result();
    });
    PlannerLinkSeam link;
    link.startContactExport = [this](HWND, const std::vector<std::string>& fields) { exports.push_back(fields); };
    previousLink_ = SetPlannerLinkSeam(link);
  }
  void TearDown() override {
    // The runner and the link hold lambdas that capture this fixture, so the earlier ones go back
    // before it is destroyed.
    SetPlannerLinkSeam(previousLink_);
    SetPrintDialogRunner(previousRunner_);
    PrintingTest::TearDown();
  }
  // The fallback "(none)" tells a key that is missing from one stored empty, which the checks
  // against "" rely on.
  std::string Setting(int section, int key) { return ReadPlannerSetting(section, key, "(none)"); }

  // Called once for each dialog created, nested ones included. Tests assign a new one between runs
  // to act differently when the dialog is opened again.
  std::function<void(CDialog&)> step;
  std::vector<std::vector<std::string>> exports;

 private:
  PrintDialogRunner previousRunner_;
  PlannerLinkSeam previousLink_;
};

// A layout's text is its name, a tab and its file part. Joining the two parts must give the text
// back, and a name without a tab shows that the cut was made at the first one.
TEST_F(PlannerTest, LayoutsSplitAtTheTab) {
  const std::vector<PlannerLayout> layouts = FillFormatList(false);
  ASSERT_FALSE(layouts.empty());
  for (const PlannerLayout& layout : layouts) {
    const std::string text = GetText(layout.text);
    EXPECT_EQ(layout.displayName + "\t" + layout.filePart, text) << layout.text;
    EXPECT_EQ(layout.displayName.find('\t'), std::string::npos);
  }
}

TEST_F(PlannerTest, PrinterSectionFromTheReportsPrinter) {
  CopyTextField(user->printers[0].device, sizeof user->printers[0].device, "Labels");
  printers.installed[1].driver = "LABEL.DRV";
  ASSERT_EQ(WritePlannerPrinterSection(*user), 0);
  EXPECT_EQ(Setting(2201, 2202), "0");
  EXPECT_EQ(Setting(2201, 2203), "Labels");
  EXPECT_EQ(Setting(2201, 2205), "LABEL") << "without the driver's ending";

  // An empty device name in the record stands for no choice, so the section is written from the
  // default printer instead.
  user->printers[0].device[0] = 0;
  ASSERT_EQ(WritePlannerPrinterSection(*user), 0);
  EXPECT_EQ(Setting(2201, 2203), "Office") << "the default printer";
  EXPECT_EQ(Setting(2201, 2204), "Room 2");

  // Comes last because the calls above need the installed printers. The single box also shows that
  // those two calls raised none.
  printers.installed.clear();
  EXPECT_EQ(WritePlannerPrinterSection(*user), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, GetText(kPrinterNotOpenedText));
}

// Regression: the planner's settings file was written over in place, so a crash
// while it was written lost every setting in it.
TEST_F(PlannerTest, ASettingCutWhileWrittenLeavesTheOldFileOrTheNewOneWhole) {
  const std::string path = QFile::encodeName(NativePath(PlannerSettingsPath().c_str())).toStdString();
  ExpectEveryCutLeavesAWholeFile(path, "[Older]\r\nKey=1\r\n", [] { WritePlannerSetting(2179, 2192, "Company"); });
}

TEST_F(PlannerTest, OkWritesTheSetupAndStartsTheExport) {
  // Just two of the export's four fields are set beforehand. The others must still take their
  // places as empty strings, giving {"Company", "", "City", ""}, so that the positions keep their
  // meaning.
  WritePlannerSetting(2179, 2192, "Company");
  WritePlannerSetting(2179, 2194, "City");
  step = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(GetDlgItemText(self, 104), GetText(405)) << "the default title";
    // Row 2 is the third layout. It is saved twice, as the index "2" and as that layout's file
    // part, and both are checked below.
    SendDlgItemMessage(self, 101, LB_SETCURSEL, 2);
    SetDlgItemText(self, 104, std::string(50, 'T'));
    SendMessage(self, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(RunPlannerPrintSetupDialog(HWND(), *user), IDOK);
  const std::vector<PlannerLayout> layouts = FillFormatList(false);
  EXPECT_EQ(Setting(2179, 2180), "2");
  EXPECT_EQ(Setting(2179, 2198), layouts[2].filePart);
  EXPECT_EQ(Setting(2179, 2213), std::string(40, 'T')) << "the title is cut to 40 characters";
  EXPECT_EQ(Setting(2179, 2197), "0");
  EXPECT_EQ(Setting(2273, 2279), "");
  EXPECT_EQ(Setting(2179, 2199), "1");
  EXPECT_EQ(Setting(2179, 2200), "2");
  EXPECT_EQ(Setting(2201, 2203), "Office");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0], (std::vector<std::string>{"Company", "", "City", ""}));

  // Opened again, the saved layout and title show.
  step = [](CDialog& dialog) {
    EXPECT_EQ(SendDlgItemMessage(dialog.GetSafeHwnd(), 101, LB_GETCURSEL), 2);
    EXPECT_EQ(GetDlgItemText(dialog.GetSafeHwnd(), 104), std::string(40, 'T'));
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(RunPlannerPrintSetupDialog(HWND(), *user), IDCANCEL);
  // Still the one export of the first run: leaving with Cancel starts none.
  EXPECT_EQ(exports.size(), 1u);
}

// OK fails while the printer section is written, so the dialog stays open with result 0 and no
// export starts. The step then has to cancel, or the run would end without IDCANCEL.
TEST_F(PlannerTest, WithoutAPrinterTheSetupStaysOpen) {
  printers.installed.clear();
  step = [](CDialog& dialog) {
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dialog.result(), 0);
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(RunPlannerPrintSetupDialog(HWND(), *user), IDCANCEL);
  EXPECT_TRUE(exports.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, GetText(kPrinterNotOpenedText));
}

TEST_F(PlannerTest, FontsWriteTheChosenFacesOrTheDefault) {
  step = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    ASSERT_GT(SendDlgItemMessage(self, 102, LB_GETCOUNT), 0);
    SendDlgItemMessage(self, 102, LB_SETCURSEL, 0);
    // Index -1 clears a list box's selection, so this list has no face while list 102 has its
    // first.
    SendDlgItemMessage(self, 104, LB_SETCURSEL, static_cast<WPARAM>(-1));
    SendMessage(self, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(RunPlannerFontsDialog(HWND()), IDOK);
  EXPECT_FALSE(Setting(2273, 2281).empty());
  // Needed beside the check above, since the fallback "(none)" is not empty either and would pass
  // it.
  EXPECT_NE(Setting(2273, 2281), "(none)");
  const std::string noFace = GetText(2280);
  EXPECT_EQ(Setting(2273, 2282), noFace) << "no face chosen";

  // Only the face's name was saved, so the reopened dialog has to look it up in the list to select
  // row 0 again.
  step = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    const LRESULT index = SendDlgItemMessage(self, 102, LB_GETCURSEL);
    EXPECT_EQ(index, 0) << "the saved face is selected";
    SendMessage(self, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(RunPlannerFontsDialog(HWND()), IDCANCEL);
}

TEST_F(PlannerTest, OptionsKeepTheirSwitchesAndFields) {
  const std::vector<std::string> names = PlannerFieldNames();
  ASSERT_GE(names.size(), 28u);
  EXPECT_EQ(names[0], GetText(299));
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(GetText(324))), 0) << "the name switch is no field";

  step = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(IsDlgButtonChecked(self, 102), static_cast<UINT>(BST_CHECKED)) << "the first style at first";
    EXPECT_EQ(SendDlgItemMessage(self, 119, CB_GETCURSEL), 0) << "no field";
    EXPECT_FALSE(IsWindowEnabled(dialog.GetDlgItem(117))) << "the choice list waits for its box";
    SendDlgItemMessage(self, 119, CB_SETCURSEL, 7);  // after "none": the seventh name
    // CheckDlgButton sets one button and leaves the rest of its group alone, so 102 is cleared by
    // hand. It sends no notification either, which is why the click on 105 is sent separately
    // before the list is expected to be enabled.
    CheckDlgButton(self, 103, BST_CHECKED);
    CheckDlgButton(self, 102, 0);
    CheckDlgButton(self, 105, BST_CHECKED);
    SendMessage(self, WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindowEnabled(dialog.GetDlgItem(117)));
    CheckDlgButton(self, 110, BST_CHECKED);
    SendMessage(self, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(RunPlannerOptionsDialog(HWND()), IDOK);
  EXPECT_EQ(Setting(2179, 2192), names[6]);
  // The field left at "none" is written as an empty value, not skipped; a skipped key would read
  // as "(none)".
  EXPECT_EQ(Setting(2179, 2193), "");
  EXPECT_EQ(Setting(2179, 2196), "3");
  EXPECT_EQ(Setting(2179, 2182), "1");
  EXPECT_EQ(Setting(2179, 2187), "2") << "the type-size box stores 2";
  EXPECT_EQ(Setting(2179, 2188), "0");

  step = [](CDialog& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(SendDlgItemMessage(self, 119, CB_GETCURSEL), 7);
    EXPECT_EQ(IsDlgButtonChecked(self, 103), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(self, 110), static_cast<UINT>(BST_CHECKED));
    CheckDlgButton(self, 110, 0);
    SendMessage(self, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(RunPlannerOptionsDialog(HWND()), IDOK);
  // Cleared, this box stores 1 and not 0, so a reader of the setting must compare with 2 and not
  // test for nonzero.
  EXPECT_EQ(Setting(2179, 2187), "1");
}

TEST_F(PlannerTest, TheSetupOpensItsOptions) {
  std::vector<UINT> opened;
  step = [&opened](CDialog& dialog) {
    opened.push_back(dialog.GetTemplateId());
    // The options dialog runs through the same step while this SendMessage is still under way.
    // Without the template check it would get the click on 107 too. The inner dialog is cancelled
    // first, then the set-up.
    if (dialog.GetTemplateId() == kPlannerPrintSetupDialog)
      SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(RunPlannerPrintSetupDialog(HWND(), *user), IDCANCEL);
  EXPECT_EQ(opened, (std::vector<UINT>{kPlannerPrintSetupDialog, kPlannerOptionsDialog}));
}

}  // namespace
