/*
 * Translates between the print settings stored in the user record and what Qt works with: paper
 * codes, bin codes, units, ports and page geometry. Questions about installed printers go through
 * a replaceable set of hooks, and Qt answers where a hook is empty. The default printer and the
 * installed check are both worked out from ListPrinters, so a replaced list changes them too.
 * Measuring builds on these lookups and sets up its printer with ApplyPrinterSetting, as the print
 * jobs do, so both see the same printable area.
 */
#include "printing/printer_settings.h"

#include <QLocale>

#include "printing/printer_device.h"

#include <QFontDatabase>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <cstring>

#include "data/data_seams.h"
#include "data/record_heads.h"
#include "platform/codepage/cp1252.h"

namespace {

// Paper codes of the settings (the device-mode codes) and Qt's sizes for them.
// Code 14 (folio, 8.5 × 13 inches) has no size of Qt's and stays a custom size.
const std::vector<PaperCodeEntry> kPaperCodes = {
    {1, QPageSize::Letter},
    {2, QPageSize::LetterSmall},
    {3, QPageSize::Tabloid},
    {4, QPageSize::Ledger},
    {5, QPageSize::Legal},
    {6, QPageSize::Statement},
    {7, QPageSize::ExecutiveStandard},
    {8, QPageSize::A3},
    {9, QPageSize::A4},
    {10, QPageSize::A4Small},
    {11, QPageSize::A5},
    {12, QPageSize::JisB4},
    {13, QPageSize::JisB5},
    {15, QPageSize::Quarto},
    {16, QPageSize::Imperial10x14},
    {17, QPageSize::Tabloid},
    {18, QPageSize::Note},
    {19, QPageSize::Envelope9},
    {20, QPageSize::Envelope10},
    {21, QPageSize::Envelope11},
    {22, QPageSize::Envelope12},
    {23, QPageSize::Envelope14},
    {24, QPageSize::ArchC},
    {25, QPageSize::ArchD},
    {26, QPageSize::ArchE},
    {27, QPageSize::EnvelopeDL},
    {28, QPageSize::EnvelopeC5},
    {29, QPageSize::EnvelopeC3},
    {30, QPageSize::EnvelopeC4},
    {31, QPageSize::EnvelopeC6},
    {32, QPageSize::EnvelopeC65},
    {33, QPageSize::EnvelopeB4},
    {34, QPageSize::EnvelopeB5},
    {35, QPageSize::EnvelopeB6},
    {36, QPageSize::EnvelopeItalian},
    {37, QPageSize::EnvelopeMonarch},
    {38, QPageSize::EnvelopePersonal},
    {39, QPageSize::FanFoldUS},
    {40, QPageSize::FanFoldGerman},
    {41, QPageSize::FanFoldGermanLegal},
    {42, QPageSize::B4},
    {43, QPageSize::Postcard},
    {44, QPageSize::Imperial9x11},
    {45, QPageSize::Imperial10x11},
    {46, QPageSize::Imperial15x11},
    {47, QPageSize::EnvelopeInvite},
    {50, QPageSize::LetterExtra},
    {51, QPageSize::LegalExtra},
    {52, QPageSize::TabloidExtra},
    {53, QPageSize::A4Extra},
    {54, QPageSize::Letter},
    {55, QPageSize::A4},
    {56, QPageSize::LetterExtra},
    {57, QPageSize::SuperA},
    {58, QPageSize::SuperB},
    {59, QPageSize::LetterPlus},
    {60, QPageSize::A4Plus},
    {61, QPageSize::A5},
    {62, QPageSize::JisB5},
    {63, QPageSize::A3Extra},
    {64, QPageSize::A5Extra},
    {65, QPageSize::B5Extra},
    {66, QPageSize::A2},
    {67, QPageSize::A3},
    {68, QPageSize::A3Extra},
    {69, QPageSize::DoublePostcard},
    {70, QPageSize::A6},
};

// Bin codes of the settings and Qt's paper sources: the first eleven sources follow
// the codes one apart, the cassette and the form source sit at 14 and 15.
struct BinSource {
  int16_t code;
  QPrinter::PaperSource source;
};
// PaperSourceForBin in printer_device.cpp maps the same codes by arithmetic; a change here has to
// be made there too.
const BinSource kBinSources[] = {
    {1, QPrinter::OnlyOne},       {2, QPrinter::Lower},         {3, QPrinter::Middle},
    {4, QPrinter::Manual},        {5, QPrinter::Envelope},      {6, QPrinter::EnvelopeManual},
    {7, QPrinter::Auto},          {8, QPrinter::Tractor},       {9, QPrinter::SmallFormat},
    {10, QPrinter::LargeFormat},  {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};

// Points are 1/72 inch, so Letter's width of 612 points gives 850. The result is rounded to the
// nearest hundredth, not cut off.
int HundredthsOfInch(qreal points) { return static_cast<int>(std::lround(points * 100.0 / 72.0)); }

InstalledPrinter FromQt(const QPrinterInfo& info, const QString& defaultName) {
  InstalledPrinter printer;
  printer.device = QStringToAnsi(info.printerName());
  // QPrinterInfo has no port or driver name; its location and its make and model fill these two
  // fields.
  printer.port = QStringToAnsi(info.location());
  printer.driver = QStringToAnsi(info.makeAndModel());
  // Without a default printer the name is empty, and the first test keeps a printer from matching
  // it.
  printer.isDefault = !defaultName.isEmpty() && info.printerName() == defaultName;
  return printer;
}

std::vector<InstalledPrinter> QtPrinters() {
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  std::vector<InstalledPrinter> printers;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) printers.push_back(FromQt(info, defaultName));
  return printers;
}

bool QtCapabilities(const std::string& device, PrinterCapabilities* out) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(AnsiToQString(device));
  if (info.isNull()) return false;
  *out = PrinterCapabilities{};
  out->orientation = true;
  const auto duplexModes = info.supportedDuplexModes();
  out->duplex = duplexModes.contains(QPrinter::DuplexLongSide) || duplexModes.contains(QPrinter::DuplexShortSide);
  for (const QPageSize& size : info.supportedPageSizes()) {
    // Sizes without a paper code are left out, because a setting stores only the code and could
    // not hold them.
    const int16_t code = PaperCodeOfPageSize(size.id());
    if (code != 0) out->papers.push_back({code, QStringToAnsi(size.name())});
  }
  out->customPaper = info.supportsCustomPageSizes();
  // Without custom paper the four limits keep the defaults set above.
  if (out->customPaper) {
    const QSizeF minimum = info.minimumPhysicalPageSize().size(QPageSize::Point);
    const QSizeF maximum = info.maximumPhysicalPageSize().size(QPageSize::Point);
    out->minimumWidth = HundredthsOfInch(minimum.width());
    out->minimumLength = HundredthsOfInch(minimum.height());
    out->maximumWidth = HundredthsOfInch(maximum.width());
    out->maximumLength = HundredthsOfInch(maximum.height());
  }
  // Qt names no bins of a printer: its default bin is the only choice.
  return true;
}

// A printer set up from a setting, as far as measuring its page needs it. The
// print engine builds the printer of a job in full.
bool QtMeasure(const PrinterSetting& setting, DeviceGeometry* out) {
  // A printer that is unnamed or not installed gives way to the default one without a message,
  // unlike in CreatePrinterDeviceContext, which tells the user.
  std::string device = FieldText(setting.device, sizeof setting.device);
  if (device.empty() || !IsPrinterInstalled(device)) {
    if (!FindDefaultPrinter(&device, nullptr, nullptr)) return false;
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(AnsiToQString(device));
  // The name can come from a replaced printer list and be unknown to Qt.
  if (info.isNull()) return false;
  QPrinter printer(info, QPrinter::HighResolution);
  // This has to come before the rectangles are read: it sets the paper and orientation and reduces
  // the margins to the printer's minimum, which makes pageRect the printable area.
  ApplyPrinterSetting(&printer, setting, false, false);
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  out->dpiX = printer.logicalDpiX();
  out->dpiY = printer.logicalDpiY();
  // The offsets are the unprintable strips at the left and top edge, in device units.
  out->offsetX = page.left() - paper.left();
  out->offsetY = page.top() - paper.top();
  out->pageWidth = paper.width();
  out->pageHeight = paper.height();
  out->printableWidth = page.width();
  out->printableHeight = page.height();
  return true;
}

PrinterSystem& System() {
  // Built on first use, so code that runs during static initialisation can already reach the
  // hooks.
  static PrinterSystem system;
  return system;
}

}  // namespace

// ---- The settings in the record ---------------------------------------------------

PrinterSetting& PrinterSettingOf(UserRecord& user, int kind) {
  // A kind out of range falls back to setting 0 instead of reading past the array.
  return user.printers[kind >= 0 && kind < kPrintKindCount ? kind : 0];
}

// Four kinds share three slots: 1 and 2 both use slot 1, so a port stored for one also holds for
// the other. The print colours are indexed the same way.
int PortSlotOfKind(int kind) {
  if (kind == 1 || kind == 2) return 1;
  return kind == 3 ? 2 : 0;
}

std::string GetPrinterPort(UserRecord& user, int kind) {
  char* slot = user.ports[PortSlotOfKind(kind)];
  // An empty slot is filled from the kind's setting and stays filled in the record. For kinds 1
  // and 2 the one asked first therefore decides the port of both.
  if (slot[0] == 0) {
    const PrinterSetting& setting = PrinterSettingOf(user, kind);
    CopyTextField(slot, kPortSlotSize, FieldText(setting.port, sizeof setting.port).c_str());
  }
  return FieldText(slot, kPortSlotSize);
}

void StorePrinterChoice(UserRecord& user, int kind, const std::string& device, const std::string& port) {
  PrinterSetting& setting = PrinterSettingOf(user, kind);
  CopyTextField(setting.device, sizeof setting.device, device.c_str());
  CopyTextField(setting.port, sizeof setting.port, port.c_str());
  // GetPrinterPort prefers the slot to the setting, so without this line it would go on returning
  // the earlier port.
  CopyTextField(user.ports[PortSlotOfKind(kind)], kPortSlotSize, port.c_str());
}

uint32_t PrintColourOf(const UserRecord& user, int kind) {
  return static_cast<uint32_t>(user.printColours[PortSlotOfKind(kind)]);
}

// ---- Units ------------------------------------------------------------------------

int16_t MetricToInchHundredths(int16_t hundredthsOfCentimetre) {
  // The factor is narrowed to float before the multiplication in double, and the cast then cuts
  // off the fraction: 200 (2 cm) gives 78, not 79. Using the double factor or rounding could shift
  // stored margins by one.
  constexpr float kStoredFactor = static_cast<float>(kInchesPerCentimetre);
  return static_cast<int16_t>(static_cast<double>(kStoredFactor) * hundredthsOfCentimetre);
}

// The product is computed as int, so it cannot overflow 16 bits: 850 gives 215900 / 100 = 2159, or
// 215.9 mm. A remainder is dropped.
int CustomPaperTenthsOfMillimetre(int16_t hundredthsOfInch) { return hundredthsOfInch * 254 / 100; }

// The records are packed: their fields are read and written by value, never through
// a pointer.
void ConvertSettingToInches(PrinterSetting& setting) {
  // The flag is cleared together with the conversion, so a second call changes nothing.
  // PageSizeOfSetting reads the same flag to choose the unit, and the two must not get out of
  // step.
  if (setting.metric == 0) return;
  setting.metric = 0;
  setting.customWidth = MetricToInchHundredths(setting.customWidth);
  setting.customLength = MetricToInchHundredths(setting.customLength);
  setting.topMargin = MetricToInchHundredths(setting.topMargin);
  setting.bottomMargin = MetricToInchHundredths(setting.bottomMargin);
  setting.leftMargin = MetricToInchHundredths(setting.leftMargin);
  setting.rightMargin = MetricToInchHundredths(setting.rightMargin);
}

void ConvertLabelSheetToInches(LabelSheetSettings& sheet) {
  // The sheet has a metric flag of its own, independent of the one in the printer setting.
  if (sheet.metric == 0) return;
  sheet.metric = 0;
  sheet.topMargin = MetricToInchHundredths(sheet.topMargin);
  sheet.leftMargin = MetricToInchHundredths(sheet.leftMargin);
  sheet.labelWidth = MetricToInchHundredths(sheet.labelWidth);
  sheet.labelHeight = MetricToInchHundredths(sheet.labelHeight);
  sheet.gap = MetricToInchHundredths(sheet.gap);
}

// ---- Paper codes ------------------------------------------------------------------

const std::vector<PaperCodeEntry>& PaperCodeTable() { return kPaperCodes; }

QPageSize::PageSizeId PageSizeOfPaperCode(int code) {
  for (const PaperCodeEntry& entry : kPaperCodes)
    if (entry.code == code) return entry.size;
  // Custom doubles as the answer for a code that is not in the table.
  return QPageSize::Custom;
}

int16_t PaperCodeOfPageSize(QPageSize::PageSizeId size) {
  if (size == QPageSize::Custom) return 0;
  // The first entry wins where codes share a size, so the order of the table matters: code 54 maps
  // to Letter, but Letter maps back to 1.
  for (const PaperCodeEntry& entry : kPaperCodes)
    if (entry.size == size) return entry.code;
  return 0;
}

// An invalid QPageSize means that the setting names no usable paper; ApplyPrinterSetting then
// leaves the printer's own paper in place.
QPageSize PageSizeOfSetting(const PrinterSetting& setting) {
  if (setting.paperSize == kCustomPaperCode) {
    if (setting.customWidth <= 0 || setting.customLength <= 0) return QPageSize();
    // Hundredths of a centimetre are tenths of a millimetre, so 2100 is simply divided to 210.0
    // mm. Inch values take the way through CustomPaperTenthsOfMillimetre.
    if (setting.metric)
      return QPageSize(QSizeF(setting.customWidth / 10.0, setting.customLength / 10.0), QPageSize::Millimeter);
    return QPageSize(QSizeF(CustomPaperTenthsOfMillimetre(setting.customWidth) / 10.0,
                            CustomPaperTenthsOfMillimetre(setting.customLength) / 10.0),
                     QPageSize::Millimeter);
  }
  const QPageSize::PageSizeId id = PageSizeOfPaperCode(setting.paperSize);
  return id == QPageSize::Custom ? QPageSize() : QPageSize(id);
}

// These ranges follow the envelope entries of kPaperCodes, with 24 to 26 left out as drawing
// sheets. An envelope code added to the table needs adding here as well.
bool IsEnvelopePaperCode(int code) { return (code >= 19 && code <= 23) || (code >= 27 && code <= 38) || code == 47; }

int16_t DefaultEnvelopePaperCode() {
  constexpr int16_t kEnvelopeDl = 27;
  constexpr int16_t kEnvelope10 = 20;
  // Both imperial systems of QLocale, US and UK, get the No. 10 envelope.
  return QLocale::system().measurementSystem() == QLocale::MetricSystem ? kEnvelopeDl : kEnvelope10;
}

PrinterSetting PrintSettingOfKind(const PrinterSetting& setting, int kind) {
  constexpr int kEnvelopeKind = 3;
  // The changes are made to a copy, so the user's stored setting keeps its paper and orientation.
  PrinterSetting used = setting;
  if (kind != kEnvelopeKind) return used;
  // The default paper is filled in first so that the next test sees it: on a metric system 0
  // becomes 27, an envelope code, and the page turns to landscape. An envelope job on code 9 (A4)
  // keeps its orientation.
  if (used.paperSize == 0) used.paperSize = DefaultEnvelopePaperCode();
  if (IsEnvelopePaperCode(used.paperSize)) used.landscape = 1;
  return used;
}

// ---- Installed printers -------------------------------------------------------------

PrinterSystem SetPrinterSystem(PrinterSystem system) {
  // The replaced hooks are handed back, so a caller can restore them afterwards.
  PrinterSystem previous = std::move(System());
  System() = std::move(system);
  return previous;
}

const PrinterSystem& GetPrinterSystem() { return System(); }

std::vector<InstalledPrinter> ListPrinters() { return System().printers ? System().printers() : QtPrinters(); }

bool QueryPrinterCapabilities(const std::string& device, PrinterCapabilities* out) {
  *out = PrinterCapabilities{};
  // The result was reset above, so a failed query does not leave the values of an earlier printer
  // behind.
  return System().capabilities ? System().capabilities(device, out) : QtCapabilities(device, out);
}

bool MeasurePrinter(const PrinterSetting& setting, DeviceGeometry* out) {
  *out = DeviceGeometry{};
  return System().measure ? System().measure(setting, out) : QtMeasure(setting, out);
}

// Returns 1 for the first printer marked as default. Each output may be null, and none is written
// when the answer is 0.
int FindDefaultPrinter(std::string* device, std::string* port, std::string* driver) {
  for (const InstalledPrinter& printer : ListPrinters()) {
    if (!printer.isDefault) continue;
    if (device) *device = printer.device;
    if (port) *port = printer.port;
    if (driver) *driver = printer.driver;
    return 1;
  }
  return 0;
}

bool IsPrinterInstalled(const std::string& device) {
  if (device.empty()) return false;
  for (const InstalledPrinter& printer : ListPrinters())
    if (printer.device == device) return true;
  return false;
}

int16_t BinCodeOfPaperSource(int source) {
  for (const BinSource& bin : kBinSources)
    if (bin.source == source) return bin.code;
  // 0 stands for a source without a code. The way back is not symmetrical: PaperSourceOfBinCode
  // turns 0 into Auto, whose own code is 7.
  return 0;
}

int PaperSourceOfBinCode(int16_t code) {
  for (const BinSource& bin : kBinSources)
    if (bin.code == code) return bin.source;
  return QPrinter::Auto;
}

bool QueryDefaultPrinterSettings(DefaultPrinterInfo* info) {
  std::string device;
  std::string port;
  // Without a default printer the caller's structure stays untouched.
  if (!FindDefaultPrinter(&device, &port, nullptr)) return false;
  CopyTextField(info->device, sizeof info->device, device.c_str());
  CopyTextField(info->port, sizeof info->port, port.c_str());
  // The printer prints in the system's text face at its size, whole points.
  const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  info->hasDriver = true;
  CopyTextField(info->fontFace, sizeof info->fontFace, QStringToAnsi(font.family()).c_str());
  // Qt reports a size of -1 for a font set in pixels; 10 points are taken then. Fractions are
  // rounded, so 8.25 is stored as 8.
  const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  info->fontPoints = static_cast<int16_t>(std::lround(points));
  info->hasScalableArial =
      QFontDatabase::families().contains("Arial") && QFontDatabase::isScalable("Arial");
  return true;
}
