// The label sheets of the Labels page: the definition texts, what choosing a type
// stores, and the page's margins for a predefined sheet and the user's own.

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/install_preferences.h"
#include "preferences/label_types.h"
#include "preferences/preference_sheets.h"
#include "preferences/printer_pages.h"
#include "preferences/tests/preferences_fixture.h"
#include "printing/printer_settings.h"

namespace {

// The fifth to eleventh numbers become across, down, top, left, height, width and gap. The two
// counts stay as they are and the measures are kept in hundredths, so 2.63 becomes 263. A down of
// 0 is accepted, an across of 0 is not, and a width of 400 would need 40000.
TEST(LabelTypeDefinitions, AreElevenNumbersOrNone) {
  struct Case {
    const char* text;
    bool parsed;
    int across, down, top, left, height, width, gap;
  };
  const Case cases[] = {
      {"0.19,0.19,0.50,0.50,3,10,0.50,0.19,1.00,2.63,0.12", true, 3, 10, 50, 19, 100, 263, 12},
      {"0, 0, 0, 0, 2, 0, 0, 0.1, 1, 3.5, 0.13", true, 2, 0, 0, 10, 100, 350, 13},
      {"", false},
      {"1,1,1,1,2,3", false},                              // too few
      {"0,0,0,0,1,0,0,0.1,1,3.5,0,9", false},              // too many
      {"0,0,0,0,one,0,0,0.1,1,3.5,0", false},              // not a number
      {"0,0,0,0,1,0,0,-0.1,1,3.5,0", false},               // negative
      {"0,0,0,0,2.5,0,0,0.1,1,3.5,0", false},              // part of a label across
      {"0,0,0,0,0,1,0,0.1,1,3.5,0", false},                // no label across
      {"0,0,0,0,1,1,0,0.1,1,400,0", false},                // wider than a stored measure holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LabelTypeDefinition d;
    ASSERT_EQ(ParseLabelTypeDefinition(c.text, &d), c.parsed);
    // A refused text has no expected measures: its row leaves them at zero, and d is not looked
    // at.
    if (!c.parsed) continue;
    EXPECT_EQ(d.across, c.across);
    EXPECT_EQ(d.down, c.down);
    EXPECT_EQ(d.top, c.top);
    EXPECT_EQ(d.left, c.left);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.gap, c.gap);
  }
}

// The second argument of LoadLabelLayout is the label type, where 0 means the user's own sheet,
// and the third asks for centimetres. Stored measures are hundredths of the sheet's unit: a height
// of 100 shows as "1.00" in inches and as "2.54" in centimetres.
TEST(LabelLayout, TheOwnSheetIsEditedInItsUnitAPredefinedOneOnlyShown) {
  LabelSheetSettings sheet{};
  sheet.topMargin = 50;
  sheet.leftMargin = 19;
  sheet.labelHeight = 100;
  sheet.labelWidth = 263;
  sheet.gap = 12;
  sheet.across = 3;
  sheet.down = 10;

  // A predefined sheet follows the page's unit and is read-only.
  LabelLayoutFields shown = LoadLabelLayout(sheet, 9, true);
  EXPECT_TRUE(shown.readOnly);
  EXPECT_TRUE(shown.centimetres);
  EXPECT_EQ(shown.measures[2], "2.54");
  EXPECT_EQ(LoadLabelLayout(sheet, 9, false).measures[2], "1.00");

  // The own sheet shows its stored unit, whatever the page shows.
  LabelLayoutFields own = LoadLabelLayout(sheet, 0, true);
  EXPECT_FALSE(own.readOnly);
  EXPECT_FALSE(own.centimetres);
  // The width of 263 hundredths of an inch becomes 2.63 * 2.54 = 6.68 cm. The fields remember
  // their unit, so the second call must not multiply again.
  ConvertLabelLayoutUnits(own, true);
  EXPECT_EQ(own.measures[3], "6.68");
  ConvertLabelLayoutUnits(own, true);
  EXPECT_EQ(own.measures[3], "6.68") << "already centimetres";
  own.across = "4";
  ASSERT_TRUE(SaveLabelLayout(own, 0, sheet));
  // The save takes over the unit the fields are in now: "6.68" is stored as 668 and the sheet
  // turns metric, though it was loaded in inches.
  EXPECT_EQ(FieldValue(sheet.labelWidth), 668);
  EXPECT_EQ(FieldValue(sheet.metric), 1);
  EXPECT_EQ(FieldValue(sheet.across), 4);

  // A text that is no count or measure stores nothing.
  struct Bad {
    const char* across;
    const char* down;
    const char* width;
  };
  // Each row spoils one text and leaves the other two valid, so a refusal can be traced to a
  // single field.
  for (const Bad& bad : {Bad{"0", "10", "1"}, Bad{"2.5", "10", "1"}, Bad{"3", "x", "1"}, Bad{"3", "10", "400"},
                         Bad{"3", "10", ""}, Bad{"3,", "10", "1"}}) {
    SCOPED_TRACE(std::string(bad.across) + "/" + bad.down + "/" + bad.width);
    LabelLayoutFields fields = own;
    fields.across = bad.across;
    fields.down = bad.down;
    fields.measures[3] = bad.width;
    LabelSheetSettings kept = sheet;
    EXPECT_FALSE(SaveLabelLayout(fields, 0, kept));
    // Comparing the whole structure shows that the save is all or nothing: the valid texts beside
    // the bad one must not be stored either.
    EXPECT_EQ(std::memcmp(&kept, &sheet, sizeof sheet), 0);
  }
}

// Replaces the printer system with one made-up printer, so the tests do not depend on what the
// machine has installed.
class LabelTypes : public preferences_test::PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    PrinterSystem printers;
    printers.printers = [] { return std::vector<InstalledPrinter>{{"Office", "Room 2", "", true}}; };
    // Reads customPaper_ at the time of the call. Because it captures the fixture, the earlier
    // printer system has to be put back before the fixture goes away.
    printers.capabilities = [this](const std::string&, PrinterCapabilities* out) {
      out->customPaper = customPaper_;
      return true;
    };
    previous_ = SetPrinterSystem(printers);
  }
  void TearDown() override {
    SetPrinterSystem(previous_);
    PreferencesTest::TearDown();
  }

  // The Labels page's screen, the page made active.
  static HWND LabelsScreen(CPrefSheet& sheet) {
    // The page has to be active first, because the search below runs over the children of the
    // active page.
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kLabels)));
    HWND screen{};
    // The last child that is a widget wins; with none the handle stays null, which the callers
    // assert against.
    for (QObject* child : sheet.GetActivePage()->children())
      if (auto* w = qobject_cast<QWidget*>(child)) screen = HWND(w);
    return screen;
  }

  PrinterSystem previous_;
  bool customPaper_ = true;
};

TEST_F(LabelTypes, EveryOfferedSheetIsDefinedAndFitsALetterPage) {
  const std::vector<LabelTypeChoice> offered = OfferedLabelTypes();
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front().type, 0) << "the user's own sheet comes first";
  for (const LabelTypeChoice& choice : offered) {
    // The own sheet has no fixed definition to look up, so the measures below apply to the
    // predefined types only.
    if (choice.type == 0) continue;
    SCOPED_TRACE(choice.name);
    LabelTypeDefinition d;
    ASSERT_TRUE(LabelTypeDefinitionOf(choice.type, &d));
    // The labels across fit within the page's width (8.5 in).
    EXPECT_LE(d.left + d.across * d.width + (d.across - 1) * d.gap, 850);
    // Types up to kLastContinuousLabelType are continuous labels without rows. For a sheet the
    // rows must fit the 11 inch height: type 9 needs 50 + 10 * 100 = 1050 of the 1100 hundredths.
    if (choice.type > kLastContinuousLabelType) {
      EXPECT_GT(d.down, 0) << "a sheet has rows";
      EXPECT_LE(d.top + d.down * d.height, 1100);
    } else {
      EXPECT_EQ(d.down, 0) << "continuous";
    }
  }
}

TEST_F(LabelTypes, ChoosingATypeStoresItsSheetAndForContinuousLabelsTheirPaper) {
  // Type 2: continuous, 2 across, 3.50 in wide, 1.00 high, left 0.10, gap 0.13.
  // Type 9: a laser sheet of 3 x 10.
  struct Case {
    int type;
    bool customPaper;
    int down, paper, length, width;
  };
  const Case cases[] = {
      {2, true, 1, kCustomPaperCode, 100, 10 + 350 + (350 + 13)},
      {2, false, 0, 1, 700, 800},  // the paper stays
      {9, true, 10, 1, 700, 800},  // a sheet takes the printer's paper
  };
  // The paper starts at code 1 with 700 by 800, values no label type yields, so an overwritten
  // field stands out. For type 2 the custom paper is one label high, 100, and as wide as the
  // margin, both labels and the gap: 10 + 350 + 363 = 723.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PrinterSetting labels{};
    labels.paperSize = 1;
    labels.customLength = 700;
    labels.customWidth = 800;
    labels.metric = 1;
    LabelSheetSettings sheet{};
    sheet.metric = 1;
    const LabelTypeEffect effect = ApplyLabelType(c.type, c.customPaper, labels, sheet);
    EXPECT_TRUE(effect.defined);
    EXPECT_EQ(FieldValue(labels.labelType), c.type);
    EXPECT_EQ(FieldValue(sheet.down), c.down);
    EXPECT_EQ(FieldValue(labels.paperSize), c.paper);
    EXPECT_EQ(FieldValue(labels.customLength), c.length);
    EXPECT_EQ(FieldValue(labels.customWidth), c.width);
    EXPECT_EQ(FieldValue(sheet.metric), 0) << "a predefined sheet is in inches";
  }
  // The user's own sheet keeps every measure.
  PrinterSetting labels{};
  labels.labelType = 9;
  LabelSheetSettings sheet{};
  sheet.across = 4;
  sheet.metric = 1;
  // For type 0 the result says that no definition was applied, yet the choice itself is still
  // stored: the label type goes from 9 to 0.
  EXPECT_FALSE(ApplyLabelType(0, true, labels, sheet).defined);
  EXPECT_EQ(FieldValue(labels.labelType), 0);
  EXPECT_EQ(FieldValue(sheet.across), 4);
  EXPECT_EQ(FieldValue(sheet.metric), 1);
}

TEST_F(LabelTypes, APredefinedSheetFixesThePageMarginsInInchesAndTheOwnSheetFreesThem) {
  InstallPreferences();
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = LabelsScreen(sheet);
  ASSERT_TRUE(screen);
  auto* types = qobject_cast<QComboBox*>(GetDlgItem(screen, 118).widget());
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), static_cast<int>(OfferedLabelTypes().size()));
  auto choose = [&](int type) {
    types->setCurrentIndex(LabelTypeItem(type));
    // The page reacts to the selection command, so the test sends it after setting the index, as a
    // user's pick would.
    SendCommand(screen, 118, 1 /* CBN_SELCHANGE */, GetDlgItem(screen, 118));
  };
  auto margin = [&](int id) { return qobject_cast<QLineEdit*>(GetDlgItem(screen, id).widget()); };
  const int margins[] = {107, 109, 103, 105};  // left, right, top, bottom

  // Starting in centimetres makes the switch to inches by the predefined sheet visible.
  CheckDlgButton(screen, 111, 0);
  CheckDlgButton(screen, 112, 1);  // centimetres
  choose(9);
  for (int id : margins) {
    ASSERT_NE(margin(id), nullptr) << id;
    EXPECT_TRUE(margin(id)->isReadOnly()) << id;
  }
  EXPECT_EQ(margin(107)->text().toStdString(), "0.19");
  EXPECT_EQ(IsDlgButtonChecked(screen, 111), BST_CHECKED) << "inches";
  choose(0);
  for (int id : margins) EXPECT_FALSE(margin(id)->isReadOnly()) << id;
  // Ends on type 9 again, so that the record saved below holds the predefined sheet and not the
  // freed margins.
  choose(9);

  SendCommand(HWND(&sheet), IDOK, BN_CLICKED, GetDlgItem(HWND(&sheet), IDOK));
  EXPECT_EQ(sheet.result(), IDOK);
  const UserFileRecord stored = StoredUser("MASTER");
  // The labels' type at 803, the sheet from 966, the labels' margins from 322 + 2 * 161.
  struct Stored {
    size_t offset;
    int value;
  };
  // Offsets 966 to 980 hold the sheet: top, left, width, height, gap, across, down and unit. The
  // labels' printer setting starts at 322 + 322 = 644, with its left margin at 153 and its unit at
  // 157 beyond that.
  const Stored expected[] = {{803, 9},        {966, 50},  {968, 19},  {970, 263}, {972, 100}, {974, 12},
                             {976, 3},        {978, 10},  {980, 0},   {644 + 153, 19}, {644 + 157, 0}};
  for (const Stored& e : expected)
    EXPECT_EQ(ReadSetting(stored.bytes, static_cast<std::uint16_t>(e.offset), 2), e.value) << e.offset;
}

TEST_F(LabelTypes, TheLayoutOfTheOwnSheetIsStoredWithThePage) {
  InstallPreferences();
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = LabelsScreen(sheet);
  ASSERT_TRUE(screen);
  auto* types = qobject_cast<QComboBox*>(GetDlgItem(screen, 118).widget());
  ASSERT_NE(types, nullptr);
  types->setCurrentIndex(LabelTypeItem(0));
  SendCommand(screen, 118, 1 /* CBN_SELCHANGE */, GetDlgItem(screen, 118));
  // Queued before the click because the layout dialog is modal: the SendCommand below does not
  // return until the dialog closes, and the timer fires inside its event loop to fill it in and
  // press OK.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    SetDlgItemText(HWND(dialog), 103, "2");
    SetDlgItemText(HWND(dialog), 113, "4.25");
    SendMessage(HWND(dialog), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(HWND(dialog), IDOK).widget()));
  });
  SendCommand(screen, 113, BN_CLICKED, GetDlgItem(screen, 113));
  // The layout dialog's OK is not the end of it: the record is read only after the property sheet
  // has been closed with OK too.
  SendCommand(HWND(&sheet), IDOK, BN_CLICKED, GetDlgItem(HWND(&sheet), IDOK));
  const UserFileRecord stored = StoredUser("MASTER");
  EXPECT_EQ(ReadSetting(stored.bytes, 976, 2), 2) << "across";
  // The typed "4.25" is kept in hundredths, hence 425.
  EXPECT_EQ(ReadSetting(stored.bytes, 970, 2), 425) << "width";
}

}  // namespace
