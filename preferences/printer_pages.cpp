// The Reports, Labels and Envelopes pages: for each kind of printout its margins,
// their unit and the orientation, kept in one of the user's printer settings; the
// Labels page also the label sheet. They appear in both sheets.

#include "preferences/printer_pages.h"

#include "printing/printer_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/file_table.h"
#include "data/record_heads.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "framework/base_documents.h"
#include "preferences/label_types.h"
#include "preferences/settings_page.h"
#include "printing/print_dialogs.h"

namespace {

constexpr int kMarginMessage = 33763;
// The other two pages use 113 for their printer list, so the command handler accepts this id only
// on a page with label types.
constexpr int kLabelLayoutButton = 113;

// Each page's screen, help context, print kind and controls.
const PrinterPageLayout kLayouts[] = {
    // kind, screen, help, setting, margins (left, right, top, bottom), inches, cm, portrait, landscape, label
    // types, printer, sources, paper, paper size, font
    {PrefPage::kReports, 232, 51295, 0, {104, 105, 102, 103}, 107, 109, 111, 112, 0, 113, {117, 120}, 116, 115, 121},
    {PrefPage::kLabels, 228, 51293, 2, {107, 109, 103, 105}, 111, 112, 115, 116, 118, 121, {124, 0}, 126, 125, 128},
    {PrefPage::kEnvelopes, 227, 51292, 3, {104, 105, 102, 103}, 107, 109, 111, 112, 0, 113, {115, 0}, 118, 117, 119},
};

// The record is packed: its margins are read and written by value (left, right,
// top, bottom), never through a pointer.
std::int16_t MarginOf(const PrinterSetting& setting, int which) {
  // Index 0 is left, 1 right, 2 top and anything else bottom. The same order holds for the
  // layout's margin controls and for SetMarginOf.
  switch (which) {
    case 0: return setting.leftMargin;
    case 1: return setting.rightMargin;
    case 2: return setting.topMargin;
    default: return setting.bottomMargin;
  }
}

void SetMarginOf(PrinterSetting& setting, int which, std::int16_t value) {
  switch (which) {
    case 0: setting.leftMargin = value; break;
    case 1: setting.rightMargin = value; break;
    case 2: setting.topMargin = value; break;
    default: setting.bottomMargin = value; break;
  }
}

// 75 gives "0.75". The buffer is longer than the text so that the user can type into it once it is
// bound.
std::vector<char> MarginText(std::int16_t hundredths) {
  std::vector<char> text(16, '\0');
  std::snprintf(text.data(), text.size(), "%.2f", hundredths / 100.0);
  return text;
}

// The hundredths a margin's text stands for; false for a text that is no margin.
bool ParseMargin(const std::vector<char>& text, std::int16_t* hundredths) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.data(), &end);
  while (end && *end == ' ') ++end;
  // Refuses an empty text, anything but spaces after the number, negative values and, through the
  // negated comparison, NaN. The limit of 327 keeps the result within 16 bits: 327.00 is 32700.
  // The text "1.25 " gives 125, and the target is written only on success.
  if (end == text.data() || (end && *end != '\0') || !(value >= 0) || value > 327.0) return false;
  *hundredths = static_cast<std::int16_t>(std::lround(value * 100));
  return true;
}

bool Checked(const PageFields& fields, int id) {
  const auto found = fields.checks.find(id);
  return found != fields.checks.end() && found->second != 0;
}

}  // namespace

std::span<const PrinterPageLayout> PrinterPageLayouts() { return kLayouts; }

// Fills the margins, unit, orientation and label type; the printer, paper and source lists come
// from LoadPrinterLists. One button of each radio pair is always set, since any non-zero metric or
// landscape counts as the second.
void LoadPrinterPage(const PrinterPageLayout& page, const UserFileRecord& record, PageFields& fields) {
  const PrinterSetting& setting = record.user.printers[page.setting];
  PrinterSetting copy = setting;
  for (int i = 0; i < 4; ++i) fields.texts[page.margins[i]] = MarginText(MarginOf(copy, i));
  fields.checks[page.inches] = setting.metric == 0;
  fields.checks[page.centimetres] = setting.metric != 0;
  fields.checks[page.portrait] = setting.landscape == 0;
  fields.checks[page.landscape] = setting.landscape != 0;
  if (page.labelTypes) {
    // A stored type the list does not offer shows no choice and stays.
    fields.choices[page.labelTypes] = LabelTypeItem(setting.labelType);
  }
}

// List items stand for label types by their position in OfferedLabelTypes, the order in which the
// page's list is filled; LabelTypeOfItem is the way back.
int LabelTypeItem(int type) {
  const std::vector<LabelTypeChoice> offered = OfferedLabelTypes();
  for (size_t i = 0; i < offered.size(); ++i)
    if (offered[i].type == type) return static_cast<int>(i);
  return -1;
}

int LabelTypeOfItem(int item) {
  const std::vector<LabelTypeChoice> offered = OfferedLabelTypes();
  // An item of -1, meaning no choice, gives type -1, which saving takes as a reason to keep the
  // stored type.
  return item >= 0 && item < static_cast<int>(offered.size()) ? offered[item].type : -1;
}

// A setting without a device name is judged by the default printer. The answer is false when there
// is no such printer or when it cannot be queried.
bool LabelPrinterTakesCustomPaper(const PrinterSetting& labels) {
  std::string device(labels.device, strnlen(labels.device, sizeof labels.device));
  if (device.empty() && !FindDefaultPrinter(&device, nullptr, nullptr)) return false;
  PrinterCapabilities capabilities;
  return QueryPrinterCapabilities(device, &capabilities) && capabilities.customPaper;
}

void ShowLabelTypeMargins(const PrinterPageLayout& page, int type, PageFields& fields) {
  LabelTypeDefinition definition;
  // A type without a definition leaves the shown margins and unit as they are.
  if (!LabelTypeDefinitionOf(type, &definition)) return;
  // The definition's margins are inches: the unit follows them.
  const double margins[4] = {definition.pageLeft, definition.pageRight, definition.pageTop, definition.pageBottom};
  // A margin of 0.5 inches becomes 50 hundredths and is shown as "0.50". Each text becomes a new
  // buffer, which the caller has to bind again.
  for (int i = 0; i < 4; ++i) fields.texts[page.margins[i]] = MarginText(static_cast<std::int16_t>(std::lround(margins[i] * 100)));
  fields.checks[page.inches] = 1;
  fields.checks[page.centimetres] = 0;
}

// Returns the id of the first margin control whose text is missing or unreadable, and 0 when all
// four are good. The page's check hands that id on as the field that failed.
int CheckPrinterPage(const PrinterPageLayout& page, const PageFields& fields) {
  for (int id : page.margins) {
    std::int16_t hundredths = 0;
    const auto found = fields.texts.find(id);
    if (found == fields.texts.end() || !ParseMargin(found->second, &hundredths)) return id;
  }
  return 0;
}

// Writes the page's margins, unit, orientation and label type into the record. Whatever the fields
// leave open, such as a radio pair with no button checked, keeps its stored value.
void SavePrinterPage(const PrinterPageLayout& page, const PageFields& fields, UserFileRecord& record) {
  PrinterSetting& setting = PrinterSettingOf(record.user, page.setting);
  for (int i = 0; i < 4; ++i) {
    std::int16_t hundredths = 0;
    const auto found = fields.texts.find(page.margins[i]);
    // A margin whose text is no number keeps what it was.
    if (found != fields.texts.end() && ParseMargin(found->second, &hundredths)) SetMarginOf(setting, i, hundredths);
  }
  // Each button is asked on its own, so a pair missing from the fields does not force the setting
  // to 0.
  if (Checked(fields, page.inches)) setting.metric = 0;
  if (Checked(fields, page.centimetres)) setting.metric = 1;
  if (Checked(fields, page.portrait)) setting.landscape = 0;
  if (Checked(fields, page.landscape)) setting.landscape = 1;
  if (page.labelTypes) {
    const auto found = fields.choices.find(page.labelTypes);
    const int type = found == fields.choices.end() ? -1 : LabelTypeOfItem(found->second);
    if (type >= 0) {
      // The printer's ability is read from the setting being saved, so the chosen printer must
      // already be stored in it.
      const LabelTypeEffect effect =
          ApplyLabelType(type, LabelPrinterTakesCustomPaper(setting), setting, record.user.labelSheet);
      if (effect.defined) {
        const LabelTypeDefinition& d = effect.definition;
        const double margins[4] = {d.pageLeft, d.pageRight, d.pageTop, d.pageBottom};
        // A defined label type overrides the margins taken from the texts above, so this has to
        // come after them. The definition is in inches, which is why the unit is reset as well.
        for (int i = 0; i < 4; ++i) SetMarginOf(setting, i, static_cast<std::int16_t>(std::lround(margins[i] * 100)));
        setting.metric = 0;
      }
    }
  }
}

void ConvertMarginTexts(const PrinterPageLayout& page, PageFields& fields, bool toCentimetres) {
  for (int id : page.margins) {
    std::int16_t hundredths = 0;
    if (!ParseMargin(fields.texts[id], &hundredths)) continue;
    const double factor = toCentimetres ? 2.54 : 0.3937;
    fields.texts[id] = MarginText(static_cast<std::int16_t>(std::lround(hundredths * factor)));
  }
}

namespace {

constexpr int kCustomPaperLineText = 38100;

int ChoiceOf(const PageFields& fields, int id) {
  const auto found = fields.choices.find(id);
  return found == fields.choices.end() ? -1 : found->second;
}

std::vector<std::string> NamesOf(const std::vector<DeviceChoice>& list) {
  std::vector<std::string> names;
  for (const DeviceChoice& choice : list) names.push_back(choice.name);
  return names;
}

void PutListSelections(const PrinterPageLayout& page, const PrinterLists& lists, PageFields& fields) {
  fields.choices[page.printer] = lists.state.printer;
  fields.choices[page.paper] = lists.state.paper;
  fields.choices[page.sources[0]] = lists.state.firstBin;
  // A layout gives 0 as its second source when the page has only one source list.
  if (page.sources[1]) fields.choices[page.sources[1]] = lists.state.otherBin;
}

}  // namespace

void LoadPrinterLists(const PrinterPageLayout& page, const UserFileRecord& record, PrinterLists& lists,
                      PageFields& fields) {
  // Starting from a fresh object drops the choices made before an earlier load.
  lists = PrinterLists{};
  // The page works on a copy of the user's settings, so picking a printer, paper or font leaves
  // the record untouched until SavePrinterLists.
  lists.working = record.user;
  LoadPageSetupDialog(lists.state, lists.working, page.setting);
  SelectPageSetupPrinter(lists.state, lists.working);
  RefreshPrinterCapabilities(lists.state, lists.working);
  // Remembered after the state is complete: SavePrinterLists compares the final selections with
  // these to tell which lists the user changed.
  lists.shownPaper = lists.state.paper;
  lists.shownFirstBin = lists.state.firstBin;
  lists.shownOtherBin = lists.state.otherBin;
  PutListSelections(page, lists, fields);
}

// The choice goes into the working copy first, because the capabilities are then refreshed from it
// and the selections taken from the refreshed state. The shown values need no update, since
// printerPicked makes every list count as changed. An item outside the list is ignored.
void PickPrinter(const PrinterPageLayout& page, PrinterLists& lists, int item, PageFields& fields) {
  if (item < 0 || item >= static_cast<int>(lists.state.printers.size())) return;
  lists.state.printer = item;
  lists.printerPicked = true;
  StorePrinterChoice(lists.working, page.setting, lists.state.printers[item].device, lists.state.printers[item].port);
  RefreshPrinterCapabilities(lists.state, lists.working);
  PutListSelections(page, lists, fields);
}

// Keeps the order of the printers in the state, so that a list index is also an index into that
// vector.
std::vector<std::string> PrinterItems(const PrinterLists& lists) {
  std::vector<std::string> items;
  for (const InstalledPrinter& printer : lists.state.printers) items.push_back(PrinterLine(printer));
  return items;
}

std::vector<std::string> PaperItems(const PrinterLists& lists) { return NamesOf(lists.state.papers); }

std::vector<std::string> SourceItems(const PrinterLists& lists, int which) {
  return NamesOf(which == 0 ? lists.state.firstBins : lists.state.otherBins);
}

std::string FontLine(const PrinterPageLayout& page, const PrinterLists& lists) {
  return PrintFontLine(lists.working.printers[page.setting]);
}

std::string CustomPaperLine(const PrinterPageLayout& page, const PrinterLists& lists) {
  const PrinterSetting& setting = lists.working.printers[page.setting];
  // With any other paper the line is empty, which also wipes the measures of an earlier custom
  // paper from the screen.
  if (CodeAt(lists.state.papers, lists.state.paper) != kCustomPaperCode) return {};
  char width[16];
  char length[16];
  // The measures are stored in hundredths: 850 is shown as "8.50".
  std::snprintf(width, sizeof width, "%.2f", setting.customWidth / 100.0);
  std::snprintf(length, sizeof length, "%.2f", setting.customLength / 100.0);
  return FormatText(GetText(kCustomPaperLineText), width, length);
}

// Copies into the record only what the user changed: the printer when picked, the lists that
// moved, custom measures after an accepted dialog and a chosen font. Margins and label type are
// left to SavePrinterPage.
void SavePrinterLists(const PrinterPageLayout& page, const PrinterLists& lists, const PageFields& fields,
                      UserFileRecord& record) {
  PrinterSetting& setting = PrinterSettingOf(record.user, page.setting);
  const PrinterSetting& working = lists.working.printers[page.setting];
  const int printer = ChoiceOf(fields, page.printer);
  // An untouched printer list leaves the stored name alone, even when that printer is not in the
  // list.
  if (lists.printerPicked && printer >= 0 && printer < static_cast<int>(lists.state.printers.size()))
    StorePrinterChoice(record.user, page.setting, lists.state.printers[printer].device,
                       lists.state.printers[printer].port);
  // A list left as it was shown keeps the stored code, even one the list has no
  // item for; after another printer every list is the new printer's, and a list
  // without a choice stands for the printer's default.
  auto picked = [&](int id, int shown) {
    // With paper item 2 shown and still selected the stored code stays; moving to item 4 stores
    // the code of papers[4].
    const int item = ChoiceOf(fields, id);
    return lists.printerPicked || (item >= 0 && item != shown);
  };
  if (picked(page.paper, lists.shownPaper)) setting.paperSize = CodeAt(lists.state.papers, ChoiceOf(fields, page.paper));
  // Tests the code as just updated, so it must follow the line above. The measures move only when
  // the size dialog was accepted.
  if (setting.paperSize == kCustomPaperCode && lists.customPaperChosen) {
    setting.customWidth = working.customWidth;
    setting.customLength = working.customLength;
  }
  if (picked(page.sources[0], lists.shownFirstBin))
    setting.binFirst = CodeAt(lists.state.firstBins, ChoiceOf(fields, page.sources[0]));
  if (page.sources[1] && picked(page.sources[1], lists.shownOtherBin))
    setting.binOther = CodeAt(lists.state.otherBins, ChoiceOf(fields, page.sources[1]));
  // Face, size and style go together, so the record never holds a mixture of two fonts.
  if (lists.fontChosen) {
    std::memcpy(setting.fontFace, working.fontFace, sizeof setting.fontFace);
    setting.fontPoints = working.fontPoints;
    setting.fontStyle = working.fontStyle;
  }
}

// Runs the page setup code on a trial record made from the working settings and the page's current
// fields. The caller must have read the lists with GetChoices and the margin texts beforehand, as
// the page's check does.
MarginCheck CheckPrinterMargins(const PrinterPageLayout& page, const PrinterLists& lists, const PageFields& fields) {
  // The check runs over copies: only apply stores what the page shows.
  PageSetupState state = lists.state;
  auto scratch = std::make_unique<UserFileRecord>();
  scratch->user = lists.working;
  // Puts the current selections over the working settings, exactly as apply would, so the check
  // sees the values that would be stored.
  SavePrinterLists(page, lists, fields, *scratch);
  state.printer = ChoiceOf(fields, page.printer);
  state.paper = ChoiceOf(fields, page.paper);
  state.firstBin = ChoiceOf(fields, page.sources[0]);
  if (page.sources[1]) state.otherBin = ChoiceOf(fields, page.sources[1]);
  state.landscape = Checked(fields, page.landscape);
  state.centimetres = Checked(fields, page.centimetres);
  // The same left, right, top, bottom order as the margin controls, so one index serves both.
  std::string* texts[4] = {&state.left, &state.right, &state.top, &state.bottom};
  for (int i = 0; i < 4; ++i) {
    const auto found = fields.texts.find(page.margins[i]);
    *texts[i] = found == fields.texts.end() ? std::string() : std::string(found->second.data());
  }
  MarginCheck check;
  // When the call returns false its findings are replaced by an empty check.
  if (!ApplyPageSetupPrinter(state, scratch->user, &check)) check = MarginCheck{};
  return check;
}

namespace {

// A predefined sheet shows its own margins, which the user cannot change; the
// user's own sheet (or a type without a definition) leaves them to the user. The
// margin texts may be new buffers: they are bound again.
void ShowLabelType(const PrinterPageLayout& layout, SettingsPage& p, int type) {
  LabelTypeDefinition definition;
  const bool defined = LabelTypeDefinitionOf(type, &definition);
  if (defined) ShowLabelTypeMargins(layout, type, p.fields);
  for (int id : layout.margins) {
    PvBindField(p.screen, id, p.fields.texts[id].data(), p.fields.texts[id].size());
    defined ? PvProtectField(p.screen, id) : PvUnprotectField(p.screen, id);
  }
}

}  // namespace

namespace {

void SetFieldText(PVSCREEN screen, int id, const std::string& text) {
  if (HWND window = PvGetFieldWindow(screen, id)) SetWindowText(window, text);
}

// The lists are filled before PutChoices, because filling a list clears its selection. PutChoices
// sets every list of the page, so p.fields must hold current selections for all of them.
void ShowPrinterLists(const PrinterPageLayout& layout, const PrinterLists& lists, SettingsPage& p) {
  FillChoiceList(p.screen, layout.printer, PrinterItems(lists));
  FillChoiceList(p.screen, layout.paper, PaperItems(lists));
  FillChoiceList(p.screen, layout.sources[0], SourceItems(lists, 0));
  if (layout.sources[1]) FillChoiceList(p.screen, layout.sources[1], SourceItems(lists, 1));
  PutChoices(p.screen, p.fields);
  SetFieldText(p.screen, layout.paperSize, CustomPaperLine(layout, lists));
  SetFieldText(p.screen, kFontLineField, FontLine(layout, lists));
}

// The printer, paper and font commands; false for the page's other commands.
bool PrinterListCommand(const PrinterPageLayout& layout, PrinterLists& lists, SettingsPage& p, int id, int code) {
  if (id == layout.printer && code == 1 /* CBN_SELCHANGE */) {
    // Reads all lists and not just the printer's: ShowPrinterLists writes every selection back,
    // and a label type chosen on the screen would otherwise be lost.
    GetChoices(p.screen, p.fields);
    PickPrinter(layout, lists, p.fields.choices[layout.printer], p.fields);
    ShowPrinterLists(layout, lists, p);
    return true;
  }
  if (id == layout.paper && code == 1 /* CBN_SELCHANGE */) {
    GetChoices(p.screen, p.fields);
    // The unit buttons are bound fields, so they must be fetched before Checked can tell which
    // unit is on the screen.
    PvGetAllFields(p.screen);
    lists.state.paper = p.fields.choices[layout.paper];
    lists.state.centimetres = Checked(p.fields, layout.centimetres);
    const HWND owner = PvGetScreenWindow(p.screen);
    const int answer = ApplyCustomPaperChoice(
        lists.state, lists.working, [owner](PageSetupState&, PrinterSetting& setting, double maxWidth, double maxLength) {
          return static_cast<int>(RunCustomPaperSizeDialog(owner, setting, maxWidth, maxLength));
        });
    // Only an accepted dialog marks the measures for saving. The line on the screen is renewed in
    // either case, since the choice of paper decides whether it is shown at all.
    if (answer == IDOK) lists.customPaperChosen = true;
    SetFieldText(p.screen, layout.paperSize, CustomPaperLine(layout, lists));
    return true;
  }
  if (id == layout.font && code == BN_CLICKED) {
    GetChoices(p.screen, p.fields);
    const int printer = p.fields.choices[layout.printer];
    // Puts the selected printer into the working setting before the font dialog reads that
    // setting. The record itself is not changed by this.
    if (printer >= 0 && printer < static_cast<int>(lists.state.printers.size()))
      StorePrinterChoice(lists.working, layout.setting, lists.state.printers[printer].device,
                         lists.state.printers[printer].port);
    if (ChooseSettingFont(PvGetScreenWindow(p.screen), lists.working.printers[layout.setting])) {
      lists.fontChosen = true;
      SetFieldText(p.screen, kFontLineField, FontLine(layout, lists));
    }
    return true;
  }
  return false;
}

// Whether the margins leave room on the chosen printer's page; the user is told
// when they do not.
bool MarginsFitPrinter(const PrinterPageLayout& layout, const PrinterLists& lists, SettingsPage& p) {
  const MarginCheck check = CheckPrinterMargins(layout, lists, p.fields);
  // A message takes precedence, and the minimum margins are shown only without one. Either way the
  // answer is false and the page's check fails.
  if (check.messageText) {
    ShowErrorMessage(check.messageText);
    return false;
  }
  if (check.showMinimum) {
    const bool inches = !Checked(p.fields, layout.centimetres);
    const double factor = inches ? 1.0 : kInchesPerCentimetre;
    RunMinimumMarginsDialog(PvGetScreenWindow(p.screen), check.minimumLeft * factor, check.minimumRight * factor,
                            check.minimumTop * factor, check.minimumBottom * factor, inches);
    return false;
  }
  return true;
}

}  // namespace

// Gives each layout its own page and its own PrinterLists. The callbacks share the lists through a
// shared_ptr, which keeps them alive as long as the page is registered; the layout is captured by
// value.
void InstallPrinterPages() {
  for (const PrinterPageLayout& layout : kLayouts) {
    auto page = NewSettingsPage(layout.kind, layout.screen, layout.help, {});
    auto lists = std::make_shared<PrinterLists>();
    // Fills the label types before any record is loaded, in the order that LabelTypeItem and
    // LabelTypeOfItem count by.
    page->prepare = [layout](SettingsPage& p) {
      if (!layout.labelTypes) return;
      std::vector<std::string> names;
      for (const LabelTypeChoice& choice : OfferedLabelTypes()) names.push_back(choice.name);
      FillChoiceList(p.screen, layout.labelTypes, names);
    };
    page->loaded = [layout, lists](SettingsPage& p, const UserFileRecord& record) {
      LoadPrinterPage(layout, record, p.fields);
      // Comes before ShowPrinterLists, which shows the lists and selections prepared here,
      // together with the label type set by LoadPrinterPage.
      LoadPrinterLists(layout, record, *lists, p.fields);
      ShowPrinterLists(layout, *lists, p);
      // The paper's measures are only shown.
      PvDisableField(p.screen, layout.paperSize);
      PvProtectField(p.screen, layout.paperSize);
      // LoadPrinterPage has made new text buffers, so the fields must be bound to them now; a
      // binding to the former buffers would point to freed memory.
      for (int id : layout.margins) PvBindField(p.screen, id, p.fields.texts[id].data(), p.fields.texts[id].size());
      for (int id : {layout.inches, layout.centimetres, layout.portrait, layout.landscape})
        PvBindField(p.screen, id, &p.fields.checks[id], sizeof(std::int32_t));
      // Comes last because it may replace the margin texts again, and it binds them itself.
      if (layout.labelTypes) ShowLabelType(layout, p, record.user.printers[layout.setting].labelType);
    };
    page->command = [layout, lists](SettingsPage& p, int id, int code) {
      // Printer, paper and font commands are finished there and must not reach the label and unit
      // handling below.
      if (PrinterListCommand(layout, *lists, p, id, code)) return;
      if (layout.labelTypes && id == layout.labelTypes && code == 1 /* CBN_SELCHANGE */) {
        // Everything on the screen is fetched first, so that the fields hold the user's latest
        // input when the new type changes the margins.
        PvGetAllFields(p.screen);
        GetChoices(p.screen, p.fields);
        ShowLabelType(layout, p, LabelTypeOfItem(p.fields.choices[layout.labelTypes]));
        // Binding alone does not show the new values, so the margins and both unit buttons are put
        // on the screen.
        for (int field : layout.margins) PvPutField(p.screen, field);
        PvPutField(p.screen, layout.inches);
        PvPutField(p.screen, layout.centimetres);
        return;
      }
      if (layout.labelTypes && id == kLabelLayoutButton && code == BN_CLICKED) {
        PvGetAllFields(p.screen);
        GetChoices(p.screen, p.fields);
        // The type the page shows, which the record takes on apply.
        int type = LabelTypeOfItem(p.fields.choices[layout.labelTypes]);
        // With no offered type selected, the dialog works on the type stored in the record.
        if (type < 0) type = UserRecordBuffer.user.printers[layout.setting].labelType;
        // The dialog edits a copy, which replaces the label sheet in the record buffer only when
        // it is accepted. That happens at once and does not wait for the page to be saved.
        LabelSheetSettings sheet = UserRecordBuffer.user.labelSheet;
        if (RunLabelLayoutDialog(PvGetScreenWindow(p.screen), sheet, type, Checked(p.fields, layout.centimetres)))
          UserRecordBuffer.user.labelSheet = sheet;
        return;
      }
      if (code != BN_CLICKED || (id != layout.inches && id != layout.centimetres)) return;
      // The margins follow the unit: the radio's new state against what they showed.
      const bool wereCentimetres = Checked(p.fields, layout.centimetres);
      PvGetAllFields(p.screen);
      const bool toCentimetres = id == layout.centimetres;
      // A click on the unit already in use must not convert: 1.00 would otherwise become 2.54
      // without any change of unit.
      if (toCentimetres == wereCentimetres) return;
      ConvertMarginTexts(layout, p.fields, toCentimetres);
      for (int margin : layout.margins) {
        PvBindField(p.screen, margin, p.fields.texts[margin].data(), p.fields.texts[margin].size());
        PvPutField(p.screen, margin);
      }
    };
    // Returns 0 when the page may be left, otherwise the id of the field to correct. The margins
    // are parsed before they are compared with the printer, so the second test works on readable
    // numbers.
    page->check = [layout, lists](SettingsPage& p) {
      const int failed = CheckPrinterPage(layout, p.fields);
      if (failed) {
        ShowInfoMessage(kMarginMessage);
        return failed;
      }
      // The lists are not bound, so their selections are fetched here for the printer check and
      // for the saving that follows.
      GetChoices(p.screen, p.fields);
      return MarginsFitPrinter(layout, *lists, p) ? 0 : layout.margins[0];
    };
    page->saving = [layout, lists](SettingsPage& p, UserFileRecord& record) {
      // The lists are saved first: SavePrinterPage asks whether the setting's printer takes custom
      // paper, and that has to be the printer just picked.
      SavePrinterLists(layout, *lists, p.fields, record);
      SavePrinterPage(layout, p.fields, record);
    };
    RegisterPreferencePage(layout.kind, MakeSettingsPage(page));
  }
}

// Carries the caller's flag while RunReportPageSetup runs; afterwards the former value is back.
int ReportFontFlag = 0;

namespace {

// Runs the sheet over the logged-in user's own record, with the users file open and the record
// locked for as long as the sheet is up. Returns 0 when no folder is open, the file cannot be
// opened, the record cannot be read or the sheet did not run. A 1 does not tell OK from Cancel.
int RunPageSetupOverOwnRecord(HWND owner, int pageSet) {
  if (!FolderIsOpen) return 0;
  FileTable& table = MainFileTable();
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0) != 0) return 0;
  int result = 0;
  SetEditedUserId(CurrentUserId);
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kLockWait, nullptr) == 0)
    result = RunPageSetupSheet(owner, pageSet);
  // Unlocking and closing also happen when the locked read failed, so the file is not left open on
  // that path.
  UnlockAllRecords(kUsersFile, table);
  // Reads the record again without a lock while the file is still open, so the buffer is refreshed
  // from the file after the sheet.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
  CloseDataFile(kUsersFile, table);
  return result;
}

}  // namespace

int RunReportPageSetup(HWND owner, int fontFlag) {
  // The former value is kept and put back, so a call made while another one is running does not
  // disturb the outer flag.
  const int kept = ReportFontFlag;
  ReportFontFlag = fontFlag;
  const int result = RunPageSetupOverOwnRecord(owner, kPageSetupReports);
  ReportFontFlag = kept;
  return result;
}

int RunLabelPageSetup(HWND owner) { return RunPageSetupOverOwnRecord(owner, kPageSetupLabels); }
int RunEnvelopePageSetup(HWND owner) { return RunPageSetupOverOwnRecord(owner, kPageSetupEnvelopes); }
