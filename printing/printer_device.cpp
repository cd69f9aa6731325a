#include "printing/printer_device.h"

#include "core/error_report.h"
#include "platform/codepage/cp1252.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>
#include <utility>

namespace {

// "The printer %s is not installed. Corvantix prints on the default printer %s."
constexpr int kTextPrinterMissing = 33600;

std::string outputFile;

std::string SettingText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

QPrinter::PaperSource PaperSourceForBin(int bin, bool* known) {
  *known = true;
  // Device-mode bins 1 to 11 are the paper sources in the same order.
  if (bin >= 1 && bin <= 11) return static_cast<QPrinter::PaperSource>(bin - 1);
  if (bin == 14) return QPrinter::Cassette;
  if (bin == 15) return QPrinter::FormSource;
  *known = false;
  return QPrinter::Auto;
}

}  // namespace

bool FindDefaultPrinter(std::string* device, std::string* port) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull() || info.printerName().isEmpty()) return false;
  const std::string name = QStringToAnsi(info.printerName());
  if (device) *device = name;
  if (port) *port = name;
  return true;
}

std::optional<QPageSize::PageSizeId> PageSizeForPaperCode(int code) {
  using P = QPageSize;
  // Device-mode paper codes 1 to 41; the small variants print on the full sheet.
  static constexpr P::PageSizeId kSizes[] = {
      P::Letter,         P::Letter,          P::Tabloid,         P::Ledger,          P::Legal,
      P::Statement,      P::Executive,       P::A3,              P::A4,              P::A4,
      P::A5,             P::JisB4,           P::JisB5,           P::FanFoldGermanLegal, P::Quarto,
      P::Imperial10x14,  P::Tabloid,         P::Note,            P::Envelope9,       P::Comm10E,
      P::Envelope11,     P::Envelope12,      P::Envelope14,      P::AnsiC,           P::AnsiD,
      P::AnsiE,          P::DLE,             P::C5E,             P::EnvelopeC3,      P::EnvelopeC4,
      P::EnvelopeC6,     P::EnvelopeC65,     P::EnvelopeB4,      P::EnvelopeB5,      P::EnvelopeB6,
      P::EnvelopeItalian, P::EnvelopeMonarch, P::EnvelopePersonal, P::FanFoldUS,     P::FanFoldGerman,
      P::FanFoldGermanLegal};
  if (code < 1 || code > static_cast<int>(std::size(kSizes))) return std::nullopt;
  return kSizes[code - 1];
}

int MetricToHundredthsInch(int hundredthsOfCentimetre) {
  // The factor has always been held in single precision, a hair below 1/2.54, and
  // the stored settings were converted with it: 254 gives 99, not 100.
  constexpr float kInchesPerCentimetre = 0.3937007874015748f;
  return static_cast<int>(hundredthsOfCentimetre * static_cast<double>(kInchesPerCentimetre));
}

namespace {
int16_t MetricToInch16(int value) { return static_cast<int16_t>(MetricToHundredthsInch(value)); }
}  // namespace

void ConvertMetricSetting(PrinterSetting* s) {
  if (!s->metric) return;
  s->metric = 0;
  // The record is packed: its fields are read and written by value, never by pointer.
  s->customWidth = MetricToInch16(s->customWidth);
  s->customLength = MetricToInch16(s->customLength);
  s->topMargin = MetricToInch16(s->topMargin);
  s->bottomMargin = MetricToInch16(s->bottomMargin);
  s->leftMargin = MetricToInch16(s->leftMargin);
  s->rightMargin = MetricToInch16(s->rightMargin);
}

void ConvertMetricLabelSheet(LabelSheetSettings* sheet) {
  if (!sheet->metric) return;
  sheet->metric = 0;
  sheet->topMargin = MetricToInch16(sheet->topMargin);
  sheet->leftMargin = MetricToInch16(sheet->leftMargin);
  sheet->labelWidth = MetricToInch16(sheet->labelWidth);
  sheet->labelHeight = MetricToInch16(sheet->labelHeight);
  sheet->gap = MetricToInch16(sheet->gap);
}

void ConvertMetricPrintSettings(int kind) {
  if (kind < 0 || kind > 3) return;
  ConvertMetricSetting(&UserRecordBuffer.user.printers[kind]);
  if (kind == 2) ConvertMetricLabelSheet(&UserRecordBuffer.user.labelSheet);
}

void ApplyPrinterSetting(QPrinter* printer, const PrinterSetting& s, bool draft, bool otherPagesBin) {
  // The paper first: a page size set later would keep the orientation.
  if (s.paperSize == 256 && s.customWidth > 0 && s.customLength > 0) {
    const QSizeF tenths(HundredthsInchToTenthsMillimetre(s.customWidth),
                        HundredthsInchToTenthsMillimetre(s.customLength));
    printer->setPageSize(QPageSize(tenths / 10.0, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  } else if (const auto id = PageSizeForPaperCode(s.paperSize)) {
    printer->setPageSize(QPageSize(*id));
  }
  printer->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  const int bin = otherPagesBin && s.binOther ? s.binOther : s.binFirst;
  bool known = false;
  const QPrinter::PaperSource source = PaperSourceForBin(bin, &known);
  if (known) printer->setPaperSource(source);
  if (s.duplex == 1) printer->setDuplex(QPrinter::DuplexNone);
  if (s.duplex == 2) printer->setDuplex(QPrinter::DuplexLongSide);
  if (s.duplex == 3) printer->setDuplex(QPrinter::DuplexShortSide);
  // Qt offers no draft quality of its own; draft jobs print in grey scale, which
  // spares colour on the printers that honour it.
  if (draft) printer->setColorMode(QPrinter::GrayScale);
  // The origin is the corner of the printable area, as on the paper the margins are
  // measured from: the printer's unprintable strips are the offsets.
  printer->setFullPage(false);
  printer->setPageMargins(printer->pageLayout().minimumMargins(), printer->pageLayout().units());
}

std::unique_ptr<QPrinter> CreatePrinterDeviceContext(const PrinterSetting& s, bool draft,
                                                     bool otherPagesBin, PrinterPurpose purpose) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (purpose == PrinterPurpose::kPrint && !outputFile.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(AnsiToQString(outputFile));
  } else {
    const std::string wanted = SettingText(s.device, sizeof s.device);
    std::string chosen;
    if (!wanted.empty() && !QPrinterInfo::printerInfo(AnsiToQString(wanted)).isNull()) {
      chosen = wanted;
    } else if (FindDefaultPrinter(&chosen, nullptr)) {
      if (!wanted.empty()) ShowInfoMessage(kTextPrinterMissing, wanted.c_str(), chosen.c_str());
    } else if (purpose == PrinterPurpose::kPrint) {
      return nullptr;
    }
    if (chosen.empty()) {
      printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
      printer->setOutputFormat(QPrinter::NativeFormat);
      printer->setPrinterName(AnsiToQString(chosen));
    }
  }
  ApplyPrinterSetting(printer.get(), s, draft, otherPagesBin);
  return printer;
}

void SetPrinterOutputFile(std::string path) { outputFile = std::move(path); }
const std::string& PrinterOutputFile() { return outputFile; }
