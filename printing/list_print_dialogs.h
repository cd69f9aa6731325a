#pragma once
// The questions a list print asks before its job runs: which entries (the current
// one or all listed ones), and the options of the list report (output, copies,
// draft, header, title, table or record layout, field names, totals). Every print
// option dialog shares the output group: printer, preview, RTF file and RTF file by
// e-mail, of which only the printer prints several copies.
//
// The screens run through RunPrintDialog, so a program without a user puts its own
// runner in place; the question for the RTF file's name is a seam for the same
// reason.

#include "core/date_time.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_handle.h"
#include "printing/print_job.h"

#include <functional>
#include <vector>
#include <string>

inline constexpr UINT kPrintScopeDialog = 36450;
inline constexpr UINT kListReportDialog = 186;
inline constexpr UINT kPrintCopiesDialog = 190;
inline constexpr UINT kListPrintOptionsDialog = 193;
inline constexpr uint16_t kPrintScopeHelpContext = 51272;
inline constexpr uint16_t kListReportHelpContext = 51261;

// Output choice → PrintOutputMode, in the order of the four buttons.
struct PrintOutputButtons {
  int printer, preview, rtfFile, rtfMail;
};

// What every report's dialog chose about its output.
struct ReportOutput {
  int copies = 1;
  int mode = 1;
  std::string rtfPath;
  bool draft = false;
  bool noHeader = false;
};

// Asks where an RTF output goes: true with the path, false when the user cancelled
// (the dialog stays open). The default asks with a file dialog.
using RtfFileQuestion = std::function<bool(HWND dialog, int mode, std::string* path)>;
RtfFileQuestion SetRtfFileQuestion(RtfFileQuestion question);

// The page set-up of a print kind (0 reports, 2 labels, 3 envelopes), which the
// preferences provide; none: the dialogs' Page Setup buttons do nothing.
void SetPrintPageSetup(std::function<void(HWND owner, int kind)> run);
void RunPrintPageSetup(HWND owner, int kind);

// Runs an option dialog with its help context: 1 for OK, 0 for Cancel or when the
// dialog could not be made (which is reported).
int RunPrintOptionDialog(CDialog& dialog, uint16_t helpContext);

// The output choice changed: the copies field is editable only for the printer
// (otherwise it reads "1"), the option box only where enableOption says. Ids of 0
// are skipped.
void UpdatePrintOutputControls(HWND screen, int labelId, int copiesId, int optionId, bool enableCopies,
                               bool enableOption);
// The shared output group: a click on one of its buttons sets the copies line
// (label, copies, draft) the way the output asks for; other ids do nothing.
void ApplyOutputChoice(HWND screen, const PrintOutputButtons& buttons, int clicked, int labelId, int copiesId,
                       int draftId);
// On OK: the output, the copies, the draft and no-header boxes; false keeps the
// dialog open (the file question was cancelled).
bool ReadReportOutput(HWND screen, const PrintOutputButtons& buttons, int copiesId, int draftId, int noHeaderId,
                      ReportOutput* output);

// On OK: the mode of the checked button and, for the RTF choices, the file; false
// keeps the dialog open.
bool ReadPrintOutputChoice(HWND screen, const PrintOutputButtons& buttons, int* mode, std::string* rtfPath);

// Runs a report (kind 0) once per copy, asking the print scope of the list before
// the first; 0, or the first failure, which ends the copies.
int RunReportCopies(HWND owner, HWND scopeOwner, HWND list, const ReportOutput& output, const std::string& title,
                    PageHeaderCallback header, PageBodyCallback body, const std::any& parameters);

// 0 cancel, non-zero go on. Asks only when the list has several rows and none is
// marked; sets PrintCurrentEntryOnly from the answer.
int AskPrintScope(HWND owner, HWND list);

struct ListReportOptions {
  ReportOutput output;
  std::string title;  // in: the proposed title
  int layout = 0;     // 0 table, 1 record
  bool fieldNames = false;
  bool totals = false;
};
// Non-zero for OK.
int RunListReportDialog(HWND owner, ListReportOptions* options);

// The shared options of the list windows' printouts.
struct PrintCopiesOptions {
  ReportOutput output;
  int layout = 0;            // the list options: 0 or 1 (radio 107 or 108)
  bool extraOption = false;  // the list options: box 109, offered with layout 1
  // What radio 108 and box 109 say when not the Notes' "whole notes" and "with the
  // user": a list of tasks prints details, with addresses; empty keeps the template's.
  std::string detailLabel;
  std::string extraLabel;
};
// Output, copies, draft and header (190). Non-zero for OK.
int RunPrintCopiesDialog(HWND owner, PrintCopiesOptions* options, bool noPreview);
// The same with the layout choice and, when offered, its extra option (193).
int RunListPrintOptionsDialog(HWND owner, PrintCopiesOptions* options, bool offerExtraOption, bool noPreview);
// A dialog of the list options' form (the controls of 193) from another template.
int RunListLayoutChoiceDialog(UINT templateId, uint16_t helpContext, HWND owner, PrintCopiesOptions* options,
                              bool offerExtraOption, bool noPreview);

// ---- Date-range reports ---------------------------------------------------------------
inline constexpr UINT kDateRangePrintDialog = 332;

// The range of all dates: {0, 0, 0} to {9999, 12, 31}. A report of the open range
// prints no range line.
void SetOpenDateRange(CalendarDate* from, CalendarDate* to);
bool IsOpenDateRange(CalendarDate from, CalendarDate to);

// What the date-range dialog chose: the output and the range, inclusive.
struct DateRangePrintOptions {
  ReportOutput output;
  CalendarDate from{}, to{};
};
// Output, copies, draft, header and the range (332): it offers the current month
// and a box for all dates; a start after the end is refused (32876). Non-zero for OK.
int RunDateRangePrintDialog(HWND owner, DateRangePrintOptions* options);

// ---- Opportunity detail printout ------------------------------------------------------
inline constexpr UINT kOpportunityDetailPrintDialog = 349;
// The output and the seven options of the detail printout (349), in the order the
// printout reads them: a rule between opportunities (box 105 left unchecked), then
// boxes 113 to 118. Boxes whose index is in `unavailable` start cleared and disabled.
struct DetailPrintOptions {
  ReportOutput output;
  bool options[7] = {};
  std::vector<int> unavailable;
};
// Non-zero for OK.
int RunOpportunityReportPrintDialog(HWND owner, DetailPrintOptions* options);
