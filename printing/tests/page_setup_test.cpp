// The page-setup operations without a screen: what a page shows of a setting, the
// printer choice, the printer's bins and papers, the units, the margin checks and
// the settings written back.

#include "printing/tests/printing_fixture.h"

#include "core/text_store.h"
#include "data/record_heads.h"
#include "printing/page_setup.h"

namespace {

using printing_test::PrintingTest;

// Each test starts from a user record whose first printer setting is filled in, runs the
// page-setup functions on it, and checks three places: the page's state, the record, and the
// records the fixture collects as written. The functions change both the state and the record, so
// the order of calls within a test matters. Later steps often build on what an earlier call left
// behind.
class PageSetupTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so without this check the
    // lines below would still run and use a user record that may not be there.
    if (HasFatalFailure()) return;
    PrinterSetting& reports = user->printers[0];
    CopyTextField(reports.device, sizeof reports.device, "Office");
    // Margins are whole hundredths of an inch here: 125 is shown on the page as 1.25.
    reports.topMargin = 100;
    reports.bottomMargin = 75;
    reports.leftMargin = 125;
    reports.rightMargin = 50;
    reports.duplex = 2;
    reports.landscape = 1;
  }
  // Load, select and ask the printer, as a page does when it opens.
  void Open(int kind) {
    // The order counts: the load fills the fields, the selection sets state.printer, and the
    // refresh asks the printer at that index for its bins and papers. The kind is also the index
    // of the setting in user->printers for the kinds 0 and 3 used below.
    LoadPageSetupDialog(state, *user, kind);
    SelectPageSetupPrinter(state, *user);
    RefreshPrinterCapabilities(state, *user);
  }
  PageSetupState state;
};

TEST_F(PageSetupTest, LoadShowsTheSetting) {
  Open(0);
  EXPECT_EQ(state.top, "1.00");
  EXPECT_EQ(state.bottom, "0.75");
  EXPECT_EQ(state.left, "1.25");
  EXPECT_EQ(state.right, "0.50");
  EXPECT_FALSE(state.centimetres);
  EXPECT_EQ(FieldValue(state.duplex), 2);
  EXPECT_TRUE(FieldValue(state.landscape));
  ASSERT_EQ(state.printer, 0);
  EXPECT_EQ(PrinterLine(state.printers[0]), std::string("Office") + GetText(kPrinterPortSeparatorText) + "Room 2");
  EXPECT_EQ(PrinterLine(state.printers[1]), "Labels") << "a printer without a port shows its name alone";
  EXPECT_TRUE(state.duplexEnabled);
}

// SetUp names a printer for setting 0 alone, so kind 3 opens with an empty one. The selection
// writes the default printer into the record, not just into the state, and the port of printers[3]
// goes to ports[2], one index lower.
TEST_F(PageSetupTest, AnEmptyPrinterBecomesTheDefaultOne) {
  Open(3);
  EXPECT_STREQ(user->printers[3].device, "Office");
  EXPECT_STREQ(user->ports[2], "Room 2");
  EXPECT_EQ(state.printer, 0);
}

TEST_F(PageSetupTest, AMissingPrinterFallsBackToTheDefault) {
  CopyTextField(user->printers[0].device, sizeof user->printers[0].device, "Gone");
  LoadPageSetupDialog(state, *user, 0);
  std::string missing;
  EXPECT_TRUE(SelectPrinterOrDefault(state, *user, &missing));
  EXPECT_EQ(missing, "Gone");
  EXPECT_EQ(state.printer, 0);
  EXPECT_STREQ(user->printers[0].device, "Office");

  // Without a default printer the choice is cleared, as the page shows it.
  printers.installed[0].isDefault = false;
  // The first call replaced the lost name with Office, so it has to be lost again before the case
  // without a default can be tried.
  CopyTextField(user->printers[0].device, sizeof user->printers[0].device, "Gone");
  EXPECT_FALSE(SelectPrinterOrDefault(state, *user, &missing));
  EXPECT_EQ(state.printer, -1);
  EXPECT_STREQ(user->printers[0].device, "");
  // Filled beforehand, so the empty strings below prove that a failed read clears both answers and
  // doesn't leave them as they were.
  std::string device = "x", port = "y";
  EXPECT_FALSE(ReadPageSetupPrinterChoice(state, &device, &port));
  EXPECT_EQ(device, "");
  EXPECT_EQ(port, "");
}

TEST_F(PageSetupTest, BinsAndPapersOfThePrinter) {
  PrinterSetting& reports = user->printers[0];
  reports.binFirst = 4;
  reports.binOther = 9;    // not offered
  reports.paperSize = 20;  // offered
  Open(0);
  ASSERT_EQ(state.firstBins.size(), 3u);
  EXPECT_EQ(state.firstBins[0].code, 0);
  EXPECT_EQ(state.firstBins[0].name, GetText(kDefaultBinText));
  EXPECT_EQ(state.firstBins[1].name, "Tray 1") << "the printer's own name";
  EXPECT_EQ(state.firstBins[2].name, GetText(kDefaultBinText + 4)) << "an unnamed bin by its text";
  // The state holds a position in the list, not the printer's code: bin code 4 stands third, after
  // the default entry and Tray 1, so it is index 2.
  EXPECT_EQ(state.firstBin, 2);
  EXPECT_EQ(FieldValue(reports.binOther), 0) << "a bin that is not offered is dropped";
  EXPECT_EQ(state.otherBin, 0);
  ASSERT_EQ(state.papers.size(), 4u) << "three papers and the custom size";
  EXPECT_EQ(state.papers[1].name, GetText(kPaperNamesText + 9));
  EXPECT_EQ(state.papers[3].code, kCustomPaperCode);
  EXPECT_EQ(state.papers[3].name, GetText(kCustomPaperText));
  EXPECT_EQ(state.paper, 2);

  // On a printer without that paper, bins or custom sizes.
  reports.paperSize = 20;
  reports.binFirst = 1;
  // Moving the index is enough to ask the other printer. The record still names Office, so the
  // refresh goes by state.printer and not by the device name.
  state.printer = 1;
  EXPECT_TRUE(RefreshPrinterCapabilities(state, *user));
  EXPECT_EQ(FieldValue(reports.paperSize), 0);
  EXPECT_EQ(FieldValue(reports.binFirst), 0);
  EXPECT_EQ(state.paper, -1);
  EXPECT_FALSE(state.duplexEnabled);
  // A custom paper stays even where the printer lists none.
  reports.paperSize = kCustomPaperCode;
  // An ordinary paper such as 20 is reset to 0 when the printer lacks it, but the custom code is
  // kept and gets an entry in the list, so the page has something to select.
  RefreshPrinterCapabilities(state, *user);
  EXPECT_EQ(FieldValue(reports.paperSize), kCustomPaperCode);
  ASSERT_GE(state.paper, 0);
  EXPECT_EQ(state.papers[state.paper].code, kCustomPaperCode);
}

TEST_F(PageSetupTest, AnUnknownPrinterOffersTheDefaultsOnly) {
  Open(0);
  // Added to the page's list and not to the fixture's installed printers, so the query for it
  // fails. The default bin entry remains, and a caller must cope with an empty paper list.
  state.printers.push_back({"Ghost", "", "", false});
  state.printer = 2;
  EXPECT_FALSE(RefreshPrinterCapabilities(state, *user));
  EXPECT_EQ(state.firstBins.size(), 1u);
  EXPECT_TRUE(state.papers.empty());
}

// A margin is stored as a 16-bit count of hundredths, so 327.67 (32767) is the largest accepted
// and 327.68 would overflow. A comma works as the decimal sign, and blanks around the number are
// ignored.
TEST(MarginTextTest, Numbers) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1", true, 1},         {"0.75", true, 0.75}, {"0,5", true, 0.5},  {" 2.5 ", true, 2.5},
               {".25", true, 0.25},    {"327.67", true, 327.67}, {"327.68", false, 0}, {"", false, 0},
               {"  ", false, 0},       {"-1", false, 0},     {"1.2.3", false, 0}, {"1e2", false, 0},
               {"abc", false, 0},      {".", false, 0},      {"99999999999", false, 0}};
  for (const auto& c : cases) {
    // No valid text gives a negative number, so finding -7 afterwards shows that a refused text
    // leaves the caller's value alone.
    double value = -7;
    EXPECT_EQ(ParseMarginText(c.text, &value), c.ok) << "'" << c.text << "'";
    if (c.ok) EXPECT_NEAR(value, c.value, 1e-9) << c.text;
    else EXPECT_EQ(value, -7) << c.text;
  }
}

// The settings written back, read at the record's own offsets.
TEST_F(PageSetupTest, SaveStoresAndWritesTheRecord) {
  Open(0);
  // The texts become hundredths rounded to the nearest: 0.125 is 12.5 and is stored as 13, while
  // 1.004 is 100.4 and is stored as 100.
  state.top = "0.125";
  state.bottom = "2";
  state.left = "0,5";
  state.right = "1.004";
  state.duplex = 1;
  state.landscape = false;
  ASSERT_EQ(SavePageSetupDialog(state, *user), 0);
  ASSERT_EQ(written.size(), 1u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&written[0]);
  // Copied byte by byte because the offsets are odd (322 + 149 is 471), where a direct 16-bit read
  // could be misaligned. Literal offsets also catch a change of the record's layout that reading
  // through the struct would hide.
  auto word = [&](size_t offset) {
    int16_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  };
  EXPECT_EQ(word(322 + 149), 13) << "top, rounded";
  EXPECT_EQ(word(322 + 151), 200);
  EXPECT_EQ(word(322 + 153), 50);
  EXPECT_EQ(word(322 + 155), 100);
  EXPECT_EQ(word(322 + 157), 0) << "inches";
  EXPECT_EQ(word(322 + 139), 1) << "duplex";
  EXPECT_EQ(word(322 + 141), 0) << "portrait";

  // Load again what was saved: the same fields come back.
  PageSetupState again;
  LoadPageSetupDialog(again, written[0], 0);
  // The rounding at saving shows here: the 0.125 typed comes back as 0.13.
  EXPECT_EQ(again.top, "0.13");
  EXPECT_EQ(again.bottom, "2.00");
  EXPECT_EQ(FieldValue(again.duplex), 1);
  EXPECT_FALSE(FieldValue(again.landscape));
}

TEST_F(PageSetupTest, ABadMarginStoresNothing) {
  Open(0);
  // Taken after Open, which may itself change the record. The valid new top margin differs from
  // the stored 1.00, so the byte comparison would also catch a save that stored the good margins
  // before it met the bad one.
  const UserRecord before = *user;
  for (const char* bad : {"", "one", "-0.5", "400"}) {
    state.top = "0.5";
    state.right = bad;
    EXPECT_EQ(SavePageSetupDialog(state, *user), -1) << bad;
    EXPECT_EQ(std::memcmp(&before, user.get(), sizeof before), 0) << bad;
  }
  EXPECT_TRUE(written.empty());
}

TEST_F(PageSetupTest, AFailedWriteIsReported) {
  Open(0);
  writeStatus = 84;
  EXPECT_EQ(SavePageSetupDialog(state, *user), 84);
}

// Converting rewrites the margin texts in the state and the custom paper size in the record: 850
// hundredths of an inch times 2.54 is 2159 hundredths of a centimetre. Asking for the unit already
// in use must change nothing, or 2.54 would grow to 6.45.
TEST_F(PageSetupTest, UnitsConvertFieldsAndCustomPaper) {
  user->printers[0].customWidth = 850;
  user->printers[0].customLength = 1100;
  Open(0);
  ConvertPageSetupUnits(state, *user, true);
  EXPECT_TRUE(state.centimetres);
  EXPECT_EQ(state.top, "2.54");
  EXPECT_EQ(state.left, "3.17") << "1.25 in is 3.175 cm";
  EXPECT_EQ(FieldValue(user->printers[0].customWidth), 2159);
  EXPECT_EQ(FieldValue(user->printers[0].customLength), 2794);
  ConvertPageSetupUnits(state, *user, true);
  EXPECT_EQ(state.top, "2.54") << "no second conversion";
  ConvertPageSetupUnits(state, *user, false);
  EXPECT_EQ(state.top, "1.00");
  EXPECT_EQ(FieldValue(user->printers[0].customWidth), 850);
  EXPECT_EQ(FieldValue(user->printers[0].customLength), 1100);
  ASSERT_EQ(SavePageSetupDialog(state, *user), 0);
  EXPECT_EQ(FieldValue(written.back().printers[0].metric), 0);
}

// Office: 600 dpi, a page of 5100 × 6600 units with a printable area of 4900 × 6400
// that starts 100 units in.
TEST(MarginCheckTest, MarginsAgainstThePage) {
  // The strip is the same on all four sides: 100 units at the left and top, and 5100 - 100 - 4900
  // = 100 and 6600 - 100 - 6400 = 100 at the right and bottom. At 600 dpi that is 1/6 inch, on a
  // page of 8.5 by 11 inches.
  const DeviceGeometry page{600, 600, 100, 100, 5100, 6600, 4900, 6400};
  const struct {
    const char* what;
    double left, right, top, bottom;
    int result;
    int text;
    bool minimum;
  } cases[] = {
      {"an inch all round fits", 1, 1, 1, 1, 0, 0, false},
      {"the unprintable strip itself fits", 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 6, 0, 0, false},
      {"no left margin is too small", 0, 1, 1, 1, 1, 0, true},
      {"no bottom margin is too small", 1, 1, 1, 0, 1, 0, true},
      {"left and right meet", 4.5, 4.5, 1, 1, 1, kNoPrintableWidthText, false},
      {"top and bottom meet", 1, 1, 6, 5, 1, kNoPrintableHeightText, false},
  };
  for (const auto& c : cases) {
    const MarginCheck check = CheckMarginsAgainstDevice(page, c.left, c.right, c.top, c.bottom, true);
    EXPECT_EQ(check.result, c.result) << c.what;
    EXPECT_EQ(check.messageText, c.text) << c.what;
    EXPECT_EQ(check.showMinimum, c.minimum) << c.what;
  }
  const MarginCheck inches = CheckMarginsAgainstDevice(page, 0, 0, 0, 0, true);
  EXPECT_NEAR(inches.minimumLeft, 100.0 / 600, 1e-9);
  EXPECT_NEAR(inches.minimumRight, 100.0 / 600, 1e-9);
  EXPECT_NEAR(inches.minimumBottom, 100.0 / 600, 1e-9);
  const MarginCheck centimetres = CheckMarginsAgainstDevice(page, 0, 0, 0, 0, false);
  EXPECT_NEAR(centimetres.minimumTop, 2.54 * 100 / 600, 1e-9);
}

// List positions are turned into the codes stored: paper 1 becomes 9 and bin 2 becomes 4. A margin
// that is too small still returns true and is reported through the check; false means a margin
// text that can't be read.
TEST_F(PageSetupTest, ApplyStoresChoicesAndChecksMargins) {
  Open(0);
  state.paper = 1;  // A4
  state.firstBin = 1;
  state.otherBin = 2;
  state.landscape = false;
  state.left = "0";
  MarginCheck check;
  ASSERT_TRUE(ApplyPageSetupPrinter(state, *user, &check));
  EXPECT_EQ(FieldValue(user->printers[0].paperSize), 9);
  EXPECT_EQ(FieldValue(user->printers[0].binFirst), 1);
  EXPECT_EQ(FieldValue(user->printers[0].binOther), 4);
  EXPECT_EQ(FieldValue(user->printers[0].landscape), 0);
  EXPECT_TRUE(check.showMinimum) << "no left margin on a printer that needs one";
  ASSERT_EQ(printers.measured.size(), 1u);
  EXPECT_EQ(FieldValue(printers.measured[0].paperSize), 9) << "the page measured is the one chosen";

  // Centimetres are checked as inches: 0.5 cm is about 0.2 in, past the strip.
  state.left = "0.5";
  // Set directly, without converting, so the other texts are now read as centimetres too. The
  // smallest, 0.5 cm, is 0.197 inch and still clears the strip of 0.167.
  state.centimetres = true;
  ASSERT_TRUE(ApplyPageSetupPrinter(state, *user, &check));
  EXPECT_EQ(check.result, 0);

  state.top = "x";
  EXPECT_FALSE(ApplyPageSetupPrinter(state, *user, &check));
}

// The zero left margin that brings up the minimum for a report passes here, because for labels the
// page isn't measured at all.
TEST_F(PageSetupTest, LabelsCheckNoMargins) {
  CopyTextField(user->printers[2].device, sizeof user->printers[2].device, "Labels");
  Open(kLabelsPrintKind);
  state.left = "0";
  MarginCheck check;
  ASSERT_TRUE(ApplyPageSetupPrinter(state, *user, &check));
  EXPECT_EQ(check.result, 0);
  EXPECT_TRUE(printers.measured.empty());
  EXPECT_STREQ(user->printers[2].device, "Labels");
}

TEST_F(PageSetupTest, CustomPaperOffersTheLargestSize) {
  Open(0);
  std::vector<std::pair<double, double>> offered;
  // Takes the place of the custom-size dialog. Its return value becomes the result of the call,
  // and the setting it receives is the one in the user record, so the width it stores is found
  // there afterwards.
  auto runner = [&](PageSetupState&, PrinterSetting& setting, double width, double length) {
    offered.push_back({width, length});
    setting.customWidth = 800;
    return 1;
  };
  state.paper = 0;  // Letter
  EXPECT_EQ(ApplyCustomPaperChoice(state, *user, runner), 0);
  EXPECT_TRUE(offered.empty()) << "not the custom paper";
  state.paper = 3;
  EXPECT_EQ(ApplyCustomPaperChoice(state, *user, runner), 1);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_DOUBLE_EQ(offered[0].first, 12.0);
  EXPECT_DOUBLE_EQ(offered[0].second, 327.67) << "an unknown length counts as the largest";
  EXPECT_EQ(FieldValue(user->printers[0].customWidth), 800);
  state.centimetres = true;
  ApplyCustomPaperChoice(state, *user, runner);
  EXPECT_DOUBLE_EQ(offered[1].first, 12.0 * 2.54);
}

}  // namespace

// Regression: with no printer installed (the printout goes to a PDF file) the Paper
// list was empty, and envelopes printed on the default paper upright.
TEST_F(PageSetupTest, WithoutAPrinterEveryPaperIsOfferedAndEnvelopesStartOnAnEnvelope) {
  // Emptied before Open, since the printer choice and the paper list are both worked out there.
  printers.installed.clear();
  // With no paper and no orientation stored, the envelope and its landscape layout must come from
  // the defaults for this kind. A paper already stored, such as the report's 9 below, is kept.
  user->printers[3].paperSize = 0;
  user->printers[3].landscape = 0;
  Open(3);
  EXPECT_GT(state.papers.size(), 20u);
  bool envelopes = false;
  for (const DeviceChoice& paper : state.papers) envelopes = envelopes || IsEnvelopePaperCode(paper.code);
  EXPECT_TRUE(envelopes);
  ASSERT_GE(state.paper, 0);
  EXPECT_EQ(state.papers[state.paper].code, DefaultEnvelopePaperCode());
  EXPECT_TRUE(state.landscape) << "an envelope is shown with its long side across";

  // A report keeps its own paper.
  user->printers[0].paperSize = 9;
  Open(0);
  ASSERT_GE(state.paper, 0);
  EXPECT_EQ(state.papers[state.paper].code, 9);
}
