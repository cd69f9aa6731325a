/*
 * Shows the outcome of an entry transfer in a modal dialog and prints what that dialog shows.
 * TransferSummaryFields turns a TransferState into (field, text) pairs, and the dialog procedure
 * writes them into the controls on WM_INITDIALOG. The printout takes the opposite way:
 * SummaryPageCells reads the texts back from the controls and gives them columns, so the window
 * has to exist while it prints. The file-level summary carries the arguments to the dialog
 * procedure and has room for one dialog at a time.
 */
#include "exchange/transfer_summary.h"

#include <algorithm>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "exchange/transfer_state.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "printing/print_helpers.h"
#include "printing/report_entries.h"
#include "printing/rtf_writer.h"

namespace {

constexpr int kSummaryScreen = 159;
constexpr int kSummaryHelpContext = 51331;
constexpr int kPrintButton = 190;
constexpr int kTitleLength = 59;

// The count table: a label field and its four number fields.
constexpr int kCountRows = 10;
// Row r has its label in 115 + r and its numbers in 125 + 4r to 128 + 4r, so row 3 uses label 118
// and fields 137 to 140.
constexpr int kFirstRowLabel = 115;
constexpr int kFirstRowField = 125;
// The heading line of the count table: after the four head lines and two empty ones.
constexpr size_t kTableFirstLine = 6;
// Options: labels 169 to 175 with values 176 to 182, then 184 to 186 with 187 to 189.

struct SummaryScreen {
  // Borrowed from the caller of RunTransferSummaryDialog, which drops the pointer again before it
  // returns.
  const TransferState* state = nullptr;
  std::string targetUser;
  bool direct = true;
};
SummaryScreen summary;

// A label as printed: without trailing blanks and colons.
std::string TrimLabel(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  return text;
}

// Pads with blanks up to the column and appends the text. A line that already reaches past the
// column is not cut: the text then follows directly. "ab" with column 4 becomes "ab", two blanks
// and the text.
std::string Column(std::string line, size_t column, const std::string& text) {
  if (line.size() < column) line.resize(column, ' ');
  return line + text;
}

LRESULT SummaryScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    // Matched by the PopHelpContext in RunTransferSummaryDialog once the modal run is over.
    PushHelpContext(kSummaryHelpContext);
    for (const auto& [field, text] :
         TransferSummaryFields(*summary.state, CurrentUserId, summary.targetUser.c_str(), summary.direct))
      SetDlgItemText(window, field, text);
  } else if (message == WM_COMMAND && LOWORD(wParam) == kPrintButton && HIWORD(wParam) == BN_CLICKED) {
    // The click ends here and is not passed on to PvDefDialogProc.
    PrintTransferSummary(window);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

std::vector<std::pair<int, std::string>> TransferSummaryFields(const TransferState& s, const char* runningUser,
                                                               const char* targetUser, bool direct) {
  std::vector<std::pair<int, std::string>> fields;
  auto number = [&](int field, long value) { fields.emplace_back(field, FormatText("%ld", value)); };
  char time[64] = {};
  fields.emplace_back(103, runningUser);
  fields.emplace_back(105, targetUser);
  FormatTimeText(time, s.startTime.hour, s.startTime.minute, s.startTime.second, kTimeWithSeconds);
  fields.emplace_back(107, time);
  FormatTimeText(time, s.endTime.hour, s.endTime.minute, s.endTime.second, kTimeWithSeconds);
  fields.emplace_back(109, time);
  // The entries row has no deleted count, so field 128 is left out and keeps the template's text.
  number(125, s.entries.added), number(126, s.entries.updated), number(127, s.entries.skipped);
  const TransferCounts* groups[] = {&s.contacts, &s.addresses, &s.values};
  // Three full rows of four numbers: g = 0 fills 129 to 132, g = 2 fills 137 to 140.
  for (int g = 0; g < 3; ++g) {
    const int first = 129 + 4 * g;
    number(first, groups[g]->added), number(first + 1, groups[g]->updated);
    number(first + 2, groups[g]->skipped), number(first + 3, groups[g]->deleted);
  }
  // Documents and notes have no updated count here, which leaves out 142 and 146.
  number(141, s.documents.added), number(143, s.documents.skipped), number(144, s.documents.deleted);
  number(145, s.notes.added), number(147, s.notes.skipped), number(148, s.notes.deleted);
  number(149, s.appointments.added), number(150, s.appointments.updated);
  number(151, s.appointments.skipped), number(152, s.appointments.deleted);
  number(153, s.tasks.added), number(154, s.tasks.updated), number(155, s.tasks.skipped), number(156, s.tasks.deleted);
  number(157, s.definitionsAdded);
  number(161, s.tableValuesAdded);
  number(166, s.newIds);
  // Takes a long so that a masked bit of tablesMask can be passed as it is; a value other than 0
  // picks the "set" text.
  auto option = [&](int field, long set) { fields.emplace_back(field, GetText(set ? kOptionSetText : kOptionClearText)); };
  option(176, s.noteTextSet);
  if (direct) option(177, s.recordChangesInNotes);
  option(178, s.tablesMask & kTransferFieldValues);
  option(179, s.tablesMask & kTransferDocuments);
  option(180, s.tablesMask & kTransferNotes);
  option(181, s.tablesMask & kTransferAppointments);
  option(182, s.tablesMask & kTransferTasks);
  if (direct) option(187, s.replaceDuplicates), option(188, s.synchroniseByStamps);
  option(189, s.stampTransferredEntries);
  return fields;
}

int RunTransferSummaryDialog(HWND owner, const TransferState& state, const char* targetUser, bool direct) {
  // Has to be filled before the screen is loaded and run, because WM_INITDIALOG dereferences
  // state. A null target user becomes an empty text.
  summary = SummaryScreen{&state, targetUser ? targetUser : "", direct};
  PVSCREEN screen = PvLoadScreen(nullptr, kSummaryScreen, owner, &SummaryScreenProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  // The caller's state may go away after this call, so the pointer is not kept.
  summary = SummaryScreen{};
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return static_cast<int>(result);
}

// The order of lines is relied on elsewhere: four head lines and two empty ones put the table
// heading at index 6 (kTableFirstLine), and with wide true each of the ten rows takes one line.
// The RTF table in PrintTransferSummary indexes the lines on that basis.
std::vector<SummaryLine> SummaryPageCells(HWND screen, bool wide) {
  auto text = [&](int field) { return GetDlgItemText(screen, field); };
  std::vector<SummaryLine> lines;
  // Even fields are labels and the next odd one is the value. Cutting the label to 25 characters
  // keeps it clear of the colon at column 26.
  for (int field = 102; field <= 108; field += 2)
    lines.push_back({{0, TrimLabel(text(field)).substr(0, 25)}, {26, " : "}, {29, text(field + 1)}});
  lines.emplace_back();
  lines.emplace_back();
  // Four numbers of 15 columns from column 25 when they fit, else under the label.
  const int from = wide ? 25 : 0;
  SummaryLine heading;
  // Headings stand at 25, 40, 55 and 70 on a wide page, at 0, 15, 30 and 45 on a narrow one.
  for (int i = 0; i < 4; ++i) heading.push_back({from + 15 * i, TrimLabel(text(111 + i))});
  lines.push_back(heading);
  for (int row = 0; row < kCountRows; ++row) {
    SummaryLine label{{0, TrimLabel(text(kFirstRowLabel + row)).substr(0, 25)}};
    SummaryLine numbers;
    for (int i = 0; i < 4; ++i) numbers.push_back({from + 15 * i, text(kFirstRowField + 4 * row + i)});
    if (wide) {
      label.insert(label.end(), numbers.begin(), numbers.end());
      lines.push_back(label);
    } else {
      lines.push_back(label);
      lines.push_back(numbers);
    }
  }
  lines.emplace_back();
  lines.emplace_back();
  lines.push_back({{0, TrimLabel(text(165))}, {31, text(166)}});
  lines.emplace_back();
  auto option = [&](int label, int value) {
    return SummaryLine{{0, TrimLabel(text(label)).substr(0, 30)}, {31, " : "}, {34, text(value)}};
  };
  for (int i = 0; i < 7; ++i) lines.push_back(option(169 + i, 176 + i));
  lines.emplace_back();
  lines.emplace_back();
  for (int i = 0; i < 3; ++i) lines.push_back(option(184 + i, 187 + i));
  return lines;
}

std::vector<std::string> SummaryPageLines(HWND screen, bool wide) {
  std::vector<std::string> out;
  for (const SummaryLine& line : SummaryPageCells(screen, wide)) {
    std::string text;
    for (const auto& [column, cell] : line) text = Column(text, static_cast<size_t>(column), cell);
    out.push_back(text);
  }
  return out;
}

int PrintTransferSummary(HWND screen) {
  std::string title = GetWindowText(screen);
  if (title.size() > kTitleLength) title.resize(kTitleLength);
  PrintCopiesOptions options;
  // Cancelling, or asking for less than one copy, gives the same 0 as a finished printout.
  if (!RunPrintCopiesDialog(screen, &options, false) || options.output.copies < 1) return 0;
  // Returns 1 at the first output call that fails, 0 after the last line.
  auto body = [screen](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
    // Numbers go beside their labels when four columns of 15 fit from column 25.
    const bool rtf = RtfModeActive();
    // The fourth number starts at 25 + 3 * 15 = 70, so if 15 columns fit there, the other three
    // fit too. RTF is forced wide because its table needs label and numbers on one line.
    const bool wide = rtf || ColumnFitsOnLine(&font, dc, kind, 70, 15) != 0;
    const std::vector<SummaryLine> lines = SummaryPageCells(screen, wide);
    for (size_t at = 0; at < lines.size(); ++at) {
      if (rtf && at == kTableFirstLine) {
        // In an RTF file the count table is a table: the label, then the four
        // numbers, cells ending at a third, a half, two thirds, five sixths and the
        // whole of the line.
        const PrintJob* job = CurrentPrintJob();
        // Without a print job the width is 85, the end of the fourth number column (70 + 15). A
        // width of 90 gives the edges 30, 45, 60, 75 and 90.
        const int width = job ? DeviceWidthToColumns(&font, dc, job->right - job->left) : 85;
        const int edges[5] = {width / 3, width / 2, width * 2 / 3, width * 5 / 6, width};
        // Takes the heading and the ten rows, indices 6 to 16, in one go.
        for (; at < kTableFirstLine + 1 + kCountRows; ++at) {
          if (!WriteRtfTableRowStart(dc, &font, 1, edges, 5, at == kTableFirstLine)) return 1;
          SummaryLine cells = lines[at];
          // The heading has four cells; an empty one over the labels makes up the five that the
          // edges describe.
          if (at == kTableFirstLine) cells.insert(cells.begin(), {0, ""});
          for (const auto& cell : cells) {
            // Numbers and their headings start at column 25 or later and are set right, labels at
            // column 0 left.
            WriteRtfControlWord(cell.first >= 25 ? "qr" : "ql");
            if (!WriteRtfCell(cell.second)) return 1;
          }
          if (!EndRtfTableRow()) return 1;
        }
        // The inner loop stops one past the table, and the outer loop's increment would then skip
        // a line.
        --at;
        continue;
      }
      const SummaryLine& line = lines[at];
      for (size_t i = 0; i < line.size(); ++i) {
        // A cell may run up to the start of the next one; the last cell of a line may run up to
        // column 100.
        const int next = i + 1 < line.size() ? line[i + 1].first : 100;
        if (PrintTextInColumn(&font, dc, kind, line[i].second, line[i].first, next - line[i].first)) return 1;
      }
      // Also moves on for an empty line, which has no cells to print.
      if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    }
    return 0;
  };
  return RunReportCopies(screen, options.output, title, "", body, std::any{});
}
