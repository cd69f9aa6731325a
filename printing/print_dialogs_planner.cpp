/*
 * Keeps the paper planner's settings in a profile file and runs the three screens that edit it.
 * Reads go through ReadPlannerSetting and writes through WritePlannerSetting; both load the file
 * afresh and nothing is cached, so the screens pass values to one another only through the file.
 * The options screen stores the merge fields there, and the set-up screen's OnOK reads them back,
 * counts them and hands them to the planner link. That hand-over comes last, once the layout,
 * title and printer section are written and the screen has closed.
 */
#include "printing/print_dialogs_planner.h"

#include <QFile>
#include <QFontDatabase>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/record_heads.h"
#include "platform/codepage/cp1252.h"
#include "platform/files/file_replacement.h"
#include "platform/ui/window_messages.h"
#include "printing/page_setup.h"
#include "printing/print_dialogs.h"

namespace {

constexpr int kFileNameText = 2178;
constexpr int kMainSection = 2179;
// Holds a row of the full layout list, counted from 0, not a text number; adding or emptying a
// layout text shifts what a saved row means.
constexpr int kLayoutIndexKey = 2180;
constexpr int kFirstFieldKey = 2192;  // to 2195
constexpr int kMergeKey = 2197;
constexpr int kLayoutFileKey = 2198;
constexpr int kFieldsChosenKey = 2199;
constexpr int kFieldCountKey = 2200;
constexpr int kTitleKey = 2213;
constexpr int kDefaultTitleText = 405;
constexpr int kPrinterSection = 2201;
constexpr int kPrinterDefaultKey = 2202;
constexpr int kPrinterDeviceKey = 2203;
constexpr int kPrinterPortKey = 2204;
constexpr int kPrinterDriverKey = 2205;
constexpr int kFontsSection = 2273;
constexpr int kCustomFontKey = 2279;
constexpr int kNoFontText = 2280;
constexpr int kFirstFaceKey = 2281;  // to 2283
constexpr int kFaceKey = 2207;
constexpr int kSizeKey = 2208;
constexpr int kBoldKey = 2209;
constexpr int kItalicKey = 2210;
// The two font buttons (108 and 109) each have a section of their own, and both sections use the
// same four keys, 2207 to 2210.
constexpr int kFirstFontSection = 2206;
constexpr int kSecondFontSection = 2323;
constexpr int kFirstLayoutText = 3001;
constexpr int kLastLayoutText = 3078;
constexpr int kFirstSpecialLayout = 3068;
constexpr int kLastSpecialLayout = 3073;
constexpr size_t kTitleLength = 40;
constexpr uint16_t kSetupHelpContext = 51358;
constexpr uint16_t kFontsHelpContext = 51362;

// Controls of the set-up screen.
constexpr int kLayoutList = 101;
constexpr int kTitleField = 104;
constexpr int kFirstFontButton = 108;
constexpr int kSecondFontButton = 109;
constexpr int kPrinterButton = 110;
constexpr int kOptionsButton = 107;
// The options screen: the choice list and the box that enables it, the two style
// buttons, the option boxes (keys 2182 to 2191 for boxes 105 to 114) and the four
// merge-field lists.
constexpr int kChoiceBox = 105;
// Box 105 has two roles: it enables this list, and as the first option box its own state is stored
// under key 2182.
constexpr int kChoiceList = 117;
constexpr int kChoiceKey = 2181;
constexpr int kFirstChoiceText = 2170;
constexpr int kLastChoiceText = 2176;
constexpr int kStyleButtons[2] = {102, 103};
constexpr int kStyleKey = 2196;
constexpr int kFirstOptionBox = 105;
constexpr int kLastOptionBox = 114;
constexpr int kFirstOptionKey = 2182;
constexpr int kTwoValuedBox = 110;  // key 2187: "2" when checked
constexpr int kDependentBox = 111;  // enabled by box 112
constexpr int kEnablingBox = 112;
constexpr int kFieldLists[4] = {119, 121, 123, 125};
constexpr int kNoFieldText = 2177;
constexpr int kFirstFieldNameText = 299;
constexpr int kLastFieldNameText = 332;
constexpr int kLastUserFieldNumber = 59999;
constexpr uint16_t kOptionsHelpContext = 51359;
// The face lists of the fonts screen.
constexpr int kFaceLists[3] = {102, 104, 106};

// A local static is built on first use, so the seam can be set from other start-up code without
// depending on the order in which globals are built.
PlannerLinkSeam& Link() {
  static PlannerLinkSeam seam;
  return seam;
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which
// Windows-1252 letters above 127 would be as plain char.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits at LF and drops one CR before it. A final line break adds no empty line: "a\r\nb\r\n"
// gives "a" and "b". SetProfileValue relies on this, as it ends each line with CR LF and would
// otherwise lengthen the file on every write.
std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The section a line opens, lower-cased; empty for any other line.
std::string SectionOf(const std::string& line) {
  // "[ Main ]" gives "main". Empty brackets give an empty name, which callers take for an ordinary
  // line, so the section before them goes on.
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return "";
  return Lower(Trim(trimmed.substr(1, trimmed.size() - 2)));
}

// Splits at the first equals sign, so "a=b=c" has the key "a" and the value "b=c". The key comes
// back lower-cased for comparison, the value in its own case; without an equals sign the outputs
// stay untouched.
bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = Lower(Trim(line.substr(0, equals)));
  *value = Trim(line.substr(equals + 1));
  return true;
}

// A file that does not exist yet reads as empty text: settings then take their defaults, and the
// first write builds the file.
std::string ReadFile() {
  QFile file(NativePath(PlannerSettingsPath().c_str()));
  if (!file.open(QIODevice::ReadOnly)) return "";
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string TextOf(int number) { return GetText(number); }

}  // namespace

PlannerLinkSeam SetPlannerLinkSeam(PlannerLinkSeam seam) {
  // The old seam is moved out before the new one goes in, so a caller can put it back later.
  PlannerLinkSeam previous = std::move(Link());
  Link() = std::move(seam);
  return previous;
}

// ---- The settings file -------------------------------------------------------------------

std::string PlannerSettingsPath() { return GetProgramFolderPath() + TextOf(kFileNameText); }

// Section and key match without regard to case, and the first match wins. The default stands in
// only for a missing key: a line "key=" returns the empty string.
std::string ProfileValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
  const std::string wantedSection = Lower(section);
  const std::string wantedKey = Lower(key);
  bool inSection = false;
  for (const std::string& line : Lines(file)) {
    const std::string opened = SectionOf(line);
    if (!opened.empty()) {
      // Set anew at each section line, so a section that occurs twice is searched in both places.
      inSection = opened == wantedSection;
      continue;
    }
    std::string lineKey, value;
    if (inSection && KeyOf(line, &lineKey, &value) && lineKey == wantedKey) return value;
  }
  return defaultValue;
}

// Returns the whole text with one key changed and leaves other lines in their order. It works in
// memory only; WritePlannerSetting does the reading and storing.
std::string SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& value) {
  const std::string wantedSection = Lower(section);
  const std::string wantedKey = Lower(key);
  std::vector<std::string> lines = Lines(file);
  const std::string keyLine = key + "=" + value;
  int sectionEnd = -1;  // where a missing key of the section goes
  bool inSection = false;
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    const std::string opened = SectionOf(lines[i]);
    if (!opened.empty()) {
      inSection = opened == wantedSection;
      if (inSection) sectionEnd = static_cast<int>(i) + 1;
      continue;
    }
    std::string lineKey, oldValue;
    if (!inSection) continue;
    if (KeyOf(lines[i], &lineKey, &oldValue) && lineKey == wantedKey) {
      // The line is replaced whole, so it takes on the caller's spelling of the key and loses any
      // spaces around the equals sign.
      lines[i] = keyLine;
      done = true;
    } else if (!Trim(lines[i]).empty()) {
      // Moves only past lines with content, so a new key lands before the blank lines that end the
      // section. With "[A]", "x=1", "", "[B]" the position stays 2, and a new key of A goes
      // between "x=1" and the blank line.
      sectionEnd = static_cast<int>(i) + 1;
    }
  }
  if (!done) {
    // Still -1 when no line opened the section: it is then added at the end, after a blank line
    // unless the text is empty or already ends in one.
    if (sectionEnd < 0) {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      lines.push_back(keyLine);
    } else {
      lines.insert(lines.begin() + sectionEnd, keyLine);
    }
  }
  std::string out;
  // Each line gets CR LF, so a file that had bare LF endings is converted by its first write.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string ReadPlannerSetting(int sectionText, int keyText, const std::string& defaultValue) {
  const std::string section = TextOf(sectionText);
  return ProfileValue(ReadFile(), section, TextOf(keyText), defaultValue);
}

// One call reads the file, changes a single key and replaces the file. Calls in a row therefore
// build on each other, and a screen that stops halfway leaves the keys written so far in place.
bool WritePlannerSetting(int sectionText, int keyText, const std::string& value) {
  const std::string section = TextOf(sectionText);
  const std::string changed = SetProfileValue(ReadFile(), section, TextOf(keyText), value);
  // The whole settings file is written anew: a cut must leave the old one whole.
  return ReplaceFileContents(QFile::encodeName(NativePath(PlannerSettingsPath().c_str())).toStdString(), changed,
                             nullptr, FileLinks::kFollow);
}

// ---- Layouts and printer -------------------------------------------------------------------

std::vector<PlannerLayout> FillFormatList(bool withoutSpecial) {
  std::vector<PlannerLayout> layouts;
  for (int text = kFirstLayoutText; text <= kLastLayoutText; ++text) {
    // Leaving these out moves the later rows up, so a row number from the short list does not fit
    // the full list whose row the set-up screen saves.
    if (withoutSpecial && text >= kFirstSpecialLayout && text <= kLastSpecialLayout) continue;
    const std::string line = TextOf(text);
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    PlannerLayout layout;
    layout.text = text;
    // Without a tab the position is npos and substr takes the whole line. "A\tB" gives the name
    // "A" and the file part "B"; a second tab would stay in the file part.
    layout.displayName = line.substr(0, tab);
    layout.filePart = tab == std::string::npos ? "" : line.substr(tab + 1);
    layouts.push_back(layout);
  }
  return layouts;
}

// Uses the printer set for kind 0 if it is installed, else the default printer. The section is
// written only after a printer is found, so a result of 1 leaves the old section as it was.
int WritePlannerPrinterSection(UserRecord& user) {
  const PrinterSetting& reports = PrinterSettingOf(user, 0);
  std::string device = FieldText(reports.device);
  std::string port = GetPrinterPort(user, 0);
  std::string driver;
  if (device.empty() || !IsPrinterInstalled(device)) {
    if (!FindDefaultPrinter(&device, &port, &driver)) {
      ShowErrorMessage(kPrinterNotOpenedText);
      return 1;
    }
  } else {
    // The record gives device and port, so the driver name is looked up among the installed
    // printers; it stays empty if none has this device name.
    for (const InstalledPrinter& printer : ListPrinters())
      if (printer.device == device) driver = printer.driver;
  }
  // The length test comes first because size() - 4 would wrap round for a shorter name. The ending
  // matches in either case: "ABC.DRV" has 7 characters and is cut to "ABC".
  if (driver.size() >= 4 && Lower(driver.substr(driver.size() - 4)) == ".drv") driver.resize(driver.size() - 4);
  WritePlannerSetting(kPrinterSection, kPrinterDefaultKey, "0");
  WritePlannerSetting(kPrinterSection, kPrinterDeviceKey, device);
  WritePlannerSetting(kPrinterSection, kPrinterPortKey, port);
  WritePlannerSetting(kPrinterSection, kPrinterDriverKey, driver);
  return 0;
}

// ---- The set-up screen -------------------------------------------------------------------

PlannerPrintSetupDialog::PlannerPrintSetupDialog(QWidget* parent, UserRecord& user)
    : CDialog(kPlannerPrintSetupDialog, parent), user_(user) {}

bool PlannerPrintSetupDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND self = GetSafeHwnd();
  // OnOK uses the selected row as an index into layouts_, so the list box must show the layouts in
  // exactly this order.
  layouts_ = FillFormatList(false);
  for (size_t i = 0; i < layouts_.size(); ++i) {
    SendDlgItemMessage(self, kLayoutList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(layouts_[i].displayName.c_str()));
    SendDlgItemMessage(self, kLayoutList, LB_SETITEMDATA, i, layouts_[i].text);
  }
  // atoi turns text that is no number into 0, and a row outside the list falls back to 0 as well,
  // so a damaged setting selects the first layout.
  const int saved = std::atoi(ReadPlannerSetting(kMainSection, kLayoutIndexKey, "0").c_str());
  SendDlgItemMessage(self, kLayoutList, LB_SETCURSEL, saved >= 0 && saved < static_cast<int>(layouts_.size()) ? saved : 0);
  SendDlgItemMessage(self, kTitleField, EM_LIMITTEXT, kTitleLength);
  // The default title appears only while the key is missing; a title the user has cleared is
  // stored as empty and stays empty.
  SetDlgItemText(self, kTitleField, ReadPlannerSetting(kMainSection, kTitleKey, TextOf(kDefaultTitleText)));
  return true;
}

// Edits one font section directly in the file. The change holds as soon as the chooser is
// confirmed, even if the set-up screen is then cancelled; cancelling the chooser writes nothing.
void PlannerPrintSetupDialog::ChooseFont(int sectionText) {
  std::string device;
  std::string port;
  // The default printer comes first here, and the device of kind 0 is used only when there is
  // none.
  if (!FindDefaultPrinter(&device, &port, nullptr)) device = FieldText(PrinterSettingOf(user_, 0).device);
  // 40 bytes is the size ChoosePrintFont expects for a face name.
  char face[40] = {};
  CopyTextField(face, sizeof face, ReadPlannerSetting(sectionText, kFaceKey).c_str());
  // A missing size gives 0, which the chooser counts as 8 points.
  int16_t points = static_cast<int16_t>(std::atoi(ReadPlannerSetting(sectionText, kSizeKey, "0").c_str()));
  // Bold is bit 1 and italic bit 2, so both together give 3. Underline needs no key because the
  // chooser is opened without effects.
  int16_t style = static_cast<int16_t>((ReadPlannerSetting(sectionText, kBoldKey) == "1" ? 1 : 0) |
                                       (ReadPlannerSetting(sectionText, kItalicKey) == "1" ? 2 : 0));
  if (!ChoosePrintFont(GetSafeHwnd(), true, true, device.c_str(), port.c_str(), face, &style, &points, nullptr))
    return;
  WritePlannerSetting(sectionText, kFaceKey, FieldText(face));
  WritePlannerSetting(sectionText, kSizeKey, std::to_string(points));
  WritePlannerSetting(sectionText, kBoldKey, (style & 1) ? "1" : "0");
  WritePlannerSetting(sectionText, kItalicKey, (style & 2) ? "1" : "0");
}

bool PlannerPrintSetupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // A double click on a layout selects and confirms in one step, just as OK does.
  if (id == kLayoutList && code == LBN_DBLCLK) {
    OnOK();
    return true;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kFirstFontButton:
        ChooseFont(kFirstFontSection);
        return true;
      case kSecondFontButton:
        ChooseFont(kSecondFontSection);
        return true;
      case kPrinterButton:
        if (Link().choosePrinter) Link().choosePrinter(GetSafeHwnd());
        return true;
      case kOptionsButton:
        // The options screen saves on its own OK, so its values reach the file before this screen
        // is confirmed.
        RunPlannerOptionsDialog(GetSafeHwnd());
        return true;
      default:
        break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Stores the choices, then closes and starts the export. The order matters: the printer section
// can fail, and only a complete set-up may close the screen and reach the link.
void PlannerPrintSetupDialog::OnOK() {
  HWND self = GetSafeHwnd();
  const int index = static_cast<int>(SendDlgItemMessage(self, kLayoutList, LB_GETCURSEL));
  WritePlannerSetting(kFontsSection, kCustomFontKey, "");
  WritePlannerSetting(kMainSection, kMergeKey, "0");
  // With no row selected the index is negative, and the layout stored before is kept.
  if (index >= 0 && index < static_cast<int>(layouts_.size())) {
    WritePlannerSetting(kMainSection, kLayoutFileKey, layouts_[index].filePart);
    WritePlannerSetting(kMainSection, kLayoutIndexKey, std::to_string(index));
  }
  std::string title = GetDlgItemText(self, kTitleField);
  // Cut again here, so that the stored title has at most 40 bytes whatever the field let through.
  if (title.size() > kTitleLength) title.resize(kTitleLength);
  WritePlannerSetting(kMainSection, kTitleKey, title);
  // With no printer the screen stays open and no export starts, though the layout and title are
  // already stored.
  if (WritePlannerPrinterSection(user_) != 0) return;
  std::vector<std::string> fields;
  // Read back from the file, since the options screen is what stores them. The list always has
  // four entries; unused ones are empty and keep their place.
  for (int key = kFirstFieldKey; key < kFirstFieldKey + 4; ++key) fields.push_back(ReadPlannerSetting(kMainSection, key));
  int chosen = 0;
  for (const std::string& field : fields) chosen += field.empty() ? 0 : 1;
  // With two of the four fields named, this key gets "1" and the count key "2".
  WritePlannerSetting(kMainSection, kFieldsChosenKey, chosen > 0 ? "1" : "0");
  WritePlannerSetting(kMainSection, kFieldCountKey, std::to_string(chosen));
  CDialog::OnOK();
  // Runs after the base class has confirmed the screen, and gets the field names read above rather
  // than reading them again.
  if (Link().startContactExport) Link().startContactExport(self, fields);
}

INT_PTR RunPlannerPrintSetupDialog(HWND owner, UserRecord& user) {
  // The dialog keeps a reference to user, so the record must live until the modal loop returns.
  PlannerPrintSetupDialog dialog(owner.widget(), user);
  return RunPrintDialog(dialog, kSetupHelpContext);
}

// ---- The options screen -------------------------------------------------------------------

namespace {

// Collects definition names in a vector where the filling code expects a list control. A name
// arrives first and its field number follows by index.
class NameCollector : public DefinitionListTarget {
 public:
  int AddItem(const char* name) override {
    names.push_back(name ? name : "");
    return static_cast<int>(names.size()) - 1;
  }
  void SetItemData(int index, uint32_t data) override {
    // Numbers above 59,999 are not offered. The name is emptied, not erased, because erasing would
    // shift the indexes already handed out; PlannerFieldNames skips the empty ones.
    if (index >= 0 && index < static_cast<int>(names.size()) && data > kLastUserFieldNumber) names[index].clear();
  }
  std::vector<std::string> names;
};

}  // namespace

std::vector<std::string> PlannerFieldNames() {
  std::vector<std::string> names;
  // Name (324) and the mailing, own-address, company-name, contact-number and kind
  // switches (327 to 331) are no fields a planner page prints.
  for (int text = kFirstFieldNameText; text <= kLastFieldNameText; ++text)
    if (text != 324 && (text < 327 || text > 331)) names.push_back(TextOf(text));
  // User-defined fields follow the built-in ones, so their rows in the merge-field lists come
  // last.
  NameCollector userFields;
  FillDefinitionList(1, 0, 0, nullptr, userFields);
  for (const std::string& name : userFields.names)
    if (!name.empty()) names.push_back(name);
  return names;
}

PlannerOptionsDialog::PlannerOptionsDialog(QWidget* parent) : CDialog(kPlannerOptionsDialog, parent) {}

bool PlannerOptionsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND self = GetSafeHwnd();
  for (int text = kFirstChoiceText; text <= kLastChoiceText; ++text) {
    const std::string choice = TextOf(text);
    if (!choice.empty()) SendDlgItemMessage(self, kChoiceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
  }
  SendDlgItemMessage(self, kChoiceList, CB_SETCURSEL, std::atoi(ReadPlannerSetting(kMainSection, kChoiceKey, "0").c_str()));
  // Only "3" means the second style; any other value, or a missing key, selects the first, so one
  // button is always checked.
  const bool second = ReadPlannerSetting(kMainSection, kStyleKey, "1") == "3";
  CheckDlgButton(self, kStyleButtons[0], second ? 0 : BST_CHECKED);
  CheckDlgButton(self, kStyleButtons[1], second ? BST_CHECKED : 0);
  for (int box = kFirstOptionBox; box <= kLastOptionBox; ++box) {
    // Key and box run in step: box 105 reads key 2182, box 110 key 2187 and box 114 key 2191.
    const std::string value = ReadPlannerSetting(kMainSection, kFirstOptionKey + box - kFirstOptionBox, "0");
    const bool checked = box == kTwoValuedBox ? value == "2" : value == "1";
    CheckDlgButton(self, box, checked ? BST_CHECKED : 0);
  }
  fieldNames_ = PlannerFieldNames();
  const std::string none = TextOf(kNoFieldText);
  for (int i = 0; i < 4; ++i) {
    // "None" takes row 0, so the name at index n stands in row n + 1. OnOK subtracts the 1 again.
    SendDlgItemMessage(self, kFieldLists[i], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    for (const std::string& name : fieldNames_)
      SendDlgItemMessage(self, kFieldLists[i], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Fields are saved by name, not by row, so a saved choice survives when user-defined fields
    // are added or reordered. A name no longer offered shows as "none".
    const std::string saved = ReadPlannerSetting(kMainSection, kFirstFieldKey + i);
    int selected = 0;
    for (size_t n = 0; n < fieldNames_.size() && !saved.empty(); ++n)
      if (fieldNames_[n] == saved) selected = static_cast<int>(n) + 1;
    SendDlgItemMessage(self, kFieldLists[i], CB_SETCURSEL, selected);
  }
  // Must come after the boxes are set, as it reads their state.
  EnableDependents();
  return true;
}

void PlannerOptionsDialog::EnableDependents() {
  HWND self = GetSafeHwnd();
  EnableWindow(GetDlgItem(kChoiceList), IsDlgButtonChecked(self, kChoiceBox) == BST_CHECKED);
  EnableWindow(GetDlgItem(kDependentBox), IsDlgButtonChecked(self, kEnablingBox) == BST_CHECKED);
}

bool PlannerOptionsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // The click has already changed the box by the time it is reported, so the dependent controls
  // can follow its new state at once.
  if (HIWORD(wParam) == BN_CLICKED && (id == kChoiceBox || id == kEnablingBox)) {
    EnableDependents();
    return true;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void PlannerOptionsDialog::OnOK() {
  HWND self = GetSafeHwnd();
  const LRESULT choice = SendDlgItemMessage(self, kChoiceList, CB_GETCURSEL);
  // With nothing selected the list reports a negative row, stored as 0.
  WritePlannerSetting(kMainSection, kChoiceKey, std::to_string(choice >= 0 ? choice : 0));
  WritePlannerSetting(kMainSection, kStyleKey, IsDlgButtonChecked(self, kStyleButtons[1]) == BST_CHECKED ? "3" : "1");
  for (int box = kFirstOptionBox; box <= kLastOptionBox; ++box) {
    const bool checked = IsDlgButtonChecked(self, box) == BST_CHECKED;
    // Box 110 stores "2" or "1", the other boxes "1" or "0". On reading, a missing key counts as
    // "0", which leaves box 110 unchecked too.
    const char* value = box == kTwoValuedBox ? (checked ? "2" : "1") : (checked ? "1" : "0");
    WritePlannerSetting(kMainSection, kFirstOptionKey + box - kFirstOptionBox, value);
  }
  for (int i = 0; i < 4; ++i) {
    const LRESULT index = SendDlgItemMessage(self, kFieldLists[i], CB_GETCURSEL);
    // Row 0 and a missing selection both store an empty name, which the set-up screen counts as
    // not chosen.
    const bool named = index >= 1 && index <= static_cast<LRESULT>(fieldNames_.size());
    WritePlannerSetting(kMainSection, kFirstFieldKey + i, named ? fieldNames_[index - 1] : "");
  }
  CDialog::OnOK();
}

INT_PTR RunPlannerOptionsDialog(HWND owner) {
  PlannerOptionsDialog dialog(owner.widget());
  return RunPrintDialog(dialog, kOptionsHelpContext);
}

// ---- The fonts screen -------------------------------------------------------------------

PlannerFontsDialog::PlannerFontsDialog(QWidget* parent) : CDialog(kPlannerFontsDialog, parent) {}

bool PlannerFontsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND self = GetSafeHwnd();
  QStringList families = QFontDatabase::families();
  families.removeDuplicates();
  for (int i = 0; i < 3; ++i) {
    for (const QString& family : families) {
      const std::string name = QStringToAnsi(family);
      SendDlgItemMessage(self, kFaceLists[i], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    const std::string saved = ReadPlannerSetting(kFontsSection, kFirstFaceKey + i);
    // Starting at -1 searches the list from its first row. A face that is not installed gives -1,
    // and selecting row -1 leaves the list with no selection.
    const LRESULT found =
        SendDlgItemMessage(self, kFaceLists[i], LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(saved.c_str()));
    SendDlgItemMessage(self, kFaceLists[i], LB_SETCURSEL, found);
  }
  return true;
}

void PlannerFontsDialog::OnOK() {
  HWND self = GetSafeHwnd();
  for (int i = 0; i < 3; ++i) {
    const LRESULT index = SendDlgItemMessage(self, kFaceLists[i], LB_GETCURSEL);
    std::string face;
    if (index >= 0) {
      const LRESULT length = SendDlgItemMessage(self, kFaceLists[i], LB_GETTEXTLEN, index);
      // One byte more than the text length, for the closing zero; a negative length, which reports
      // an error, counts as 0. Reading it back through c_str() drops the zero again.
      std::string buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
      SendDlgItemMessage(self, kFaceLists[i], LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
      face = buffer.c_str();
    }
    // No selection is stored as the text for "no font", not as an empty value. Unless a font
    // family bears that name, the next opening finds no match and again selects nothing.
    WritePlannerSetting(kFontsSection, kFirstFaceKey + i, face.empty() ? TextOf(kNoFontText) : face);
  }
  CDialog::OnOK();
}

INT_PTR RunPlannerFontsDialog(HWND owner) {
  PlannerFontsDialog dialog(owner.widget());
  return RunPrintDialog(dialog, kFontsHelpContext);
}
