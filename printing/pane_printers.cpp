/*
 * Prints the entry shown in the Notes or Categories pane, followed by its notes or its field
 * values. The pane's print function checks the user's right and that an entry is shown, gathers a
 * PaneJob, asks for the output and hands both to RunReportCopies. The body callback then gets the
 * job back out of the std::any, and WithEntryFile opens the files, prints the entry block and runs
 * the part that differs. InstallPanePrinters must run before the panes can reach these functions.
 */
#include "printing/pane_printers.h"

#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "printing/detail_report.h"
#include "printing/notes_report.h"
#include "printing/print_helpers.h"
#include "printing/report_dialogs.h"

namespace {

constexpr int kNotesPaneTitle = 381;
constexpr int kFieldValuesPaneTitle = 577;
constexpr int kLabelWidthText = 608;

// Holds copies, not pointers into the pane, so the printing does not depend on the list's rows
// staying in place.
struct PaneJob {
  std::string id;
  uint16_t contact = 0;
  std::vector<NoteItem> notes;  // the notes pane's rows to print
};

// The entry's block, a rule and one empty line.
int PrintPaneEntry(const ReportPrint& p, const PaneJob& job) {
  EntryRecord entry;
  if (ReadReportEntry(job.id, job.contact, &entry) != 0) return 1;
  if (PrintReportEntryBlock(p, entry) || AdvancePrintLines(p.font, p.dc, p.kind, 1)) return 1;
  const QPen pen = CreatePrintPen(p.kind, 2);
  DrawHorizontalRule(p.dc, &pen);
  return AdvancePrintLines(p.font, p.dc, p.kind, 1);
}

// Opens the entry file and the second file around the printing and closes what it opened on each
// path. The result is 0 when all was printed, 1 when a file did not open or the printing stopped.
template <typename Print>
int WithEntryFile(PrintDc* dc, int kind, const QFont& font, const PaneJob& job, DataFileNumber second, Print print) {
  QFont bold = font;
  bold.setBold(true);
  const ReportPrint p{dc, &font, &bold, kind};
  if (OpenReportFile(kEntryFile, 0) != 0) return 1;
  int stop = 1;
  if (OpenReportFile(second, 0) == 0) {
    // The || skips the pane's own part when the entry block stopped, and turns a nonzero result
    // into 1.
    stop = PrintPaneEntry(p, job) || print(p);
    CloseDataFile(second, MainFileTable());
  }
  CloseDataFile(kEntryFile, MainFileTable());
  return stop;
}

int NotesPaneBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto& job = std::any_cast<const PaneJob&>(parameters);
  return WithEntryFile(dc, kind, font, job, kNoteFile,
                       [&](const ReportPrint& p) { return PrintNotesWithHeadings(p, job.notes, false, nullptr); });
}

int FieldValuesPaneBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto& job = std::any_cast<const PaneJob&>(parameters);
  return WithEntryFile(dc, kind, font, job, kFieldValueFile, [&](const ReportPrint& p) {
    const int width = MeasureTextColumns(dc, &font, GetText(kLabelWidthText)) + 5;
    return PrintFieldValueLines(p, job.id, job.contact, 2 * width);
  });
}

// The marked rows of the pane's list, or all of them when none is marked.
std::vector<NoteItem> PaneNotes(HWND list) {
  std::vector<NoteItem> all, marked;
  // BindListWindowList changes the current item list, so the caller's is pushed first and popped
  // after the loop, even when binding fails.
  if (!PushItemList()) return all;
  if (BindListWindowList(list)) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      const auto* row = static_cast<const NoteRow*>(node->data);
      if (!row) continue;
      const NoteItem item{row->position, row->date, row->time};
      all.push_back(item);
      if (node->flags & kItemMarked) marked.push_back(item);
    }
  }
  PopItemList();
  return marked.empty() ? all : marked;
}

}  // namespace

int PrintNotesPane(HWND list, HWND owner) {
  if (!HasWindowRight(kNotesRightsWord) || !NotesShownEntryId[0]) return 0;
  // The marks are read before the dialog opens, so they count as they stood when printing was
  // asked for.
  PaneJob job{NotesShownEntryId, NotesShownContact, PaneNotes(list)};
  ReportOutput output;
  if (!RunReportOutputDialog(owner, &output)) return 0;
  return RunReportCopies(list, output, GetText(kNotesPaneTitle), {}, &NotesPaneBody, job);
}

int PrintFieldValuesPane(HWND pane, HWND owner) {
  if (!HasWindowRight(kCategoriesRightsWord) || !FieldValuesPaneEntry.id[0]) return 0;
  PaneJob job{FieldValuesPaneEntry.id, FieldValuesPaneEntry.contact, {}};
  ReportOutput output;
  if (!RunReportOutputDialog(owner, &output)) return 0;
  return RunReportCopies(pane, output, GetText(kFieldValuesPaneTitle), {}, &FieldValuesPaneBody, job);
}

void InstallPanePrinters() {
  SetNotesPanePrinter(&PrintNotesPane);
  SetFieldValuesPanePrinter(&PrintFieldValuesPane);
}
