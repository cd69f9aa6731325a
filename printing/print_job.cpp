/*
 * Runs one print job at a time, on paper, into an RTF file or as a preview, and carries it from
 * page to page. RunPrintJob stores the request in the shared job and passes it to PrintOnPaper,
 * RunRtfExport or the preview opener. The body prints through the helpers, which call
 * StartNewPrintPage when a page is full, and that prints the next header. A preview calls
 * BeginPrintPreview, then RenderPreviewPage for each page wanted, then EndPrintPreview. Rendering
 * replays the body from the start and draws the wanted page alone. The job outlives the preview,
 * so that it can still be printed on paper.
 */
#include "printing/print_job.h"

#include "data/record_heads.h"

#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/print_helpers.h"
#include "printing/printer_device.h"
#include "printing/rtf_writer.h"
#include "platform/codepage/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTextNoPrinter = 214;
constexpr int kTextMarginsOutside = 215;
constexpr int kTextDocumentFailed = 216;
constexpr int kTextFileNotWritten = 33660;
constexpr int kTextNoSuchFolder = 33661;
constexpr int kTextNotAFolder = 33662;
constexpr int kTextFolderReadOnly = 33663;
constexpr int kTextFileReadOnly = 33664;
constexpr int kTextPageNumber = 298;
constexpr int kTextRtfPageWord = 3611;
constexpr int kTextRtfPageField = 3612;
constexpr int kTextRtfBusyPage = 3618;
constexpr int kTextPrintingKind = 455;  // + kind, 459 outside 455 to 458
constexpr int kTextPrintingOther = 459;
constexpr int kTextPrintingOn = 460;
constexpr int kTextPrinterAndPort = 461;
constexpr int kTextPageOfKind = 562;  // + kind

// The progress dialog's page and printer messages.
constexpr UINT kAbortSetPrinter = 1045;
// wParam is the page or count to show; a non-zero lParam also lets waiting messages through, so
// that Cancel can act.
constexpr UINT kAbortSetPage = 1044;

// The single job and its only owner. Pointers from CurrentPrintJob end with FreePrintJob or with
// the next preview request.
std::unique_ptr<PrintJob> job;
bool previewActive = false;
// The printer a preview measures on while it draws with another painter; its presence marks a
// preview that has begun.
std::unique_ptr<QPrinter> previewReference;
std::optional<QFont> previewFont;
// The page RenderPreviewPage draws; PrintDrawsNow compares the job's page number with it.
int previewPageToRender = 0;
// True when the font in the holder was made here because the caller gave none, so that it must be
// dropped when the job or preview ends.
bool engineOwnsFont = false;
// Kept apart from the job's cancelled flag, because it outlives the job and PrintFailed can still
// tell a failure from a cancel.
bool printFailed = false;
HWND abortDialog;
HWND previewSavedFocus;
// Whether the main frame was disabled on its own when a preview from a modal
// dialog enabled it: only then does the preview's end disable it again. A modal
// dialog's run blocks the frame without disabling it, and a frame disabled by
// the preview's end would stay grey and deaf with nothing left to enable it.
bool previewFrameWasDisabled = false;
std::function<bool(HWND)> previewOpener;

// The job on paper: its printer, and the font the headers of later pages use.
QPrinter* jobPrinter = nullptr;
// Points into the font holder, so it is cleared before the holder is released.
const QFont* jobFont = nullptr;

// The end of a preview from a modal dialog: the frame as the preview found it,
// the dialog shown again with the keyboard where it was.
void RestorePreviewOwner(HWND owner) {
  if (previewFrameWasDisabled)
    if (const HWND frame = GetMainFrameWindow()) EnableWindow(frame, false);
  previewFrameWasDisabled = false;
  if (owner) {
    ShowWindow(owner, true);
    SetForegroundWindow(owner);
  }
  // The window that had the keyboard may be gone by now.
  if (IsWindow(previewSavedFocus)) SetFocus(previewSavedFocus);
  previewSavedFocus = HWND();
}

// Returns a reference into the user record, so changes made through it stay in the user's
// settings. Kinds outside 0 to 3 use the nearest one.
PrinterSetting& SettingOf(int kind) { return UserRecordBuffer.user.printers[std::clamp(kind, 0, 3)]; }

// An empty device name prints on the default printer, whose name the setting keeps.
void FillDefaultPrinter(PrinterSetting& s) {
  if (s.device[0]) return;
  std::string device, port;
  if (!FindDefaultPrinter(&device, &port, nullptr)) return;
  // snprintf cuts a name that is too long for the field and still terminates it.
  std::snprintf(s.device, sizeof s.device, "%s", device.c_str());
  std::snprintf(s.port, sizeof s.port, "%s", port.c_str());
}

// Lets Cancel and repainting through while a job prints; false once cancelled.
bool PrintAbortProc() {
  if (job && !job->cancelled) PumpPendingMessages();
  // Tested again after the pump, because a Cancel handled there sets the flag. Without a job the
  // answer is true.
  return !(job && job->cancelled);
}

INT_PTR PrintAbortDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      return 1;
    // Any command from the dialog counts as Cancel, whichever control sends it. The flag alone is
    // set; the body stops when it next asks.
    case WM_COMMAND:
      if (job) job->cancelled = true;
      return 1;
    case kAbortSetPrinter: {
      const int kind = job ? job->kind : 0;
      SetDlgItemText(dialog, 101, Text(kind >= 0 && kind <= 3 ? kTextPrintingKind + kind : kTextPrintingOther));
      SetDlgItemText(dialog, 102, Text(kTextPrintingOn));
      const PrinterSetting s = PrintSettingOfKind(SettingOf(kind), kind);
      SetDlgItemText(dialog, 103, FormatText(Text(kTextPrinterAndPort), FieldText(s.device, sizeof s.device).c_str(),
                                             FieldText(s.port, sizeof s.port).c_str()));
      // The page line stays empty until the first kAbortSetPage.
      SetDlgItemText(dialog, 105, "");
      return 1;
    }
    case kAbortSetPage: {
      const int kind = job ? std::clamp(job->kind, 0, 3) : 0;
      SetDlgItemText(dialog, 105, FormatText(Text(kTextPageOfKind + kind), static_cast<int>(wParam)));
      if (lParam) PrintAbortProc();
      return 1;
    }
  }
  return 0;
}

// Reads the owner from the job, so it must run before FreePrintJob. The main frame is touched only
// when the request asked for it.
void EnableOwners(bool enable) {
  if (!job) return;
  if (job->owner) EnableWindow(job->owner, enable);
  if (job->disableMainFrame) {
    const HWND frame = GetMainFrameWindow();
    if (frame) EnableWindow(frame, enable);
  }
}

// Prints date and time on the left, the page number on the right and the titles centred below. On
// paper this runs for each page; in an RTF file the same lines go into a header group, with tab
// stops in place of aligned boxes and a page field in place of the number.
int PrintStandardHeader(PrintDc* dc, const QFont& font, const QFont& bold, const QFont& boldUnderline, int kind) {
  const bool rtf = RtfModeActive();
  if (rtf) {
    if (!BeginRtfGroup() || !WriteRtfControlWord("header")) return 1;
    ClearRtfTabStops();
    RtfTabStopTable.positions[0] = GetRtfRightTab(dc);
    RtfTabStopTable.right[0] = true;
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 1, RtfTabStopTable)) return 1;
  }
  int year, month, day, weekday, hour, minute, second, hundredths;
  GetToday(&year, &month, &day, &weekday);
  GetTimeOfDay(&hour, &minute, &second, &hundredths);
  char date[kDateTextSize];
  char time[kDateTextSize];
  FormatDateText(date, year, month, day, kDateLongForm | kDateWeekday);
  FormatTimeText(time, hour, minute, second, 0);
  const std::string stamp = std::string(date) + " " + time;

  if (rtf && !SetRtfFontForPrintKind(kind, true, false, false)) return 1;
  // x and y stay, so the page number can follow at the right end of the same line.
  if (PrintFormattedText(&bold, dc, kind, stamp, kPrintAlignLeft)) return 1;
  if (rtf) {
    if (!WriteRtfTabs(1) || !WriteRtfText(Text(kTextRtfPageWord)) || !FlushRtfBuffer(false) ||
        !WriteRtfRawText(Text(kTextRtfPageField)) || !SetRtfFontForPrintKind(kind, false, false, false))
      return 1;
    if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
  } else if (PrintFormattedTextLine(&bold, dc, kind, FormatText(Text(kTextPageNumber), job->pageNumber),
                                    kPrintAlignRight)) {
    return 1;
  }
  if (AdvancePrintLines(&font, dc, kind, 1)) return 1;

  if (rtf) {
    ClearRtfTabStops();
    RtfTabStopTable.positions[0] = GetRtfCenterTab(dc);
    RtfTabStopTable.centre[0] = true;
    if (!WriteRtfParagraphTabs(kRtfDefaultTab, 1, RtfTabStopTable)) return 1;
  }
  bool anyTitle = false;
  for (const std::string* title : {&job->title1, &job->title2, &job->title3}) {
    // An empty title takes no line.
    if (title->empty()) continue;
    anyTitle = true;
    if (rtf && (!WriteRtfTabs(1) || !SetRtfFontForPrintKind(kind, true, true, false))) return 1;
    // The title may be the last thing on the page: the plain font follows before the
    // paragraph mark the line advance writes.
    if (PrintFormattedText(&boldUnderline, dc, kind, *title, kPrintAlignCentre)) return 1;
    if (rtf && !SetRtfFontForPrintKind(kind, false, false, false)) return 1;
    if (AdvancePrintLines(&boldUnderline, dc, kind, 1)) return 1;
  }
  if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
  // The second blank line stands in for a header callback that would follow. Two titles without a
  // callback move 6 lines down: stamp, blank, two titles, two blanks. With a callback it is 5, and
  // without titles 3.
  if (anyTitle && !job->header && AdvancePrintLines(&font, dc, kind, 1)) return 1;
  if (rtf && !EndRtfGroup()) return 1;
  return 0;
}

// Page measures in device units. The physical size is the whole paper and the offsets say where
// the printable area starts on it.
struct PageGeometry {
  int dpiX = 0, dpiY = 0;
  int offsetX = 0, offsetY = 0;
  int physicalWidth = 0, physicalHeight = 0;
  int printableWidth = 0, printableHeight = 0;
};

PageGeometry GeometryOf(QPaintDevice* device) {
  PageGeometry g;
  g.dpiX = device->logicalDpiX();
  g.dpiY = device->logicalDpiY();
  g.printableWidth = device->width();
  g.printableHeight = device->height();
  int width = 0, height = 0;
  GetPhysicalPageMetrics(device, &g.offsetX, &width, &g.offsetY, &height);
  // GetPhysicalPageMetrics returns the paper less the offset, so adding it back gives the whole
  // width.
  g.physicalWidth = width + g.offsetX;
  g.physicalHeight = height + g.offsetY;
  return g;
}

// A font the caller supplied stays in its holder; one made here is removed, so that the next job
// makes its own for its own device.
void ReleaseJobFont(std::optional<QFont>* holder) {
  if (engineOwnsFont && holder) holder->reset();
  engineOwnsFont = false;
}

// Why a printout cannot go into the file: the folder is missing, is a file, or may
// not be written, or the file may not; else what the system says.
std::string PrintFileProblem(const QString& file) {
  // The tests go from the folder to the file, so the first message names the outermost obstacle.
  // An empty result means that the file could be opened and the cause lies elsewhere.
  const QFileInfo info(file);
  const QFileInfo folder(info.absolutePath());
  const std::string folderText = QStringToAnsi(QDir::toNativeSeparators(folder.filePath()));
  if (!folder.exists()) return FormatText(Text(kTextNoSuchFolder), folderText.c_str());
  if (!folder.isDir()) return FormatText(Text(kTextNotAFolder), folderText.c_str());
  if (!folder.isWritable()) return FormatText(Text(kTextFolderReadOnly), folderText.c_str());
  if (info.exists() && !info.isWritable()) return Text(kTextFileReadOnly);
  QFile probe(file);
  // Taken before opening, because opening for append creates a missing file. Such a file is
  // removed again, and append mode leaves the contents of an existing one alone.
  const bool existed = info.exists();
  if (probe.open(QIODevice::Append)) {
    probe.close();
    if (!existed) probe.remove();
    return {};
  }
  return QStringToAnsi(probe.errorString());
}

// The document could not begin: a file named for the printout is named with the
// reason, any other failure is the printer's.
void ReportDocumentFailed(const QPrinter& printer) {
  const QString file = printer.outputFileName();
  if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
    std::string reason = PrintFileProblem(file);
    // Without a reason from the file, the general message below is shown.
    if (!reason.empty()) {
      ShowInfoMessage(kTextFileNotWritten, QStringToAnsi(QDir::toNativeSeparators(file)).c_str(), reason.c_str());
      return;
    }
  }
  ShowInfoMessage(kTextDocumentFailed);
}

// Modes 1 and 5.
int PrintOnPaper(std::optional<QFont>* holder) {
  // The owner is disabled while the job prints, which takes the keyboard from it.
  KeyboardReturn keyboard(job->owner, true);
  // Left over from an earlier job otherwise, and it would make this one return 1.
  printFailed = false;
  const int kind = job->kind;
  // A reference, so the default printer filled in below stays in the user's settings; the printer
  // itself is made from the separate copy in `used`.
  auto& setting = SettingOf(kind);
  FillDefaultPrinter(setting);
  ConvertMetricPrintSettings(kind);
  job->pageNumber = 1;

  const PrinterSetting used = PrintSettingOfKind(setting, kind);
  std::unique_ptr<QPrinter> printer = CreatePrinterDeviceContext(used, job->draft, false, PrinterPurpose::kPrint);
  if (!printer) {
    // Without a printer the pages go to a PDF file the user names.
    std::string file;
    const int chosen = ChoosePrintFile(job->owner, &file);
    if (chosen == 1) {
      // The chosen file is set just for creating this printer and the earlier one is put back, so
      // that later jobs are not sent to the same file.
      const std::string previous = PrinterOutputFile();
      SetPrinterOutputFile(file);
      printer = CreatePrinterDeviceContext(used, job->draft, false, PrinterPurpose::kPrint);
      SetPrinterOutputFile(previous);
    }
    if (!printer) {
      // A 0 from ChoosePrintFile ends the job without a message.
      if (chosen != 0) ShowInfoMessage(kTextNoPrinter);
      FreePrintJob();
      return 1;
    }
  }
  job->dcFromDeviceMode = true;
  int dpiX = 0, dpiY = 0;
  // Sets the margins and the start position, and returns non-zero when the margins leave no room
  // or the user declines to go on.
  if (ComputePrintArea(printer.get(), kind, &dpiX, &dpiY)) {
    FreePrintJob();
    return 1;
  }
  job->unitsPerPoint = UnitsPerPointOf(printer.get());
  std::optional<QFont> ownFont;
  // A caller without a holder gets a local one, so the rest can rely on a holder that lasts until
  // the job is done.
  if (!holder) holder = &ownFont;
  if (!holder->has_value()) {
    *holder = CreatePrintFont(kind, printer.get(), false, false, false, 1.0);
    engineOwnsFont = true;
  }

  job->cancelled = false;
  abortDialog = CreateDialogParam(GetResourceModule(), ResourceId::Named("PrintAbortParam"), job->owner,
                                  PrintAbortDialogProc, 0);
  // The job runs without a progress dialog if it could not be created, which is why each use tests
  // the handle.
  if (abortDialog) ShowWindow(abortDialog, true);
  // Comes after the dialog is shown, so that Cancel stays within reach while the owner is
  // disabled.
  EnableOwners(false);

  QPainter painter;
  if (!painter.begin(printer.get())) {
    ReportDocumentFailed(*printer);
    // The job still passes through the cleanup below, which enables the owners and returns 1.
    printFailed = true;
  } else {
    jobPrinter = printer.get();
    jobFont = &**holder;
    PrintDc dc{&painter, printer.get()};
    // Qt begins the first sheet with the document; label and envelope bodies move to
    // their next sheet themselves.
    if (abortDialog) {
      SendMessage(abortDialog, kAbortSetPrinter, kind, 0);
      const bool pages = kind == kPrintKindReports || kind == kPrintKindOther;
      // Reports and other prints start by showing page 1 and let waiting messages through. The
      // remaining kinds start at 0, and their count can be set through ShowPrintedCount.
      SendMessage(abortDialog, kAbortSetPage, pages ? 1 : 0, pages ? 1 : 0);
    }
    // A Cancel pressed while the dialog was being filled stops the job before anything is printed,
    // and a header that says stop keeps the body from running.
    if (!job->cancelled && PrintPageHeader(&dc, **holder, kind) == 0 && job->body)
      job->body(&dc, kind, job->unitsPerPoint, **holder, job->parameters);
    // A cancelled or failed document is dropped, not finished.
    if (job->cancelled || printFailed) printer->abort();
    // Ending the painter finishes the document, so a late printer error shows up here. After a
    // cancel it is not counted as a failure.
    if (!painter.end() && !job->cancelled) printFailed = true;
  }
  jobPrinter = nullptr;
  jobFont = nullptr;
  ReleaseJobFont(holder);
  // The owner is enabled before the dialog is destroyed, so that it can take the keyboard back.
  EnableOwners(true);
  if (abortDialog) DestroyWindow(abortDialog);
  abortDialog = HWND();
  // Worked out before FreePrintJob, which destroys the cancelled flag.
  const int result = (printFailed || job->cancelled) ? 1 : 0;
  FreePrintJob();
  return result;
}

}  // namespace

PrintJob* CurrentPrintJob() { return job.get(); }
bool PrintPreviewActive() { return previewActive; }
void SetPrintFailed() { printFailed = true; }
bool PrintFailed() { return printFailed; }

// Moves to the next sheet without a header, new margins or a change of position, for bodies that
// lay out sheets themselves. False means stop: the printer failed, there is no job, or a preview
// is past the page it shows. In RTF files it does nothing and returns true.
bool BeginNextPrintSheet() {
  if (!job) return false;
  if (previewActive) {
    ++job->pageNumber;
    return job->pageNumber <= previewPageToRender;
  }
  if (RtfModeActive()) return true;
  if (!jobPrinter || !jobPrinter->newPage()) {
    printFailed = true;
    return false;
  }
  ++job->pageNumber;
  return true;
}

// True tells the caller to stop. The message lets a waiting Cancel through first, so the returned
// flag already includes it.
bool ShowPrintedCount(int count) {
  if (!job) return true;
  if (abortDialog) SendMessage(abortDialog, kAbortSetPage, count, 1);
  return job->cancelled;
}
HWND PrintAbortDialog() { return abortDialog; }
void SetPrintPreviewOpener(std::function<bool(HWND owner)> opener) { previewOpener = std::move(opener); }

// RTF output is written, not drawn; paper draws each page; a preview draws the one page being
// rendered.
bool PrintDrawsNow() {
  if (RtfModeActive()) return false;
  if (!previewActive) return true;
  return job && job->pageNumber == previewPageToRender;
}

void FreePrintJob() {
  job.reset();
  // The preview's copy of the job font has no use once the job is gone.
  if (!previewReference) previewFont.reset();
}

// Takes effect with the next header printed. Without a job the callback is dropped.
void SetPageHeaderCallback(PageHeaderCallback callback) {
  if (job) job->header = std::move(callback);
}

int RunPrintJob(PrintJobRequest request) {
  engineOwnsFont = false;
  // Also cleared for a kept preview, so that printing it on paper draws all its pages and uses the
  // real printer.
  previewActive = request.mode == kPrintPreview;
  // Prints the job the preview left behind with the preview's font, and takes nothing else from
  // the request. If the preview font is empty, PrintOnPaper makes one for the printer.
  if (request.mode == kPrintKeptPreview) {
    if (!job) return 1;
    return PrintOnPaper(&previewFont);
  }
  // A preview begins with a fresh job; the other modes reuse an existing one and overwrite the
  // fields below.
  if (request.mode == kPrintPreview) FreePrintJob();
  if (!job) job = std::make_unique<PrintJob>();
  job->owner = request.owner;
  job->disableMainFrame = request.disableMainFrame;
  job->kind = request.kind;
  job->dcFromDeviceMode = false;
  job->draft = request.draft;
  job->newPageGuard = false;
  job->standardHeader = request.standardHeader;
  // Titles are cut to 254 characters.
  job->title1 = request.title1.substr(0, 254);
  job->title2 = request.title2.substr(0, 254);
  job->title3 = request.title3.substr(0, 254);
  job->header = std::move(request.header);
  job->body = std::move(request.body);
  // From here on the request's header, body and parameters are moved out, and the job holds them.
  job->parameters = std::move(request.parameters);

  switch (request.mode) {
    case kPrintPreview: {
      // The preview keeps a font of its own: the caller's variable may be gone when
      // the pages are drawn.
      previewFont.reset();
      if (request.fontHolder && request.fontHolder->has_value()) previewFont = **request.fontHolder;
      if (!request.disableMainFrame) {
        // A preview opened from a modal dialog: the keyboard's place is noted, the main frame is
        // enabled and the dialog is hidden until RestorePreviewOwner undoes it.
        previewSavedFocus = GetFocus();
        const HWND frame = GetMainFrameWindow();
        // EnableWindow returns non-zero when the window was disabled before the call.
        previewFrameWasDisabled = frame && EnableWindow(frame, true);
        if (request.owner) ShowWindow(request.owner, false);
      }
      // When no preview opens, the window changes are undone at once, since EndPrintPreview may
      // not follow.
      if (!previewOpener || !previewOpener(request.owner)) {
        previewActive = false;
        if (!request.disableMainFrame) RestorePreviewOwner(request.owner);
        FreePrintJob();
        return 1;
      }
      // The job is kept for the preview, which renders its pages from it after this returns.
      return 0;
    }
    case kPrintToRtfFile:
    case kPrintRtfByMail: {
      const int result = RunRtfExport(request);
      FreePrintJob();
      return result;
    }
    default:
      return PrintOnPaper(request.fontHolder);
  }
}

// Returns 1 when printing has to stop. The guard refuses a page break asked for while one is under
// way, as by a header too tall for its page, which would otherwise recurse without end. After a
// return of 1 from inside the break it stays set, so further breaks are refused too, until
// RunPrintJob or RenderPreviewPage clears it.
int StartNewPrintPage(const QFont* font, PrintDc* dc, int kind) {
  if (!job || job->newPageGuard) return 1;
  job->newPageGuard = true;
  if (RtfModeActive()) {
    ++job->pageNumber;
    SetBusyText(4, FormatText(Text(kTextRtfBusyPage), job->pageNumber).c_str());
    // A stop from the busy window cancels the export.
    if (PumpBusyMessages()) {
      job->cancelled = true;
      return 1;
    }
    if (!FlushRtfBuffer(true)) return 1;
  } else {
    if (!previewActive && jobPrinter) {
      const auto& s = SettingOf(kind);
      // The bin of the other pages takes over once, when page 2 begins.
      if (job->pageNumber + 1 == 2 && s.binOther && s.binOther != s.binFirst)
        ApplyPrinterSetting(jobPrinter, s, job->draft, true);
      // The bin is changed before this call, so that it already applies to the sheet that begins
      // here.
      if (!jobPrinter->newPage()) {
        printFailed = true;
        return 1;
      }
    }
    ++job->pageNumber;
    if (!previewActive) {
      if (abortDialog) SendMessage(abortDialog, kAbortSetPage, job->pageNumber, 1);
      if (jobPrinter && ComputePrintArea(jobPrinter, kind, nullptr, nullptr)) return 1;
    }
  }
  job->x = job->left;
  job->y = job->top;
  // The new page's line height comes from its own fonts, not from a taller one used on the page
  // before.
  job->lineHeight = 0;
  if (!RtfModeActive()) {
    // The job's font goes first, so that a break in the middle of bold or small text does not
    // change the header. RTF pages skip this, as their header is not printed again with each page.
    const QFont* headerFont = jobFont ? jobFont : font;
    if (headerFont && PrintPageHeader(dc, *headerFont, kind)) return 1;
  }
  job->newPageGuard = false;
  // Ends a preview's body once the shown page is complete: for page 3, the start of page 4 returns
  // 1, and AdvancePrintLines turns that into a cancel.
  if (previewActive && job->pageNumber > previewPageToRender) return 1;
  return job->cancelled ? 1 : 0;
}

// Prints the standard header, then the job's own callback, which is skipped if the first said
// stop. It also gives the line height its first value, so the body's first line advance has a real
// size.
int PrintPageHeader(PrintDc* dc, const QFont& font, int kind) {
  if (!job) return 1;
  const QFontMetrics metrics(font, dc->device);
  job->lineHeight = std::max(job->lineHeight, metrics.height() + metrics.leading());
  // The bold fonts are built from the kind's setting, not from the font passed in, so a caller's
  // own font affects just the plain text.
  const QFont bold = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
  const QFont boldUnderline = CreatePrintFont(kind, dc->device, true, true, false, 1.0);
  int result = 0;
  if (job->standardHeader) result = PrintStandardHeader(dc, font, bold, boldUnderline, kind);
  if (result == 0 && job->header)
    result = job->header(dc, kind, job->unitsPerPoint, font, bold, boldUnderline, job->parameters);
  return result;
}

// Turns the margins into job limits in device units and puts x and y at the top left. Margins are
// hundredths of an inch from the paper's edge, while coordinates start at the printable area: a
// margin of 50 at 600 dpi is 300 units, and with an offset of 100 the left limit is 200.
int ComputePrintArea(QPaintDevice* device, int kind, int* dpiXOut, int* dpiYOut) {
  if (!job || !device) return 1;
  int top, bottom, left, right;
  if (kind == kPrintKindLabels) {
    top = UserRecordBuffer.user.labelSheet.topMargin;
    left = UserRecordBuffer.user.labelSheet.leftMargin;
    // Label sheets set no right or bottom margin, so those limits are the paper's edges.
    bottom = right = 0;
  } else {
    const auto& s = SettingOf(kind);
    top = s.topMargin;
    bottom = s.bottomMargin;
    left = s.leftMargin;
    right = s.rightMargin;
  }
  const PageGeometry g = GeometryOf(device);
  if (dpiXOut) *dpiXOut = g.dpiX;
  if (dpiYOut) *dpiYOut = g.dpiY;
  job->right = g.physicalWidth - right * g.dpiX / 100 - g.offsetX;
  job->bottom = g.physicalHeight - bottom * g.dpiY / 100 - g.offsetY;
  job->left = left * g.dpiX / 100 - g.offsetX;
  job->top = top * g.dpiY / 100 - g.offsetY;
  job->x = job->left;
  job->y = job->top;
  // Previews and labels skip both checks, so rendering a preview page does not bring up a message.
  if (!previewActive && kind != kPrintKindLabels) {
    // An area without width or height cannot be printed on, so there is no choice to go on.
    if (job->right - job->left <= 0 || job->bottom - job->top <= 0) {
      ShowInfoMessage(kTextMarginsOutside);
      return 1;
    }
    // Margins reaching into the unprintable edge are allowed if the user agrees; the second button
    // is the default.
    if (job->left < 0 || job->top < 0 || job->bottom > g.printableHeight || job->right > g.printableWidth) {
      if (!AskOkCancel(kTextMarginsOutside, MB_DEFBUTTON2)) return 1;
    }
  }
  job->lineHeight = 0;
  return 0;
}

// Prepares the kept job for rendering and returns the printer to measure on, or null. The printer
// stays owned here until EndPrintPreview.
QPrinter* BeginPrintPreview(bool* failed) {
  if (failed) *failed = false;
  engineOwnsFont = false;
  printFailed = false;
  if (!job) {
    if (failed) *failed = true;
    return nullptr;
  }
  auto& setting = SettingOf(job->kind);
  FillDefaultPrinter(setting);
  ConvertMetricPrintSettings(job->kind);
  job->pageNumber = 1;
  previewReference =
      CreatePrinterDeviceContext(PrintSettingOfKind(setting, job->kind), job->draft, false, PrinterPurpose::kMeasure);
  if (!previewReference) {
    if (failed) *failed = true;
    return nullptr;
  }
  job->dcFromDeviceMode = true;
  // Set before ComputePrintArea, which leaves out its margin messages for a preview.
  previewActive = true;
  if (ComputePrintArea(previewReference.get(), job->kind, nullptr, nullptr)) {
    previewReference.reset();
    return nullptr;
  }
  job->unitsPerPoint = UnitsPerPointOf(previewReference.get());
  if (!previewFont) {
    previewFont = CreatePrintFont(job->kind, previewReference.get(), false, false, false, 1.0);
    // Marks the font as made for this reference printer, so that EndPrintPreview drops it; a copy
    // of the caller's font is kept.
    engineOwnsFont = true;
  }
  job->cancelled = false;
  return previewReference.get();
}

// Runs the whole body from the first page for each page shown, so the body must be repeatable. The
// result is the page number reached: asking for page 3 returns 4 when more follows, and 2 when the
// document ends on page 2. It returns 0 when the preview is not ready.
int RenderPreviewPage(QPainter* painter, int page) {
  if (!job || !previewReference || !previewFont) return 0;
  // Envelopes count from 0, so that their first BeginNextPrintSheet makes it page 1.
  job->pageNumber = job->kind == kPrintKindEnvelopes ? 0 : 1;
  previewPageToRender = page;
  printFailed = false;
  // The render before this one usually ended by setting the cancelled flag, and it may have left
  // the guard set; either would stop this one early.
  job->cancelled = false;
  job->newPageGuard = false;
  const bool wasActive = previewActive;
  previewActive = true;
  // Puts the position back to the top left and the line height to 0, as the last render left them
  // wherever it stopped.
  ComputePrintArea(previewReference.get(), job->kind, nullptr, nullptr);
  job->unitsPerPoint = UnitsPerPointOf(previewReference.get());
  PrintDc dc{painter, previewReference.get()};
  jobFont = &*previewFont;
  if (PrintPageHeader(&dc, *previewFont, job->kind) == 0 && job->body)
    job->body(&dc, job->kind, job->unitsPerPoint, *previewFont, job->parameters);
  jobFont = nullptr;
  previewActive = wasActive;
  return job->pageNumber;
}

// Restores the windows while the job still names its owner, then drops the reference printer and a
// font made for it. The job itself stays, so that RunPrintJob can print it in the kept-preview
// mode.
void EndPrintPreview() {
  if (job && !job->disableMainFrame) RestorePreviewOwner(job->owner);
  if (engineOwnsFont) previewFont.reset();
  engineOwnsFont = false;
  previewReference.reset();
  previewActive = false;
}
