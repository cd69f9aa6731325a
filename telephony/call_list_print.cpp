/*
 * Prints the details of each call and runs the dialog that chooses what to print and where. The
 * dialog edits a copy of the caller's choice and writes it back on OK. PrintCallDetails packs rows
 * and options into a CallPrint and hands it to the print job with PrintBody as its body; that
 * reads each note again from the notes file by its stored position and counts the totals as it
 * goes. A nonzero result from a line or address block ends the body.
 */
#include "telephony/call_list_print.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "data/file_table.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/entry_blocks.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"
#include "printing/rtf_writer.h"

namespace {

struct CallPrint {
  std::vector<CallListRow> rows;
  bool addressBlocks = false;
  bool totals = false;
};

constexpr UINT kPrintDialog = 326;
constexpr std::uint16_t kPrintHelpContext = 51377;
constexpr PrintOutputButtons kOutput = {113, 116, 114, 115};
constexpr int kCopiesLabel = 102, kCopiesField = 103;
constexpr int kListButton = 107, kDetailsButton = 108, kAddressBox = 109, kTotalsBox = 110, kPageSetupButton = 111;

class CallListPrintDialog : public CDialog {
 public:
  CallListPrintDialog(QWidget* parent, CallListPrintChoice* choice) : CDialog(kPrintDialog, parent), c_(choice) {}
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    CheckDlgButton(self, kOutput.printer, BST_CHECKED);
    SetDlgItemText(self, kCopiesField, std::to_string(std::max(1, c_->output.copies)));
    CheckDlgButton(self, c_->details ? kDetailsButton : kListButton, BST_CHECKED);
    CheckDlgButton(self, kAddressBox, c_->details && c_->addressBlocks ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(self, kTotalsBox, c_->details && c_->totals ? BST_CHECKED : BST_UNCHECKED);
    EnableDetailOptions(c_->details);
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      HWND self = GetSafeHwnd();
      ApplyOutputChoice(self, kOutput, id, kCopiesLabel, kCopiesField, 0);
      if (id == kPageSetupButton) RunPrintPageSetup(self, kPrintKindReports);
      if (id == kListButton || id == kDetailsButton) EnableDetailOptions(id == kDetailsButton);
    }
    // The click still goes on to the base class, which handles OK and Cancel.
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    HWND self = GetSafeHwnd();
    CallListPrintChoice read = *c_;
    // A failed read keeps the dialog open and leaves the caller's choice as it was, because read
    // is a copy.
    if (!ReadReportOutput(self, kOutput, kCopiesField, 0, 0, &read.output)) return;
    read.details = IsDlgButtonChecked(self, kDetailsButton) == BST_CHECKED;
    // Both options count only with the details, so a list printout does not carry them.
    read.addressBlocks = read.details && IsDlgButtonChecked(self, kAddressBox) == BST_CHECKED;
    read.totals = read.details && IsDlgButtonChecked(self, kTotalsBox) == BST_CHECKED;
    *c_ = read;
    CDialog::OnOK();
  }

 private:
  void EnableDetailOptions(bool on) {
    for (int id : {kAddressBox, kTotalsBox}) {
      EnableWindow(GetDlgItem(id), on);
      // Going to the list clears the boxes as well, so going back to the details starts with both
      // unchecked.
      if (!on) CheckDlgButton(GetSafeHwnd(), id, BST_UNCHECKED);
    }
  }
  CallListPrintChoice* c_;
};

std::string NoteText(std::uint32_t position) {
  auto note = std::make_unique<NoteRecord>();
  // The record buffer carries the position in and the note out: its first four bytes tell
  // GetRecordDirect where to read. A failed read gives an empty note.
  std::memcpy(note.get(), &position, sizeof position);
  std::uint32_t length = sizeof(NoteRecord);
  char key[64] = {};
  if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) != 0) return {};
  return std::string(note->text, strnlen(note->text, sizeof note->text));
}

int PrintBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const CallPrint& print = std::any_cast<const CallPrint&>(parameters);
  CallTotals totals;
  for (const CallListRow& row : print.rows) {
    char time[32] = {};
    FormatTime(row.time, time, 0);
    std::string heading = std::string(time) + " " + row.name;
    if (print.addressBlocks) {
      const std::string id(row.entry.IDentification, strnlen(row.entry.IDentification, sizeof row.entry.IDentification));
      if (PrintEntryAddressBlock(true, false, dc, font, kind, id, row.entry.Contact_Number)) return 1;
      if (PrintTextLine(&font, dc, kind, "")) return 1;
    } else if (!row.company.empty() && row.company != row.name) {
      // A company entry has its own name as company, and the heading does not say it twice.
      heading += " - " + row.company;
    }
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, false, false);
    const int headed = PrintTextLine(&font, dc, kind, heading.c_str());
    // The font goes back before headed is looked at, so a failed heading does not leave the
    // heading font set.
    if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
    if (headed) return 1;
    std::string text = NoteText(row.position);
    std::size_t start = 0;
    // Because start may equal the size, an empty note and the rest after a final line break still
    // print one blank line. For ab, CR, LF, cd the first end is 3 and the line ab, then start 4
    // gives cd, and start 7 is past size 6.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
      start = end + 1;
    }
    if (PrintTextLine(&font, dc, kind, "")) return 1;
    // Calls are counted even when totals are off; the option decides only about the printing
    // below.
    CountCallDuration(totals, row);
  }
  if (print.totals) {
    const QPen pen = CreatePrintPen(kind, 1);
    DrawHorizontalRule(dc, &pen);
  }
  if (print.totals)
    for (const std::string& line : CallTotalsLines(totals))
      if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
  return 0;
}

}  // namespace

int RunCallListPrintDialog(HWND owner, CallListPrintChoice* choice) {
  CallListPrintDialog dialog(owner.widget(), choice);
  return RunPrintOptionDialog(dialog, kPrintHelpContext);
}

std::string CallListColumnText(const CallListRow& row, int column) {
  switch (column) {
    case 0: {
      char time[32] = {};
      FormatTime(row.time, time, 0);
      // A one-digit hour lines up under two-digit ones.
      std::string text = time;
      // 9:05 has no digit in second place and gets a blank in front; 10:05 stays as it is.
      if (text.size() > 1 && !std::isdigit(static_cast<unsigned char>(text[1]))) text.insert(0, " ");
      return text;
    }
    case 1: return row.name;
    case 2: return row.company;
    case 3: return row.number;
    case 4: return row.duration;
    case 5: return row.result;
    default: return {};
  }
}

int PrintCallDetails(HWND owner, const std::string& title, const std::vector<CallListRow>& rows,
                     bool addressBlocks, bool totals, int mode, std::string* rtfPath) {
  PrintJobRequest request;
  request.mode = mode;
  request.rtfPath = rtfPath;
  request.owner = owner;
  request.title1 = title;
  request.body = PrintBody;
  // The job gets its own copy of the rows in a std::any, which PrintBody casts back; the type
  // named here and there must stay the same.
  request.parameters = CallPrint{rows, addressBlocks, totals};
  return RunPrintJob(std::move(request));
}
