/*
 * Runs the screens around printing: the font chooser, the custom paper size, the minimum margins
 * and the printer set-up. The dialogs go through RunPrintDialog, which calls an installed runner
 * or else shows them modally; the font chooser has a runner of its own. The set-up edits a working
 * copy of the user record, one print kind at a time. ReadFields carries the controls into the page
 * state, ShowChoices carries the state back, and StoreKind must accept the current kind before
 * another is loaded or OK goes through. The caller's record changes only after the working copy
 * has been written successfully.
 */
#include "printing/print_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_heads.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/window_messages.h"

namespace {

// Controls of the custom paper screen.
constexpr int kWidthField = 103;
constexpr int kLengthField = 105;
constexpr int kRangeLine = 106;
// Controls of the minimum-margins screen: left, right, top, bottom.
constexpr int kMinimumFields[4] = {103, 105, 107, 109};
constexpr int kCentimetresFormatText = 2475;
constexpr int kInchesFormatText = 2476;
constexpr int kRangeText = 2472;

// Controls of the printer set-up.
constexpr int kKindCombo = 101;
constexpr int kPrinterCombo = 102;
constexpr int kPaperCombo = 103;
constexpr int kCustomButton = 104;
constexpr int kFirstBinCombo = 105;
constexpr int kOtherBinCombo = 106;
constexpr int kPortraitButton = 107;
constexpr int kLandscapeButton = 108;
// A button's position is the value of state_.duplex, so the order must not change on its own.
constexpr int kDuplexButtons[3] = {109, 110, 111};  // printer default, simplex, vertical
constexpr int kInchesButton = 112;
constexpr int kCentimetresButton = 113;
// ShowChoices, ReadFields and UnitsChanged pair these by position with their own arrays of margin
// texts, so all four must keep the same order.
constexpr int kMarginFields[4] = {114, 115, 116, 117};  // top, bottom, left, right
constexpr int kFontButton = 118;
constexpr int kFontLine = 119;
// The kinds the set-up offers, with their names; kind 1 has no page of its own.
constexpr struct {
  // The position in this table is the index in the kind combo. OnInitDialog and OnCommand turn one
  // into the other, so the combo must list the names in this order.
  int kind;
  int text;
} kOfferedKinds[] = {{0, 36151}, {kLabelsPrintKind, 36152}, {3, 36153}};
constexpr int kFontLineText = 36154;

constexpr const char* kFallbackFace = "Helv";
constexpr int16_t kFallbackPoints = 8;

PrintDialogRunner& DialogRunner() {
  static PrintDialogRunner runner;
  return runner;
}

FontDialogRunner& FontRunner() {
  static FontDialogRunner runner;
  return runner;
}

QWidget* WidgetOf(HWND owner) { return owner.widget(); }

// Two decimals whatever the value: 8.5 gives "8.50". A longer text would be cut at 31 characters.
std::string FormatTwoPlaces(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The underline box stays; the strike-out box of Qt's chooser has no place in
// a print font, and without effects neither has.
void TrimFontEffects(QFontDialog& dialog, bool noEffects) {
  // The boxes are known by their caption alone. Leaving off the first letter accepts either case
  // and a mnemonic mark before the U.
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
    const bool underline = box->text().contains("nderline");
    if (!underline || noEffects) box->setVisible(false);
    if (noEffects)
      if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget())) group->setVisible(false);
  }
}

}  // namespace

// Hands back the runner that was in place so that the caller can restore it later. Setting an
// empty one brings back the modal display.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner) {
  PrintDialogRunner previous = std::move(DialogRunner());
  DialogRunner() = std::move(runner);
  return previous;
}

INT_PTR RunPrintDialog(CDialog& dialog) { return DialogRunner() ? DialogRunner()(dialog) : dialog.DoModal(); }

// The help context holds just while the dialog runs. Push and pop must stay paired, or later
// screens would show this one's help.
INT_PTR RunPrintDialog(CDialog& dialog, uint16_t helpContext) {
  PushHelpContext(helpContext);
  const INT_PTR result = RunPrintDialog(dialog);
  PopHelpContext();
  return result;
}

FontDialogRunner SetFontDialogRunner(FontDialogRunner runner) {
  FontDialogRunner previous = std::move(FontRunner());
  FontRunner() = std::move(runner);
  return previous;
}

// ---- Font chooser ----------------------------------------------------------------------

int ChoosePrintFont(HWND owner, bool noEffects, bool forPrinter, const char* device, const char* port,
                    char* faceInOut, int16_t* styleInOut, int16_t* pointSizeInOut, uint32_t* colourInOut) {
  (void)port;
  (void)colourInOut;
  // A print font needs a printer: the named one must be installed, or without a name there must be
  // a default. This check returns before the help context is pushed, so there is nothing to pop.
  if (forPrinter) {
    const std::string name = device ? device : "";
    if (name.empty() ? !FindDefaultPrinter(nullptr, nullptr, nullptr) : !IsPrinterInstalled(name)) {
      ShowErrorMessage(kPrinterNotOpenedText);
      return 0;
    }
  }
  // No return may come between this push and the pop after the dialog.
  PushHelpContext(kPrintFontHelpContext);
  // The size and style pointers are read without a check and must not be null. A size of zero or
  // less starts at 8 points, and an empty face at the fallback face.
  const int16_t points = *pointSizeInOut > 0 ? *pointSizeInOut : kFallbackPoints;
  const std::string face = faceInOut && faceInOut[0] ? FieldText(faceInOut, 40) : kFallbackFace;
  QFont initial(AnsiToQString(face));
  initial.setPointSize(points);
  // The style is a sum of bits: 1 bold, 2 italic, 4 underline. A style of 5 starts bold and
  // underlined; with noEffects the 4 is ignored here and never set on return.
  initial.setBold((*styleInOut & 1) != 0);
  initial.setItalic((*styleInOut & 2) != 0);
  initial.setUnderline(!noEffects && (*styleInOut & 4) != 0);

  const QFont start = FontDialogStartFont(initial);
  QFontDialog dialog(start, WidgetOf(owner));
  // TrimFontEffects searches the dialog's child widgets, and only Qt's own dialog has them; the
  // platform's native chooser would leave nothing to hide.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setOption(QFontDialog::ScalableFonts, forPrinter);
  dialog.setCurrentFont(start);
  TrimFontEffects(dialog, noEffects);
  // A runner that accepts without touching this font gives back the starting values. The real
  // dialog overwrites it with the user's selection.
  QFont chosen = initial;
  int answer;
  if (FontRunner()) {
    answer = FontRunner()(dialog, chosen);
  } else {
    answer = dialog.exec();
    chosen = dialog.selectedFont();
  }
  PopHelpContext();
  // On cancel the caller's face, size and style are still as they came in.
  if (answer != QDialog::Accepted) return 0;

  // The face is a field of 40 bytes for reading and writing, so the caller's buffer must be that
  // large.
  CopyTextField(faceInOut, 40, QStringToAnsi(chosen.family()).c_str());
  // Qt reports -1 for a font sized in pixels. The starting size is kept then.
  const int size = chosen.pointSize() > 0 ? chosen.pointSize() : points;
  *pointSizeInOut = static_cast<int16_t>(size);
  int16_t style = 0;
  // Weights above Medium, from DemiBold on, count as bold, since the style has a single bit for
  // it.
  if (chosen.weight() > QFont::Medium) style |= 1;
  if (chosen.italic()) style |= 2;
  if (!noEffects && chosen.underline()) style |= 4;
  *styleInOut = style;
  return 1;
}

// ---- Custom paper ---------------------------------------------------------------------

CustomPaperDialog::CustomPaperDialog(QWidget* parent, PrinterSetting& setting, double maxWidth, double maxLength)
    : CDialog(kCustomPaperDialog, parent), setting_(setting), maxWidth_(maxWidth), maxLength_(maxLength) {}

// Sizes are stored in hundredths of the unit shown: 850 appears as "8.50".
bool CustomPaperDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(GetSafeHwnd(), kWidthField, FormatTwoPlaces(setting_.customWidth / 100.0));
  SetDlgItemText(GetSafeHwnd(), kLengthField, FormatTwoPlaces(setting_.customLength / 100.0));
  SetDlgItemText(GetSafeHwnd(), kRangeLine, "");
  return true;
}

// Both fields are checked before either is stored, so a bad length does not leave a new width
// behind in the setting.
void CustomPaperDialog::OnOK() {
  double values[2] = {};
  const int fields[2] = {kWidthField, kLengthField};
  const double limits[2] = {maxWidth_, maxLength_};
  for (int i = 0; i < 2; ++i) {
    // A value equal to the limit passes. Text that cannot be read and a value that is too large
    // get the same message, which names the limit, and the focus returns to the field at fault.
    if (!ParseMarginText(GetDlgItemText(GetSafeHwnd(), fields[i]), &values[i]) || values[i] > limits[i]) {
      ShowErrorMessage(kRangeText, FormatTwoPlaces(limits[i]).c_str());
      SetFocus(GetDlgItem(fields[i]));
      return;
    }
  }
  // The fraction of a hundredth is dropped.
  setting_.customWidth = static_cast<int16_t>(values[0] * 100 + 1e-9);
  // The small addition makes up for binary rounding: 19.99 * 100 comes out just under 1999 and
  // would otherwise be cut to 1998.
  setting_.customLength = static_cast<int16_t>(values[1] * 100 + 1e-9);
  CDialog::OnOK();
}

// The dialog writes straight into the given setting, but only on OK; after a cancel it is
// unchanged.
INT_PTR RunCustomPaperSizeDialog(HWND owner, PrinterSetting& setting, double maxWidth, double maxLength) {
  CustomPaperDialog dialog(WidgetOf(owner), setting, maxWidth, maxLength);
  return RunPrintDialog(dialog, kCustomPaperHelpContext);
}

// ---- Minimum margins ----------------------------------------------------------------------

MinimumMarginsDialog::MinimumMarginsDialog(QWidget* parent, const double margins[4], bool inches)
    : CDialog(kMinimumMarginsDialog, parent), inches_(inches) {
  // The order is left, right, top, bottom, the same as in kMinimumFields, which OnInitDialog walks
  // in step.
  std::memcpy(margins_, margins, sizeof margins_);
}

bool MinimumMarginsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string format = GetText(inches_ ? kInchesFormatText : kCentimetresFormatText);
  for (int i = 0; i < 4; ++i) {
    // A negative minimum is shown as zero. The stored margins are in inches and are converted for
    // display only.
    double value = margins_[i] > 0 ? margins_[i] : 0.0;
    if (!inches_) value *= kCentimetresPerInch;
    SetDlgItemText(GetSafeHwnd(), kMinimumFields[i], FormatText(format, value));
  }
  return true;
}

// The margins must be given in inches even when inches is false; the flag only selects the unit
// they are shown in.
INT_PTR RunMinimumMarginsDialog(HWND owner, double left, double right, double top, double bottom, bool inches) {
  const double margins[4] = {left, right, top, bottom};
  MinimumMarginsDialog dialog(WidgetOf(owner), margins, inches);
  return RunPrintDialog(dialog, kMinimumMarginsHelpContext);
}

// ---- Printer set-up ---------------------------------------------------------------------

PrinterSetupDialog::PrinterSetupDialog(QWidget* parent, UserRecord& user, int kind)
    : CDialog(kPrinterSetupDialog, parent),
      user_(user),
      working_(std::make_unique<UserRecord>(user)),
      initialKind_(kind) {}

bool PrinterSetupDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND self = GetSafeHwnd();
  SendDlgItemMessage(self, kKindCombo, CB_RESETCONTENT);
  // A kind that the table does not offer, such as 1, leaves the first entry selected, and that
  // kind is loaded.
  int selected = 0;
  for (size_t i = 0; i < std::size(kOfferedKinds); ++i) {
    const std::string name = GetText(kOfferedKinds[i].text);
    SendDlgItemMessage(self, kKindCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (kOfferedKinds[i].kind == initialKind_) selected = static_cast<int>(i);
  }
  SendDlgItemMessage(self, kKindCombo, CB_SETCURSEL, selected);
  LoadKind(kOfferedKinds[selected].kind);
  return true;
}

// Starts from a fresh state so that nothing of the previous kind remains; what was stored for that
// kind lives on in the working record. The printer is settled before its capabilities are
// refreshed, and both come before the controls are filled.
void PrinterSetupDialog::LoadKind(int kind) {
  state_ = PageSetupState{};
  LoadPageSetupDialog(state_, *working_, kind);
  std::string missing;
  const bool replaced = SelectPrinterOrDefault(state_, *working_, &missing);
  RefreshPrinterCapabilities(state_, *working_);
  ShowChoices();
  // The message comes last, when the controls already show the replacement. It names the printer
  // that was not found and the one taken instead.
  if (replaced) {
    std::string device;
    std::string port;
    ReadPageSetupPrinterChoice(state_, &device, &port);
    ShowInfoMessage(kPrinterReplacedMessage, missing.c_str(), device.c_str());
  }
}

// Rows are added in list order so that a combo index is also an index into the list, which
// ReadFields relies on. A selected value of -1 leaves the combo without a selection.
void PrinterSetupDialog::FillChoiceCombo(int id, const std::vector<DeviceChoice>& list, int selected) {
  HWND self = GetSafeHwnd();
  SendDlgItemMessage(self, id, CB_RESETCONTENT);
  for (const DeviceChoice& choice : list)
    SendDlgItemMessage(self, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.name.c_str()));
  SendDlgItemMessage(self, id, CB_SETCURSEL, selected);
}

// Overwrites every choice and margin control from the state. Anything the user has typed must be
// taken in with ReadFields first, as PrinterChanged does, or it is lost.
void PrinterSetupDialog::ShowChoices() {
  HWND self = GetSafeHwnd();
  SendDlgItemMessage(self, kPrinterCombo, CB_RESETCONTENT);
  for (const InstalledPrinter& printer : state_.printers) {
    const std::string line = PrinterLine(printer);
    SendDlgItemMessage(self, kPrinterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendDlgItemMessage(self, kPrinterCombo, CB_SETCURSEL, state_.printer);
  FillChoiceCombo(kPaperCombo, state_.papers, state_.paper);
  FillChoiceCombo(kFirstBinCombo, state_.firstBins, state_.firstBin);
  FillChoiceCombo(kOtherBinCombo, state_.otherBins, state_.otherBin);
  // The test for a negative index has to come first, because without a selected paper there is no
  // list element to look at.
  EnableWindow(GetDlgItem(kCustomButton),
               state_.paper >= 0 && state_.papers[state_.paper].code == kCustomPaperCode);
  CheckDlgButton(self, kPortraitButton, state_.landscape ? 0 : BST_CHECKED);
  CheckDlgButton(self, kLandscapeButton, state_.landscape ? BST_CHECKED : 0);
  EnableWindow(GetDlgItem(kPortraitButton), state_.orientationEnabled);
  EnableWindow(GetDlgItem(kLandscapeButton), state_.orientationEnabled);
  for (int i = 0; i < 3; ++i) {
    CheckDlgButton(self, kDuplexButtons[i], state_.duplex == i ? BST_CHECKED : 0);
    EnableWindow(GetDlgItem(kDuplexButtons[i]), state_.duplexEnabled);
  }
  CheckDlgButton(self, kInchesButton, state_.centimetres ? 0 : BST_CHECKED);
  CheckDlgButton(self, kCentimetresButton, state_.centimetres ? BST_CHECKED : 0);
  const std::string* margins[4] = {&state_.top, &state_.bottom, &state_.left, &state_.right};
  for (int i = 0; i < 4; ++i) SetDlgItemText(self, kMarginFields[i], *margins[i]);
  ShowFont();
}

// The font is kept in the working record, not in the page state, so it can be refreshed without
// touching the other controls.
void PrinterSetupDialog::ShowFont() {
  SetDlgItemText(GetSafeHwnd(), kFontLine, PrintFontLine(PrinterSettingOf(*working_, state_.kind)));
}

// A combo without a selection gives -1, so users of these indexes must check them. The unit
// buttons are not read here; UnitsChanged passes the new unit on itself.
void PrinterSetupDialog::ReadFields() {
  HWND self = GetSafeHwnd();
  state_.printer = static_cast<int>(SendDlgItemMessage(self, kPrinterCombo, CB_GETCURSEL));
  state_.paper = static_cast<int>(SendDlgItemMessage(self, kPaperCombo, CB_GETCURSEL));
  state_.firstBin = static_cast<int>(SendDlgItemMessage(self, kFirstBinCombo, CB_GETCURSEL));
  state_.otherBin = static_cast<int>(SendDlgItemMessage(self, kOtherBinCombo, CB_GETCURSEL));
  state_.landscape = IsDlgButtonChecked(self, kLandscapeButton) == BST_CHECKED;
  // Starting from 0 covers both the first button and the case where none is checked, so the loop
  // needs to look at the other two only.
  state_.duplex = 0;
  for (int i = 1; i < 3; ++i)
    if (IsDlgButtonChecked(self, kDuplexButtons[i]) == BST_CHECKED) state_.duplex = i;
  std::string* margins[4] = {&state_.top, &state_.bottom, &state_.left, &state_.right};
  for (int i = 0; i < 4; ++i) *margins[i] = GetDlgItemText(self, kMarginFields[i]);
}

// Moves the controls into the working record and returns true only if the margins are accepted. On
// false the user has already been shown the reason, and the caller must stay on this kind. The
// working record may have been changed by then, but the caller's record has not.
bool PrinterSetupDialog::StoreKind() {
  ReadFields();
  MarginCheck check;
  // The choices are stored only if the printer step succeeded. A failure of either gives the same
  // message.
  if (!ApplyPageSetupPrinter(state_, *working_, &check) || StorePageSetupChoices(state_, *working_) != 0) {
    ShowErrorMessage(kMarginNotNumberMessage);
    return false;
  }
  if (check.messageText != 0) {
    ShowErrorMessage(check.messageText);
    return false;
  }
  if (check.showMinimum) {
    const bool inches = !state_.centimetres;
    // RunMinimumMarginsDialog expects inches, so centimetre values are converted here and back
    // again for display: 1.27 cm goes in as 0.5 inch and is shown as 1.27.
    const double factor = inches ? 1.0 : kInchesPerCentimetre;
    RunMinimumMarginsDialog(GetSafeHwnd(), check.minimumLeft * factor, check.minimumRight * factor,
                            check.minimumTop * factor, check.minimumBottom * factor, inches);
    return false;
  }
  return true;
}

// The new printer goes into the working record before the refresh, which is given that record.
// Reading the fields first keeps typed margins through the redisplay.
void PrinterSetupDialog::PrinterChanged() {
  ReadFields();
  std::string device;
  std::string port;
  ReadPageSetupPrinterChoice(state_, &device, &port);
  StorePrinterChoice(*working_, state_.kind, device, port);
  RefreshPrinterCapabilities(state_, *working_);
  const int printer = state_.printer;
  ShowChoices();
  SendDlgItemMessage(GetSafeHwnd(), kPrinterCombo, CB_SETCURSEL, printer);
}

// The fields are read first so that the conversion works on what is typed now, not on the texts
// last shown. Only the margin texts need to be shown again.
void PrinterSetupDialog::UnitsChanged(bool toCentimetres) {
  ReadFields();
  ConvertPageSetupUnits(state_, *working_, toCentimetres);
  const std::string* margins[4] = {&state_.top, &state_.bottom, &state_.left, &state_.right};
  for (int i = 0; i < 4; ++i) SetDlgItemText(GetSafeHwnd(), kMarginFields[i], *margins[i]);
}

// The font goes into the working record at once, yet a cancelled set-up discards it with the rest
// of that copy.
void PrinterSetupDialog::ChooseFont() {
  if (ChooseSettingFont(GetSafeHwnd(), PrinterSettingOf(*working_, state_.kind))) ShowFont();
}

bool PrinterSetupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  HWND self = GetSafeHwnd();
  switch (id) {
    case kKindCombo:
      if (code != CBN_SELCHANGE) break;
      {
        const int index = static_cast<int>(SendDlgItemMessage(self, kKindCombo, CB_GETCURSEL));
        if (index < 0 || index >= static_cast<int>(std::size(kOfferedKinds))) return true;
        // The combo already shows the new kind when this message arrives. If the old kind cannot
        // be stored, the selection is put back to it so that the combo and the fields agree.
        if (!StoreKind()) {
          for (size_t i = 0; i < std::size(kOfferedKinds); ++i)
            if (kOfferedKinds[i].kind == state_.kind) SendDlgItemMessage(self, kKindCombo, CB_SETCURSEL, i);
          return true;
        }
        // Only reached once the old kind is stored, because LoadKind throws the page state away.
        LoadKind(kOfferedKinds[index].kind);
      }
      return true;
    case kPrinterCombo:
      if (code == CBN_SELCHANGE) PrinterChanged();
      return true;
    case kPaperCombo:
      if (code == CBN_SELCHANGE) {
        state_.paper = static_cast<int>(SendDlgItemMessage(self, kPaperCombo, CB_GETCURSEL));
        const bool custom = state_.paper >= 0 && state_.papers[state_.paper].code == kCustomPaperCode;
        EnableWindow(GetDlgItem(kCustomButton), custom);
        // Choosing the custom paper opens its size screen at once, by the same path as a click on
        // the button.
        if (custom) OnCommand(MAKEWPARAM(kCustomButton, BN_CLICKED), 0);
      }
      return true;
    case kCustomButton:
      if (code != BN_CLICKED) break;
      // Brings the state up to date with the controls before the custom size is applied to it.
      ReadFields();
      ApplyCustomPaperChoice(state_, *working_, [self](PageSetupState&, PrinterSetting& setting, double maxWidth,
                                                       double maxLength) {
        return static_cast<int>(RunCustomPaperSizeDialog(self, setting, maxWidth, maxLength));
      });
      return true;
    case kInchesButton:
    case kCentimetresButton:
      if (code == BN_CLICKED) UnitsChanged(id == kCentimetresButton);
      return true;
    case kFontButton:
      if (code == BN_CLICKED) ChooseFont();
      return true;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void PrinterSetupDialog::OnOK() {
  // Only the kind on screen is still to be stored; the others were stored when the user switched
  // away from them.
  if (!StoreKind()) return;
  const int status = WriteSettingsRecord(*working_);
  // A failed write keeps the dialog open with the edits intact, and the caller's record stays as
  // it was, so the user can try again or cancel.
  if (status != 0) {
    ShowErrorMessage(kSettingsNotSavedMessage, status);
    return;
  }
  user_ = *working_;
  CDialog::OnOK();
}

std::string PrintFontLine(const PrinterSetting& setting) {
  const std::string face = FieldText(setting.fontFace, sizeof setting.fontFace);
  // Without a face of its own the kind prints in the printer's font.
  return face.empty() ? std::string()
                      : FormatText(GetText(kFontLineText), face.c_str(), static_cast<int>(setting.fontPoints));
}

bool ChooseSettingFont(HWND owner, PrinterSetting& setting) {
  const std::string device = FieldText(setting.device, sizeof setting.device);
  const std::string port = FieldText(setting.port, sizeof setting.port);
  // The record is packed: its fields go through locals, never by pointer.
  int16_t style = setting.fontStyle;
  int16_t points = setting.fontPoints;
  // The face can be passed directly because it is a character array without alignment needs, and
  // it is written only on acceptance. The port and the null colour are ignored by ChoosePrintFont.
  if (!ChoosePrintFont(owner, false, true, device.c_str(), port.c_str(), setting.fontFace, &style, &points, nullptr))
    return false;
  setting.fontStyle = style;
  setting.fontPoints = points;
  return true;
}

// The user record is held by reference and must outlive the dialog. It changes only if OK
// succeeds.
INT_PTR RunPrinterSetupDialog(HWND owner, UserRecord& user, int kind) {
  PrinterSetupDialog dialog(WidgetOf(owner), user, kind);
  return RunPrintDialog(dialog);
}
