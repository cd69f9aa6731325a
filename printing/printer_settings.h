#pragma once
// The printer settings of the four print kinds as the user's settings record keeps
// them (data/user_file_record.h), the installed printers, and the paper codes of
// the settings mapped to Qt's page sizes.
//
// Print kinds: 0 lists and reports, 1 and 2 labels, 3 envelopes. Kinds 1 and 2
// share one port slot and one print colour.
//
// The printers come from a PrinterSystem: Qt's print support unless a test puts
// its own in place, so that nothing here depends on what is installed on the
// machine that runs the tests. All texts are Windows-1252 bytes.

#include <QPageSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/user_file_record.h"

inline constexpr int kPrintKindCount = 4;
inline constexpr int kLabelsPrintKind = 2;
inline constexpr int16_t kCustomPaperCode = 256;
inline constexpr int kPortSlotSize = 128;
// The stored lengths of a metric setting are hundredths of a centimetre.
inline constexpr double kInchesPerCentimetre = 0.3937007874015748;
inline constexpr double kCentimetresPerInch = 2.54;

// ---- The settings in the record ---------------------------------------------------
// A kind outside 0 to 3 is taken as kind 0.
PrinterSetting& PrinterSettingOf(UserRecord& user, int kind);
// The port slot of a kind: 0 for kind 0, 1 for kinds 1 and 2, 2 for kind 3.
int PortSlotOfKind(int kind);
// The port the kind prints through: its slot, which is filled from the setting's
// port field first when it is empty.
std::string GetPrinterPort(UserRecord& user, int kind);
// Stores a chosen printer: the device name into the kind's setting, the port into
// the setting and into the kind's slot (each cut to its field).
void StorePrinterChoice(UserRecord& user, int kind, const std::string& device,
                        const std::string& port);
// The colour (0x00BBGGRR) the kind prints its text in.
uint32_t PrintColourOf(const UserRecord& user, int kind);

// ---- Units ------------------------------------------------------------------------
// A stored metric length (hundredths of a centimetre) in hundredths of an inch, the
// fraction dropped. The factor is taken in single precision, as every metric setting
// has been converted with it, so 254 gives 99 (not 100) and 2159 gives 849.
int16_t MetricToInchHundredths(int16_t hundredthsOfCentimetre);
// A custom paper length (hundredths of an inch) as the device expects it, in tenths
// of a millimetre: 850 gives 2159.
int CustomPaperTenthsOfMillimetre(int16_t hundredthsOfInch);
// Clears the metric flag of a setting and turns its custom paper and margins into
// hundredths of an inch; a setting in inches is left as it is.
void ConvertSettingToInches(PrinterSetting& setting);
// The same for the first five values of the label sheet.
void ConvertLabelSheetToInches(LabelSheetSettings& sheet);

// ---- Paper codes ------------------------------------------------------------------
struct PaperCodeEntry {
  int16_t code;
  QPageSize::PageSizeId size;
};
// The paper codes that have a page size of Qt's, in code order. Several codes of
// turned ("transverse") papers name the same size as the upright one before them.
const std::vector<PaperCodeEntry>& PaperCodeTable();
// QPageSize::Custom for 0, 256 and codes without a size.
QPageSize::PageSizeId PageSizeOfPaperCode(int code);
// The first code of a size; 0 when no code names it.
int16_t PaperCodeOfPageSize(QPageSize::PageSizeId size);
// The page size a setting asks for: none (invalid) for paper 0, the custom size for
// 256 (metric or not), else the table's size; none for an unknown code.
QPageSize PageSizeOfSetting(const PrinterSetting& setting);

// Whether a paper code names an envelope.
bool IsEnvelopePaperCode(int code);
// The envelope offered when an envelope setting names no paper: DL where the system
// measures in metric, else the common #10.
int16_t DefaultEnvelopePaperCode();
// The setting a job of the kind prints with: an envelope job without a paper of its
// own takes the default envelope, and an envelope is printed with its long side
// across (the address runs along it), whatever orientation the setting holds.
PrinterSetting PrintSettingOfKind(const PrinterSetting& setting, int kind);

// ---- Installed printers -------------------------------------------------------------
struct InstalledPrinter {
  std::string device;
  std::string port;    // where the printer is; may be empty
  std::string driver;  // make and model; may be empty
  bool isDefault = false;
};

// A paper or bin a printer offers: its code and, where the printer names it, the
// printer's name for it.
struct DeviceChoice {
  int16_t code = 0;
  std::string name;
};

struct PrinterCapabilities {
  bool orientation = true;
  bool duplex = false;
  std::vector<DeviceChoice> bins;
  std::vector<DeviceChoice> papers;
  bool customPaper = false;
  // Extents of the paper the printer takes, hundredths of an inch; 0 unknown.
  int minimumWidth = 0;
  int minimumLength = 0;
  int maximumWidth = 0;
  int maximumLength = 0;
};

// A printer's page in its own device units.
struct DeviceGeometry {
  int dpiX = 0;
  int dpiY = 0;
  int offsetX = 0;  // the printable area's corner on the physical page
  int offsetY = 0;
  int pageWidth = 0;  // the physical page
  int pageHeight = 0;
  int printableWidth = 0;
  int printableHeight = 0;
};

struct PrinterSystem {
  std::function<std::vector<InstalledPrinter>()> printers;
  // False when the printer is not installed or cannot be asked.
  std::function<bool(const std::string& device, PrinterCapabilities* out)> capabilities;
  // The page of the printer the setting names, as the setting sets it up.
  std::function<bool(const PrinterSetting& setting, DeviceGeometry* out)> measure;
};
// Members left empty fall back to Qt's print support. Returns the previous system.
PrinterSystem SetPrinterSystem(PrinterSystem system);
const PrinterSystem& GetPrinterSystem();

std::vector<InstalledPrinter> ListPrinters();
bool QueryPrinterCapabilities(const std::string& device, PrinterCapabilities* out);
bool MeasurePrinter(const PrinterSetting& setting, DeviceGeometry* out);
// 1 and the default printer's device, port and driver (each output may be null);
// 0 when there is no default printer.
int FindDefaultPrinter(std::string* device, std::string* port, std::string* driver);
// Whether a printer of that name is installed.
bool IsPrinterInstalled(const std::string& device);

// Bin codes of the settings for Qt's paper sources and back; 0 for a source
// without a code.
int16_t BinCodeOfPaperSource(int source);
int PaperSourceOfBinCode(int16_t code);

// What a new folder's first user gets from the default printer: its device, port,
// text face and size, and whether "Arial" can be scaled. Fills the data library's
// default-printer seam.
struct DefaultPrinterInfo;
bool QueryDefaultPrinterSettings(DefaultPrinterInfo* info);
