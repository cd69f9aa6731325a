#pragma once
// The printer dialogs: the font chooser of print and list fonts, the custom paper
// size (233), the smallest margins a printer allows (300) and the printer set-up
// of File > Print Setup (36150), which edits the printer settings of lists and
// reports, labels and envelopes in one screen.
//
// Tests (and any program run without a user) put a runner in place of the modal
// loops, so no dialog ever waits for a user there.

#include <QFontDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"
#include "printing/page_setup.h"

inline constexpr UINT kCustomPaperDialog = 233;
inline constexpr UINT kMinimumMarginsDialog = 300;
inline constexpr UINT kPrinterSetupDialog = 36150;

inline constexpr uint16_t kPrintFontHelpContext = 51375;
inline constexpr uint16_t kCustomPaperHelpContext = 51296;
inline constexpr uint16_t kMinimumMarginsHelpContext = 51363;

// Messages of the printer dialogs.
inline constexpr int kMarginNotNumberMessage = 33630;
inline constexpr int kPrinterReplacedMessage = 33631;
inline constexpr int kSettingsNotSavedMessage = 33632;

// ---- Runners -------------------------------------------------------------------------
// Stand in for DoModal and QFontDialog::exec; empty ones restore the real loops.
// Each returns the previous runner.
using PrintDialogRunner = std::function<INT_PTR(CDialog& dialog)>;
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);
// font: in, the font the chooser starts from; out, the chosen one. Returns
// QDialog::Accepted or not.
// A template dialog of the printer dialogs, through the runner when one is set.
INT_PTR RunPrintDialog(CDialog& dialog);
// The same with the dialog's help context pushed for as long as it runs.
INT_PTR RunPrintDialog(CDialog& dialog, uint16_t helpContext);
using FontDialogRunner = std::function<int(QFontDialog& dialog, QFont& font)>;
FontDialogRunner SetFontDialogRunner(FontDialogRunner runner);

// ---- Font chooser ----------------------------------------------------------------------
// face: 40 bytes; style bits 1 bold, 2 italic, 4 underline; point size 0 counts as 8.
// For a printer the printer must be installed (the default printer for an empty
// device), else text 214 is shown and the result is 0. The colour passes through:
// the font chooser here has no colour choice. noEffects leaves underline out.
// 1 chosen, 0 cancelled or failed.
int ChoosePrintFont(HWND owner, bool noEffects, bool forPrinter, const char* device, const char* port,
                    char* faceInOut, int16_t* styleInOut, int16_t* pointSizeInOut, uint32_t* colourInOut);

// A kind's font on its printer, into the setting (face, style and points); false
// when the user cancelled or the printer is not installed.
bool ChooseSettingFont(HWND owner, PrinterSetting& setting);
// The line beside the font button ("Arial, 10 pt"); empty while the kind prints in
// the printer's own font.
std::string PrintFontLine(const PrinterSetting& setting);

// ---- Custom paper and minimum margins ------------------------------------------------------
class CustomPaperDialog : public CDialog {
  Q_OBJECT
 public:
  CustomPaperDialog(QWidget* parent, PrinterSetting& setting, double maxWidth, double maxLength);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  PrinterSetting& setting_;
  double maxWidth_;
  double maxLength_;
};
// The kind's custom width and length, shown ⁄ 100 in the setting's unit, each from
// 0 to its largest value; OK stores both × 100, the fraction dropped.
INT_PTR RunCustomPaperSizeDialog(HWND owner, PrinterSetting& setting, double maxWidth, double maxLength);

class MinimumMarginsDialog : public CDialog {
  Q_OBJECT
 public:
  MinimumMarginsDialog(QWidget* parent, const double margins[4], bool inches);
  bool OnInitDialog() override;

 private:
  double margins_[4];  // left, right, top, bottom in inches
  bool inches_;
};
// Margins in inches; shown in inches or centimetres, negative ones as 0.
INT_PTR RunMinimumMarginsDialog(HWND owner, double left, double right, double top, double bottom, bool inches);

// ---- Printer set-up ---------------------------------------------------------------------
class PrinterSetupDialog : public CDialog {
  Q_OBJECT
 public:
  // Works on a copy of the record; OK writes the copy back (WriteSettingsRecord)
  // and then copies it into `user`.
  PrinterSetupDialog(QWidget* parent, UserRecord& user, int kind = 0);

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  const PageSetupState& State() const { return state_; }
  const UserRecord& Working() const { return *working_; }

 private:
  void LoadKind(int kind);
  void ShowChoices();
  void FillChoiceCombo(int id, const std::vector<DeviceChoice>& list, int selected);
  void ReadFields();
  // The shown kind's choices into the working record; false (and the user told)
  // when a margin is no number.
  bool StoreKind();
  void PrinterChanged();
  void UnitsChanged(bool toCentimetres);
  void ChooseFont();
  void ShowFont();

  UserRecord& user_;
  std::unique_ptr<UserRecord> working_;
  PageSetupState state_;
  int initialKind_;
};
// 1 (IDOK) when the settings were saved, 2 cancelled, -1 when the screen could not
// be made.
INT_PTR RunPrinterSetupDialog(HWND owner, UserRecord& user, int kind = 0);
