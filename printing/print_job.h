#pragma once
// The print job engine. A caller describes a printout once (output mode, print kind,
// owner window, titles, font, a page header and a page body callback, and a
// parameter structure of its own) and runs it with RunPrintJob. The engine opens
// the kind's printer, works out the print area from the kind's margins, shows a
// progress dialog with Cancel, prints the standard page header, and calls the body,
// which prints through the helpers of print_helpers.h; they break pages themselves
// and the engine prints the header again on each page. The same job goes to an RTF
// file (rtf_writer.h), an RTF file sent by mail, or the print preview, which lays
// the job out again for each page it shows. Only one job exists at a time.
//
// Positions are device units of the printer: the job's x and y start at the
// printable area's top-left corner.

#include "platform/ui/window_handle.h"

#include <QFont>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QPaintDevice;
class QPrinter;

enum PrintOutputMode {
  kPrintToPrinter = 1,
  kPrintToRtfFile = 2,
  kPrintRtfByMail = 3,
  kPrintPreview = 4,
  kPrintKeptPreview = 5,  // the job kept by the last preview, on the printer
};

// Selects the PrinterSetting and the print colour. Labels and envelopes start and end
// their sheets themselves.
enum PrintKind {
  kPrintKindReports = 0,
  kPrintKindOther = 1,
  kPrintKindLabels = 2,
  kPrintKindEnvelopes = 3,
};

// What the job prints on. `device` is what text is measured on (the printer, also
// while previewing and in RTF files); `painter` draws, and is null where nothing is
// drawn (RTF files). Callbacks get the address of the job's PrintDc so that the
// engine may exchange what it holds between pages.
struct PrintDc {
  QPainter* painter = nullptr;
  QPaintDevice* device = nullptr;
};

// Each caller passes its own parameter structure in `parameters` (a std::any holding
// it by value); the callbacks read it back with std::any_cast of the same type. The
// engine keeps the copy for the life of the job and never looks inside.
using PageHeaderCallback = std::function<int(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font,
                                             const QFont& bold, const QFont& boldUnderline, std::any& parameters)>;
using PageBodyCallback =
    std::function<int(PrintDc* dc, int kind, int unitsPerPoint, const QFont& font, std::any& parameters)>;

struct PrintJobRequest {
  int mode = kPrintToPrinter;
  // Modes 2 and 3: the RTF file (Windows-1252); emptied when the export ends.
  std::string* rtfPath = nullptr;
  HWND owner;
  bool disableMainFrame = true;  // false: the owner is a modal dialog over the main frame
  int kind = kPrintKindReports;
  bool standardHeader = true;
  bool draft = false;
  std::string title1, title2, title3;  // Windows-1252; empty: no title
  // The caller's font, or empty: the engine makes the kind's font for the job and
  // empties the holder again at the end. May be null (same as empty).
  std::optional<QFont>* fontHolder = nullptr;
  PageHeaderCallback header;
  PageBodyCallback body;
  std::any parameters;
};

struct PrintJob {
  HWND owner;
  bool disableMainFrame = true;
  int kind = 0;
  bool dcFromDeviceMode = false;
  bool draft = false;
  bool newPageGuard = false;  // a nested request for a new page is refused
  bool cancelled = false;
  int pageNumber = 0;
  int x = 0, y = 0;
  // The tallest line (height plus external leading) measured since the page began.
  int lineHeight = 0;
  int left = 0, top = 0, bottom = 0, right = 0;
  bool standardHeader = true;
  int unitsPerPoint = 0;
  std::any parameters;
  std::string title1, title2, title3;
  PageHeaderCallback header;
  PageBodyCallback body;
};

// 0 when the job ran to its end (mode 4: once the preview is up), non-zero when it
// failed or was cancelled.
int RunPrintJob(PrintJobRequest request);

// The job in progress, or null.
PrintJob* CurrentPrintJob();
void FreePrintJob();
// The header callback from the next page on (column headings a body printed itself).
void SetPageHeaderCallback(PageHeaderCallback callback);

// Ends the page and begins the next; returns the job's cancelled flag (and 1 while
// previewing once the page to show has been passed).
int StartNewPrintPage(const QFont* font, PrintDc* dc, int kind);
// The standard header (when the job asks for it) and the header callback; non-zero
// stops the job.
int PrintPageHeader(PrintDc* dc, const QFont& font, int kind);
// The print area of the kind's margins on the device; 0, or 1 to stop. dpi may be
// null.
int ComputePrintArea(QPaintDevice* device, int kind, int* dpiX, int* dpiY);

// Whether what is drawn now reaches the paper: always when printing, only on the
// page shown while previewing, never in RTF files.
bool PrintDrawsNow();
bool PrintPreviewActive();
// Marks the job failed (a page or document operation went wrong).
void SetPrintFailed();
bool PrintFailed();

// Labels and envelopes turn their sheets themselves. On paper the first sheet is
// open with the document and each call begins the next (false, and the job failed,
// when the printer refuses); while previewing it counts the page and answers false
// once the page shown has been passed.
bool BeginNextPrintSheet();
// The progress dialog shows how many labels or envelopes have been printed, and
// gives Cancel its chance; the job's cancelled flag.
bool ShowPrintedCount(int count);

// The progress dialog of the job on paper, null when none (tests press its Cancel).
HWND PrintAbortDialog();

// ---- Preview -----------------------------------------------------------------------
// The preview's reference printer (measured on), or null when none can be made; the
// failure flag is set then, and the viewer shows message 214.
QPrinter* BeginPrintPreview(bool* failed);
// Lays the job out up to `page`, drawing only that page with `painter` (in device
// units of the reference printer). Returns the last page number reached: larger
// than `page` when another page follows.
int RenderPreviewPage(QPainter* painter, int page);
void EndPrintPreview();

// Whom mode 4 asks to show the kept job: the active data window's view opens its
// print preview. Filled by the program's wiring (the preview window of this
// library); default: nobody, and the preview cannot start.
void SetPrintPreviewOpener(std::function<bool(HWND owner)> opener);
