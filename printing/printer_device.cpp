#include "printing/printer_device.h"

#include "core/error_report.h"
#include "core/text_store.h"
#include "data/record_heads.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/message_box.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>
#include <utility>

namespace {

// "The printer %s is not installed. Corvantix prints on the default printer %s."
constexpr int kTextPrinterMissing = 33600;

// "No printer is installed. Save the printout as a PDF file"
constexpr int kTextChoosePrintFile = 38200;

std::string outputFile;
PrintFileChooser fileChooser;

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

void ConvertMetricPrintSettings(int kind) {
  if (kind < 0 || kind > 3) return;
  ConvertSettingToInches(UserRecordBuffer.user.printers[kind]);
  if (kind == 2) ConvertLabelSheetToInches(UserRecordBuffer.user.labelSheet);
}

void ApplyPrinterSetting(QPrinter* printer, const PrinterSetting& s, bool draft, bool otherPagesBin) {
  // The paper first: a page size set later would keep the orientation.
  if (const QPageSize size = PageSizeOfSetting(s); size.isValid()) printer->setPageSize(size);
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
    const std::string wanted = FieldText(s.device, sizeof s.device);
    std::string chosen;
    if (!wanted.empty() && !QPrinterInfo::printerInfo(AnsiToQString(wanted)).isNull()) {
      chosen = wanted;
    } else if (FindDefaultPrinter(&chosen, nullptr, nullptr)) {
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

void SetPrintFileChooser(PrintFileChooser chooser) { fileChooser = std::move(chooser); }

int ChoosePrintFile(HWND owner, std::string* path) {
  if (fileChooser) return fileChooser(owner, path);
  if (BoxesUnattended()) return -1;
  QString chosen = QFileDialog::getSaveFileName(owner.widget(), AnsiToQString(GetText(kTextChoosePrintFile)),
                                                QString(), "PDF (*.pdf)");
  if (chosen.isEmpty()) return 0;
  if (!chosen.endsWith(".pdf", Qt::CaseInsensitive)) chosen += ".pdf";
  *path = chosen.toLocal8Bit().toStdString();
  return 1;
}
