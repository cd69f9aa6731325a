#pragma once
// The page set-up of one print kind as a screen shows it: printer, paper, bins,
// orientation, duplex, units and margins. The operations below work on a
// PageSetupState and a settings record, never on controls, so the page-setup
// pages of the Preferences and the printer set-up dialog share them, and they run
// without any screen.
//
// A screen calls, in this order: LoadPageSetupDialog, SelectPageSetupPrinter,
// RefreshPrinterCapabilities (again after every change of printer); then on OK
// ApplyPageSetupPrinter, and SavePageSetupDialog when the margins fit.
//
// Margin fields are decimal texts in inches, or centimetres while `centimetres`
// is set. All texts are Windows-1252 bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printing/printer_settings.h"

// Texts of the page set-up (string module).
inline constexpr int kPrinterNotOpenedText = 214;
inline constexpr int kPrinterPortSeparatorText = 220;  // " on "
inline constexpr int kDefaultBinText = 462;            // bin n: text 462 + n
inline constexpr int kPaperNamesText = 484;            // paper n: text 484 + n
inline constexpr int kCustomPaperText = 550;
inline constexpr int kNoPrintableWidthText = 2473;
inline constexpr int kNoPrintableHeightText = 2474;

struct PageSetupState {
  int kind = 0;
  std::vector<InstalledPrinter> printers;
  int printer = -1;  // index into printers, -1 none chosen
  std::string top, bottom, left, right;
  bool centimetres = false;
  int duplex = 0;  // 0 the printer's default, 1 simplex, 2 vertical
  bool landscape = false;
  // Known after RefreshPrinterCapabilities.
  PrinterCapabilities capabilities;
  bool orientationEnabled = true;
  bool duplexEnabled = false;
  std::vector<DeviceChoice> firstBins;  // with their shown names
  std::vector<DeviceChoice> otherBins;
  std::vector<DeviceChoice> papers;
  int firstBin = -1;  // indices into the lists, -1 none selected
  int otherBin = -1;
  int paper = -1;
};

// The printer's line of the printer list: device, text 220 and port; the device
// alone when the port is empty.
std::string PrinterLine(const InstalledPrinter& printer);

// The code of a list's item; 0 (the printer's default) for no item.
int16_t CodeAt(const std::vector<DeviceChoice>& list, int index);

// Margins, units, duplex and orientation of the kind's setting into the state; an
// empty device name of the setting becomes the default printer's.
void LoadPageSetupDialog(PageSetupState& state, UserRecord& user, int kind);
// The installed printers, in the system's order.
void FillPrinterCombo(PageSetupState& state);
// Refills the list and selects the kind's printer. Without such a printer device
// and port are cleared and false is returned.
bool SelectPageSetupPrinter(PageSetupState& state, UserRecord& user);
// SelectPageSetupPrinter, and when the kind names a printer that is not installed,
// the default printer in its place: true and the missing printer's name in
// *missingDevice. False when nothing had to be replaced.
bool SelectPrinterOrDefault(PageSetupState& state, UserRecord& user, std::string* missingDevice);
// Device and port of the chosen printer; both cleared (false) without a choice.
bool ReadPageSetupPrinterChoice(const PageSetupState& state, std::string* device, std::string* port);
// After a printer was chosen: its orientation and duplex support, the bin and paper
// lists with the kind's choices selected; a bin that is not offered becomes 0, a
// paper that is not offered 0 unless it is the custom size. False when the printer
// could not be asked (the lists then hold the default entries only).
bool RefreshPrinterCapabilities(PageSetupState& state, UserRecord& user);
// Multiplies the margin fields and the kind's custom paper by 2.54 (to
// centimetres) or 1 / 2.54 and shows the new unit.
void ConvertPageSetupUnits(PageSetupState& state, UserRecord& user, bool toCentimetres);

// A decimal margin text: digits with at most one "." or ","; false for anything
// else (no sign, no other characters), an empty text or one above 327.67.
bool ParseMarginText(const std::string& text, double* value);

// What the margins leave of a printer's page.
struct MarginCheck {
  int result = 0;  // 0 the margins fit; 1 they do not (the user is told)
  int messageText = 0;  // 2473 or 2474 when nothing is left to print on
  bool showMinimum = false;  // the minimum-margins screen is due
  // The smallest margins the printer allows, inches or centimetres as asked.
  double minimumLeft = 0, minimumRight = 0, minimumTop = 0, minimumBottom = 0;
};
// Margins in inches. A printer's non-printable strips are its minimum margins.
MarginCheck CheckMarginsAgainstDevice(const DeviceGeometry& device, double left, double right, double top,
                                      double bottom, bool inches);

// Stores paper, bins and orientation and the chosen printer into the kind's
// setting; for kinds other than labels also checks the margin fields against the
// printer's page (result false: bad margin text). Labels check nothing.
bool ApplyPageSetupPrinter(PageSetupState& state, UserRecord& user, MarginCheck* check);

// The custom paper screen: (state, setting, largest width and length in the shown
// unit) → 1 OK, else cancel.
using CustomPaperRunner = std::function<int(PageSetupState& state, PrinterSetting& setting, double maxWidth,
                                            double maxLength)>;
// When the custom paper is selected and the printer's extents are known, runs the
// custom paper screen; a missing largest extent counts as 327.67 inches. The
// runner's answer, or 0 when nothing was due.
int ApplyCustomPaperChoice(PageSetupState& state, UserRecord& user, const CustomPaperRunner& runner);

// Stores the margins (× 100, rounded), the unit, duplex and orientation into the
// kind's setting: 0, or -1 for a margin text that is no number (nothing stored).
int StorePageSetupChoices(PageSetupState& state, UserRecord& user);
// StorePageSetupChoices, then writes the record back: 0, -1 as above, otherwise
// the record manager's status of the write.
int SavePageSetupDialog(PageSetupState& state, UserRecord& user);

// The write of a changed settings record: by default a record update of the users
// file at its current position (the caller read the record with a lock). Returns
// the previous writer; an empty one restores the default.
using SettingsRecordWriter = std::function<int(UserRecord& user)>;
SettingsRecordWriter SetSettingsRecordWriter(SettingsRecordWriter writer);
int WriteSettingsRecord(UserRecord& user);
