// The printer, paper, paper source and font lists of the Reports, Labels and
// Envelopes pages: what they store at the user record's offsets, and that a stored
// choice the lists have no item for survives a page the user did not touch.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/install_preferences.h"
#include "preferences/preference_sheets.h"
#include "preferences/printer_pages.h"
#include "preferences/tests/preferences_fixture.h"
#include "printing/print_dialogs.h"
#include "printing/printer_settings.h"

namespace {

// Offsets within one printer setting of the user record.
constexpr size_t kDevice = 0;
// The face takes 40 bytes, from 91 to 130, and the point size follows directly at 131.
constexpr size_t kFace = 91;
constexpr size_t kPoints = 131;
// The first page and the other pages have a paper source each, stored as two-byte numbers side by
// side.
constexpr size_t kBinFirst = 135;
constexpr size_t kBinOther = 137;
constexpr size_t kPaper = 143;

// Settings lie 161 bytes apart from offset 322 on: setting 0 starts at 322, setting 1 at 483 and
// setting 2 at 644.
size_t SettingBase(const PrinterPageLayout& page) { return 322 + 161 * static_cast<size_t>(page.setting); }

// strnlen stops at the field's width, so a text that fills its field without a terminating zero
// does not run into the next one.
std::string TextAt(const UserFileRecord& record, size_t offset, size_t width) {
  const char* text = reinterpret_cast<const char*>(record.bytes) + offset;
  return std::string(text, strnlen(text, width));
}

// The whole field is zeroed first, so nothing of a longer earlier text remains behind a shorter
// one. The copy does not check the width: the text must fit.
void PutText(UserFileRecord& record, size_t offset, size_t width, const char* text) {
  std::memset(record.bytes + offset, 0, width);
  std::memcpy(record.bytes + offset, text, std::strlen(text));
}

// Puts two invented printers in place of the machine's own, so the lists and the stored numbers
// are the same wherever the tests run. It keeps the users file of its base fixture for the test
// that goes through a whole sheet.
class PrinterLists_ : public preferences_test::PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    PrinterSystem printers;
    // Office names a room and is listed as "Office on Room 2"; Plotter has none and is listed by
    // its name alone.
    printers.printers = [] {
      return std::vector<InstalledPrinter>{{"Office", "Room 2", "", true}, {"Plotter", "", "", false}};
    };
    printers.capabilities = [](const std::string& device, PrinterCapabilities* out) {
      *out = PrinterCapabilities{};
      if (device == "Office") {
        // Picks in the tests are positions in these lists, not codes: position 0 is Letter with
        // code 1, and position 1 is A4 with code 9.
        out->papers = {{1, "Letter"}, {9, "A4"}};
        out->bins = {{7, "Upper"}, {8, "Lower"}};
      } else if (device == "Plotter") {
        // Plotter shares no paper with Office and names no bins, so a switch to it leaves neither
        // the old paper nor the old bin a match.
        out->papers = {{8, "A3"}};
      } else {
        // The answer for a printer that is not installed, such as the stored "Gone".
        return false;
      }
      return true;
    };
    // Any margin fits: the page is as large as the margins are small.
    printers.measure = [](const PrinterSetting&, DeviceGeometry* out) {
      *out = DeviceGeometry{100, 100, 0, 0, 850, 1100, 850, 1100};
      return true;
    };
    // The call hands back the system it replaces, which TearDown puts in again.
    previous_ = SetPrinterSystem(printers);
  }
  void TearDown() override {
    SetPrinterSystem(previous_);
    PreferencesTest::TearDown();
  }

  PrinterSystem previous_;
};

// A stored record: the named printer, paper and first-page bin, and a font.
std::unique_ptr<UserFileRecord> Stored(const PrinterPageLayout& page, const char* device, int paper, int bin) {
  auto record = std::make_unique<UserFileRecord>();
  std::memset(record->bytes, 0, sizeof record->bytes);
  const size_t base = SettingBase(page);
  PutText(*record, base + kDevice, 80, device);
  PutText(*record, base + kFace, 40, "Courier");
  WriteSetting(record->bytes, static_cast<std::uint16_t>(base + kPoints), 2, 10);
  WriteSetting(record->bytes, static_cast<std::uint16_t>(base + kPaper), 2, paper);
  // Both bins get the same code. The test changes and checks the first-page one.
  WriteSetting(record->bytes, static_cast<std::uint16_t>(base + kBinFirst), 2, bin);
  WriteSetting(record->bytes, static_cast<std::uint16_t>(base + kBinOther), 2, bin);
  return record;
}

TEST_F(PrinterLists_, StoreWhatTheUserPickedAndKeepWhatTheListsCannotShow) {
  // One record as stored, what the user picks in it, and what must be stored afterwards. Picks are
  // list positions, while the stored paper and bin are the printer's codes.
  struct Case {
    const char* name;
    const char* device;  // stored
    int paper, bin;      // stored
    int pickPrinter;     // -1: left as shown
    int pickPaper;       // -1: left as shown
    int pickBin;         // -1: left as shown
    const char* storedDevice;
    int storedPaper, storedBin;
  };
  // In the fourth case Office offers bins 7 and 8, so the stored 96 has no item; the paper changes
  // to Letter, code 1, and 96 must survive. In the fifth, Plotter lacks paper 9, so the paper
  // falls back to 0 and so does the bin. In the sixth, position 0 of Plotter's papers is A3, code
  // 8.
  const Case cases[] = {
      {"an uninstalled printer, paper 64 and bin 96 left alone", "Gone", 64, 96, -1, -1, -1, "Gone", 64, 96},
      {"an offered paper and bin left alone", "Office", 9, 8, -1, -1, -1, "Office", 9, 8},
      {"another paper and bin of the same printer", "Office", 9, 8, -1, 0, 0, "Office", 1, 7},
      {"bin 96 kept while the paper changes", "Office", 9, 96, -1, 0, -1, "Office", 1, 96},
      {"another printer without the paper: its default paper", "Office", 9, 8, 1, -1, -1, "Plotter", 0, 0},
      {"another printer and its paper", "Office", 9, 8, 1, 0, -1, "Plotter", 8, 0},
      {"no printer named stays the default printer", "", 1, 0, -1, -1, -1, "", 1, 0},
  };
  // Each page keeps its choices in a setting of its own, so the cases also prove that every layout
  // reads and writes at its own base.
  for (const PrinterPageLayout& page : PrinterPageLayouts()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(page.screen) + ": " + c.name);
      auto record = Stored(page, c.device, c.paper, c.bin);
      PageFields fields;
      PrinterLists lists;
      LoadPrinterLists(page, *record, lists, fields);
      // The same two items even when the record names "Gone": an uninstalled printer gets no item,
      // and its name has to be kept by other means.
      ASSERT_EQ(PrinterItems(lists), (std::vector<std::string>{"Office on Room 2", "Plotter"}));
      // Has to come before the paper pick, because it refills the lists for the new printer:
      // position 0 then means A3 and no longer Letter.
      if (c.pickPrinter >= 0) PickPrinter(page, lists, c.pickPrinter, fields);
      if (c.pickPaper >= 0) fields.choices[page.paper] = c.pickPaper;
      // A pick of 0 becomes item 1, the bin Upper with code 7. sources[0] is the list for the
      // first page, which is stored at kBinFirst.
      if (c.pickBin >= 0) fields.choices[page.sources[0]] = c.pickBin + 1;  // item 0 is the printer's default
      SavePrinterLists(page, lists, fields, *record);
      const size_t base = SettingBase(page);
      EXPECT_EQ(TextAt(*record, base + kDevice, 80), c.storedDevice);
      EXPECT_EQ(ReadSetting(record->bytes, static_cast<std::uint16_t>(base + kPaper), 2), c.storedPaper);
      EXPECT_EQ(ReadSetting(record->bytes, static_cast<std::uint16_t>(base + kBinFirst), 2), c.storedBin);
      EXPECT_EQ(TextAt(*record, base + kFace, 40), "Courier") << "no font was chosen";
    }
  }
}

TEST_F(PrinterLists_, ThePagesShowTheListsAndTheChoicesOutliveTheSheet) {
  InstallPreferences();
  const PrinterPageLayout* reports = nullptr;
  for (const PrinterPageLayout& page : PrinterPageLayouts())
    if (page.kind == PrefPage::kReports) reports = &page;
  ASSERT_NE(reports, nullptr);
  // Shows the Reports tab first, since a page has no screen before it is made, and then returns
  // the page's child widget. A page without one gives a null window, which the callers check.
  auto screenOf = [](CPrefSheet& sheet) {
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kReports)));
    HWND screen{};
    for (QObject* child : sheet.GetActivePage()->children())
      if (auto* w = qobject_cast<QWidget*>(child)) screen = HWND(w);
    return screen;
  };
  auto combo = [](HWND screen, int id) { return qobject_cast<QComboBox*>(GetDlgItem(screen, id).widget()); };
  // Stands in for the font dialog: it answers at once with a fixed font, so the click on the font
  // button below does not wait for a user.
  const FontDialogRunner previousFont = SetFontDialogRunner([](QFontDialog&, QFont& font) {
    font = QFont("Helvetica", 14);
    return int(QDialog::Accepted);
  });
  {
    CPrefSheet sheet(nullptr, 0);
    ASSERT_TRUE(sheet.Create());
    const HWND screen = screenOf(sheet);
    ASSERT_TRUE(screen);
    QComboBox* printers = combo(screen, reports->printer);
    ASSERT_NE(printers, nullptr);
    ASSERT_EQ(printers->count(), 2);
    printers->setCurrentIndex(1);
    // The index was set on the Qt widget; this is the notice the page gets when a user picks an
    // item, and on it the paper list is refilled.
    SendCommand(screen, reports->printer, 1 /* CBN_SELCHANGE */, GetDlgItem(screen, reports->printer));
    QComboBox* papers = combo(screen, reports->paper);
    ASSERT_NE(papers, nullptr);
    ASSERT_EQ(papers->count(), 1) << "the plotter's papers";
    EXPECT_EQ(papers->itemText(0).toStdString(), "A3");
    // -1 means that no item is selected: the list shows no choice rather than pretending that A3
    // was stored.
    EXPECT_EQ(papers->currentIndex(), -1) << "the stored paper is not the plotter's";
    papers->setCurrentIndex(0);
    SendCommand(screen, reports->paper, 1 /* CBN_SELCHANGE */, GetDlgItem(screen, reports->paper));
    SendCommand(screen, reports->font, BN_CLICKED, GetDlgItem(screen, reports->font));
    // OK writes the choices to the users file, where StoredUser reads them back below.
    SendCommand(HWND(&sheet), IDOK, BN_CLICKED, GetDlgItem(HWND(&sheet), IDOK));
    EXPECT_EQ(sheet.result(), IDOK);
  }
  SetFontDialogRunner(previousFont);
  const UserFileRecord stored = StoredUser("MASTER");
  // The Reports page uses setting 0, so its base is 322 itself.
  EXPECT_EQ(TextAt(stored, 322 + kDevice, 80), "Plotter");
  EXPECT_EQ(ReadSetting(stored.bytes, 322 + kPaper, 2), 8);
  EXPECT_EQ(TextAt(stored, 322 + kFace, 40), "Helvetica");
  EXPECT_EQ(ReadSetting(stored.bytes, 322 + kPoints, 2), 14);

  // Reads the record from the users file into the buffer again, so the second sheet shows what was
  // stored and not what the first one left in memory.
  LogIn("MASTER");
  CPrefSheet again(nullptr, 0);
  ASSERT_TRUE(again.Create());
  const HWND screen = screenOf(again);
  ASSERT_TRUE(screen);
  EXPECT_EQ(combo(screen, reports->printer)->currentIndex(), 1);
  EXPECT_EQ(combo(screen, reports->paper)->currentText().toStdString(), "A3");
  EXPECT_EQ(GetDlgItemText(screen, kFontLineField), "Helvetica, 14 pt");
}

}  // namespace
