/*
 * Moves one print kind's page set-up between a settings record and a PageSetupState and fits it to
 * what the chosen printer offers. Loading turns the record's hundredths into margin texts;
 * selecting a printer and refreshing its capabilities rebuild the lists and the indices into them;
 * applying and storing turn texts and indices back into record fields. Several of these steps,
 * refreshing and unit conversion among them, change the UserRecord in memory at once, but the
 * users file is not written until WriteSettingsRecord runs. Indices hold just for the lists they
 * were made with, so a changed printer needs a fresh RefreshPrinterCapabilities before anything is
 * applied.
 */
#include "printing/page_setup.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/text_store.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/codepage/cp1252.h"

namespace {

// 327.67 × 100 is 32767, the largest int16_t, so a margin that ParseMarginText accepts can be
// stored without overflow.
constexpr double kLargestMargin = 327.67;  // hundredths must fit the record's 16 bits
// Hundredths of an inch, used in place of a maximum paper extent that the printer reports as zero
// or less.
constexpr int kUnknownExtent = 32767;

std::string FormatLength(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Hundredths as a field shows them.
std::string FormatHundredths(int16_t hundredths) { return FormatLength(hundredths / 100.0); }

bool IsLabelKind(int kind) { return kind == kLabelsPrintKind; }

std::string NumberedText(int base, int number) { return GetText(base + number); }

// The string module names the papers up to code 47; the texts after them are
// taken, so later codes go by Qt's name of their size.
constexpr int kLastNamedPaper = 47;
std::string PaperName(int16_t code) {
  if (code >= 1 && code <= kLastNamedPaper) return NumberedText(kPaperNamesText, code);
  // Custom here means that Qt has no size for the code, and the paper then gets an empty name.
  const QPageSize::PageSizeId size = PageSizeOfPaperCode(code);
  return size == QPageSize::Custom ? std::string() : QStringToAnsi(QPageSize::name(size));
}

// The first match wins when a code occurs twice. The -1 for a missing code is also the state's
// "none selected", so results go straight into its index fields.
int IndexOfCode(const std::vector<DeviceChoice>& list, int16_t code) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].code == code) return static_cast<int>(i);
  return -1;
}

int DefaultSettingsWrite(UserRecord& user) {
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  return UpdateRecord(kUsersFile, &user, &length, key, 0, MainFileTable());
}

// Constructed on first use, so a writer can be set however early the program does it. It starts
// empty, which WriteSettingsRecord takes as the default write.
SettingsRecordWriter& Writer() {
  static SettingsRecordWriter writer;
  return writer;
}

}  // namespace

// The range test also covers -1, so "none selected" is stored as code 0.
int16_t CodeAt(const std::vector<DeviceChoice>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].code : 0;
}

std::string PrinterLine(const InstalledPrinter& printer) {
  if (printer.port.empty()) return printer.device;
  return printer.device + GetText(kPrinterPortSeparatorText) + printer.port;
}

void LoadPageSetupDialog(PageSetupState& state, UserRecord& user, int kind) {
  // state.kind later picks the setting that the other operations write to, so a kind out of range
  // becomes 0 here, once for all of them.
  state.kind = kind >= 0 && kind < kPrintKindCount ? kind : 0;
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  state.top = FormatHundredths(setting.topMargin);
  state.bottom = FormatHundredths(setting.bottomMargin);
  state.left = FormatHundredths(setting.leftMargin);
  state.right = FormatHundredths(setting.rightMargin);
  state.centimetres = setting.metric != 0;
  state.duplex = setting.duplex == 1 || setting.duplex == 2 ? setting.duplex : 0;
  state.landscape = setting.landscape != 0;
  // Just an empty name is replaced here. A named printer that is not installed is found later, by
  // SelectPageSetupPrinter.
  if (setting.device[0] == 0) {
    std::string device;
    std::string port;
    if (FindDefaultPrinter(&device, &port, nullptr)) StorePrinterChoice(user, state.kind, device, port);
  }
}

void FillPrinterCombo(PageSetupState& state) {
  state.printers = ListPrinters();
  // The old index could point at another printer in the new list.
  state.printer = -1;
}

bool SelectPageSetupPrinter(PageSetupState& state, UserRecord& user) {
  FillPrinterCombo(state);
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  const std::string device = FieldText(setting.device, sizeof setting.device);
  // The port of a printer here only says where it stands, and may change without
  // the printer changing: the name alone picks the line.
  for (size_t i = 0; i < state.printers.size(); ++i) {
    if (!device.empty() && state.printers[i].device == device) {
      state.printer = static_cast<int>(i);
      return true;
    }
  }
  // The unknown name is wiped from the record itself, so a caller that still needs it must copy it
  // before this call.
  StorePrinterChoice(user, state.kind, "", "");
  return false;
}

bool SelectPrinterOrDefault(PageSetupState& state, UserRecord& user, std::string* missingDevice) {
  const PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  // Copied first, because SelectPageSetupPrinter clears the name when the printer is not
  // installed.
  const std::string named = FieldText(setting.device, sizeof setting.device);
  if (SelectPageSetupPrinter(state, user)) return false;
  std::string device;
  std::string port;
  if (!FindDefaultPrinter(&device, &port, nullptr)) return false;
  StorePrinterChoice(user, state.kind, device, port);
  // The second call finds the default printer's line, since the setting now names it.
  SelectPageSetupPrinter(state, user);
  if (missingDevice) *missingDevice = named;
  // A setting that named no printer gets the default too, but returns false: there is no missing
  // printer to tell the user about.
  return !named.empty();
}

bool ReadPageSetupPrinterChoice(const PageSetupState& state, std::string* device, std::string* port) {
  device->clear();
  port->clear();
  if (state.printer < 0 || state.printer >= static_cast<int>(state.printers.size())) return false;
  *device = state.printers[state.printer].device;
  *port = state.printers[state.printer].port;
  return true;
}

bool RefreshPrinterCapabilities(PageSetupState& state, UserRecord& user) {
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  std::string device;
  std::string port;
  ReadPageSetupPrinterChoice(state, &device, &port);
  const bool known = !device.empty() && QueryPrinterCapabilities(device, &state.capabilities);
  // Drops what the previous printer, or a query that failed, left in the state.
  if (!known) state.capabilities = PrinterCapabilities{};
  // A printer that could not be asked keeps orientation open to choice but not duplex, which needs
  // a definite yes.
  state.orientationEnabled = !known || state.capabilities.orientation;
  state.duplexEnabled = known && state.capabilities.duplex;

  // Code 0 heads the list, so a bin reset to 0 below is found and the bin indices never end up as
  // -1.
  state.firstBins.assign(1, DeviceChoice{0, GetText(kDefaultBinText)});
  // A bin without a name takes a text by its code: bin 7 shows text 469.
  for (const DeviceChoice& bin : state.capabilities.bins)
    state.firstBins.push_back({bin.code, bin.name.empty() ? NumberedText(kDefaultBinText, bin.code) : bin.name});
  state.otherBins = state.firstBins;
  if (IndexOfCode(state.firstBins, setting.binFirst) < 0) setting.binFirst = 0;
  if (IndexOfCode(state.otherBins, setting.binOther) < 0) setting.binOther = 0;
  state.firstBin = IndexOfCode(state.firstBins, setting.binFirst);
  state.otherBin = IndexOfCode(state.otherBins, setting.binOther);

  // With no printer at all the printout goes to a PDF file, which takes any paper.
  if (device.empty())
    for (const PaperCodeEntry& entry : PaperCodeTable())
      if (PaperCodeOfPageSize(entry.size) == entry.code) state.capabilities.papers.push_back({entry.code, {}});
  constexpr int kEnvelopeKind = 3;
  // Must come before the paper list is searched, so that the default envelope can be selected and
  // the landscape test below sees it.
  if (state.kind == kEnvelopeKind && setting.paperSize == 0) setting.paperSize = DefaultEnvelopePaperCode();
  state.papers.clear();
  for (const DeviceChoice& paper : state.capabilities.papers)
    state.papers.push_back({paper.code, paper.name.empty() ? PaperName(paper.code) : paper.name});
  // A custom size already in the setting keeps its line even when this printer offers none;
  // otherwise the choice would have no line to select.
  if (state.capabilities.customPaper || setting.paperSize == kCustomPaperCode)
    state.papers.push_back({kCustomPaperCode, GetText(kCustomPaperText)});
  if (setting.paperSize != kCustomPaperCode && IndexOfCode(state.papers, setting.paperSize) < 0)
    setting.paperSize = 0;
  // Paper 0 need not be in the list. The index is then -1, which CodeAt turns back into 0, so the
  // setting survives a round trip.
  state.paper = IndexOfCode(state.papers, setting.paperSize);
  // An envelope prints with its long side across: the page shows it so.
  if (state.kind == kEnvelopeKind && IsEnvelopePaperCode(setting.paperSize)) state.landscape = true;
  return known;
}

void ConvertPageSetupUnits(PageSetupState& state, UserRecord& user, bool toCentimetres) {
  // Without this test a repeated call would scale the values a second time.
  if (state.centimetres == toCentimetres) return;
  const double factor = toCentimetres ? kCentimetresPerInch : kInchesPerCentimetre;
  for (std::string* field : {&state.top, &state.bottom, &state.left, &state.right}) {
    double value = 0;
    // A field that does not parse keeps its text for the user to correct. "1.00" inch becomes
    // "2.54"; the result is rounded to two decimals.
    if (ParseMarginText(*field, &value)) *field = FormatLength(value * factor);
  }
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  // The custom size is kept in hundredths of the current unit, so it must change together with
  // setting.metric: 850 becomes 2159 centimetre hundredths.
  setting.customWidth = static_cast<int16_t>(std::lround(setting.customWidth * factor));
  setting.customLength = static_cast<int16_t>(std::lround(setting.customLength * factor));
  setting.metric = toCentimetres ? 1 : 0;
  state.centimetres = toCentimetres;
}

// Reads the digits itself, so point and comma both work under any locale. Outer spaces are
// skipped, inner ones refused. "1,25" gives whole 1, then adds 2 × 0.1 and 5 × 0.01. *value is
// left alone on failure.
bool ParseMarginText(const std::string& text, double* value) {
  size_t start = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (start == std::string::npos) return false;
  double whole = 0;
  double fraction = 0;
  double scale = 1;
  bool separator = false;
  bool digits = false;
  for (size_t i = start; i <= end; ++i) {
    const char c = text[i];
    if (c == '.' || c == ',') {
      if (separator) return false;
      separator = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (separator) {
        scale /= 10;
        fraction += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
        // Tested at each digit, so a long row of digits stops early instead of growing without
        // limit.
        if (whole > kLargestMargin) return false;
      }
    } else {
      return false;
    }
  }
  // A lone separator has no digit and fails, while ".5" and "5." pass. The sum is tested again
  // because the fraction can carry 327 past the limit.
  if (!digits || whole + fraction > kLargestMargin) return false;
  *value = whole + fraction;
  return true;
}

MarginCheck CheckMarginsAgainstDevice(const DeviceGeometry& device, double left, double right, double top,
                                      double bottom, bool inches) {
  MarginCheck check;
  // Edges are in device units, counted from the corner of the printable area. At 600 dpi with
  // offset 100, a left margin of 0.5 gives 300 - 100 = 200; a margin of 0.1 gives -40 and lies
  // outside it.
  const int areaLeft = static_cast<int>(left * device.dpiX) - device.offsetX;
  const int areaRight = device.pageWidth - static_cast<int>(right * device.dpiX) - device.offsetX;
  const int areaTop = static_cast<int>(top * device.dpiY) - device.offsetY;
  const int areaBottom = device.pageHeight - static_cast<int>(bottom * device.dpiY) - device.offsetY;
  // Tested before the printable strips, since margins that leave nothing to print on get a message
  // of their own and no minimum values.
  if (areaRight - areaLeft <= 0) {
    check.result = 1;
    check.messageText = kNoPrintableWidthText;
    return check;
  }
  if (areaBottom - areaTop <= 0) {
    check.result = 1;
    check.messageText = kNoPrintableHeightText;
    return check;
  }
  // The one unit of slack allows for the right and bottom margins being cut to whole units, which
  // moves those edges outwards.
  if (areaLeft < 0 || areaTop < 0 || areaRight > device.printableWidth + 1 ||
      areaBottom > device.printableHeight + 1) {
    check.result = 1;
    check.showMinimum = true;
    const double unit = inches ? 1.0 : kCentimetresPerInch;
    auto inUnit = [&](int units, int dpi) { return dpi > 0 ? units * unit / dpi : 0.0; };
    check.minimumLeft = inUnit(device.offsetX, device.dpiX);
    check.minimumTop = inUnit(device.offsetY, device.dpiY);
    // The strip on the far side is what remains of the page after the printable width and the left
    // offset: 5100 - 4900 - 100 = 100 units, or 0.17 inch at 600 dpi.
    check.minimumRight = inUnit(device.pageWidth - device.printableWidth - device.offsetX, device.dpiX);
    check.minimumBottom = inUnit(device.pageHeight - device.printableHeight - device.offsetY, device.dpiY);
  }
  return check;
}

bool ApplyPageSetupPrinter(PageSetupState& state, UserRecord& user, MarginCheck* check) {
  *check = MarginCheck{};
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  // These fields are stored before the margins are read, so a false return for a bad margin text
  // still leaves paper, bins, orientation and printer changed in the record.
  setting.paperSize = CodeAt(state.papers, state.paper);
  setting.binFirst = CodeAt(state.firstBins, state.firstBin);
  setting.binOther = CodeAt(state.otherBins, state.otherBin);
  setting.landscape = state.landscape ? 1 : 0;
  std::string device;
  std::string port;
  ReadPageSetupPrinterChoice(state, &device, &port);
  StorePrinterChoice(user, state.kind, device, port);
  if (IsLabelKind(state.kind)) return true;

  double margins[4] = {};
  const std::string* fields[4] = {&state.left, &state.right, &state.top, &state.bottom};
  for (int i = 0; i < 4; ++i) {
    if (!ParseMarginText(*fields[i], &margins[i])) return false;
    // CheckMarginsAgainstDevice takes inches whatever unit is shown.
    if (state.centimetres) margins[i] *= kInchesPerCentimetre;
  }
  DeviceGeometry geometry;
  // A copy, so that turning the custom size into inches does not touch the stored setting.
  PrinterSetting measured = setting;
  measured.metric = 0;  // only paper and orientation matter for the page
  if (setting.metric) {
    measured.customWidth = MetricToInchHundredths(setting.customWidth);
    measured.customLength = MetricToInchHundredths(setting.customLength);
  }
  // Margins cannot be checked against a printer that cannot be measured; they are accepted, with
  // *check still at its "fits" defaults.
  if (!MeasurePrinter(measured, &geometry)) return true;
  *check = CheckMarginsAgainstDevice(geometry, margins[0], margins[1], margins[2], margins[3], !state.centimetres);
  return true;
}

int ApplyCustomPaperChoice(PageSetupState& state, UserRecord& user, const CustomPaperRunner& runner) {
  if (CodeAt(state.papers, state.paper) != kCustomPaperCode || !runner) return 0;
  const PrinterCapabilities& caps = state.capabilities;
  if (!caps.customPaper) return 0;
  const double unit = state.centimetres ? kCentimetresPerInch : 1.0;
  const int width = caps.maximumWidth > 0 ? caps.maximumWidth : kUnknownExtent;
  const int length = caps.maximumLength > 0 ? caps.maximumLength : kUnknownExtent;
  // The extents are hundredths of an inch: 850 is passed as 8.5, or as 21.59 in centimetres. The
  // runner gets the record's own setting and can change it directly.
  return runner(state, PrinterSettingOf(user, state.kind), width / 100.0 * unit, length / 100.0 * unit);
}

int StorePageSetupChoices(PageSetupState& state, UserRecord& user) {
  // All four texts are parsed before the first field is written, so a bad one leaves the record as
  // it was. The order differs from the one in ApplyPageSetupPrinter.
  double values[4] = {};
  const std::string* fields[4] = {&state.top, &state.bottom, &state.left, &state.right};
  for (int i = 0; i < 4; ++i)
    if (!ParseMarginText(*fields[i], &values[i])) return -1;
  PrinterSetting& setting = PrinterSettingOf(user, state.kind);
  // The record is packed: its fields are written by value, never through a pointer.
  setting.topMargin = static_cast<int16_t>(std::lround(values[0] * 100));
  // Rounded rather than cut, because a decimal such as 0.29 may come out just below 29 after the
  // multiplication.
  setting.bottomMargin = static_cast<int16_t>(std::lround(values[1] * 100));
  setting.leftMargin = static_cast<int16_t>(std::lround(values[2] * 100));
  setting.rightMargin = static_cast<int16_t>(std::lround(values[3] * 100));
  setting.metric = state.centimetres ? 1 : 0;
  setting.duplex = static_cast<int16_t>(state.duplex == 1 || state.duplex == 2 ? state.duplex : 0);
  setting.landscape = state.landscape ? 1 : 0;
  return 0;
}

int SavePageSetupDialog(PageSetupState& state, UserRecord& user) {
  const int stored = StorePageSetupChoices(state, user);
  return stored != 0 ? stored : WriteSettingsRecord(user);
}

SettingsRecordWriter SetSettingsRecordWriter(SettingsRecordWriter writer) {
  // Moved out before the new writer takes its place, so a caller can hand it back later to restore
  // it.
  SettingsRecordWriter previous = std::move(Writer());
  Writer() = std::move(writer);
  return previous;
}

int WriteSettingsRecord(UserRecord& user) { return Writer() ? Writer()(user) : DefaultSettingsWrite(user); }
