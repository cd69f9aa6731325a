/*
 * Runs the print menu: a table maps command numbers to handlers, InstallListPrinting fills it, and
 * RunPrintCommand looks up the handler and calls it while the window's list rows are held. The
 * list, address list, label and envelope commands share a shape: ask for options, give up with 1
 * on cancel, then hand a body function and its parameters to the job runner. The mailing of the
 * current entry stands apart from the table. It opens the address book files itself and must close
 * them on each way out.
 */
#include "printing/print_commands.h"
#include "printing/report_dialogs.h"

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/notes_pane.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/entry_blocks.h"
#include "printing/labels.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/list_report.h"
#include "printing/mailing_address.h"
#include "printing/mailing_dialogs.h"
#include "printing/pane_printing.h"
#include "printing/print_job.h"

#include <map>

namespace {

constexpr int kTextListReportTitle = 566;
constexpr int kTextAddressListTitle = 575;

// The map is built on first use, so a handler can be set at any point of start-up without
// depending on initialisation order.
std::map<int, PrintCommandHandler>& Handlers() {
  static std::map<int, PrintCommandHandler> handlers;
  return handlers;
}

// Adapts the two cell formatters to the callback of the list report. Each cell gets weight 1, and
// the line count the formatters ask for is dropped.
ListRowTextCallback CellFormatter(bool combined) {
  return [combined](ItemNode* node, int* weight, std::string* text, int column, int* indent) {
    int lines = 1;
    *weight = 1;
    return combined ? FormatListCellWithSubfields(node, &lines, text, column, indent)
                    : FormatListCellValue(node, &lines, text, column, indent);
  };
}

// Gives the list windows a plain function to call, so that their menu commands also pass through
// RunPrintCommand and its row hold.
int ListPrintRunner(HWND view, int command, int listSelector) { return RunPrintCommand(view, command, listSelector); }

}  // namespace

// A second handler for the same command replaces the first. An empty one turns the command off,
// because RunPrintCommand treats it like none.
void SetPrintCommandHandler(int command, PrintCommandHandler handler) { Handlers()[command] = std::move(handler); }

int RunPrintCommand(HWND window, int command, int listSelector) {
  if (command < kPrintDocumentCommand || command > kPrintNotesReportCommand) return 1;
  const auto found = Handlers().find(command);
  // 10156 lies inside the menu's range but needs no handler: without one it still counts as dealt
  // with (0), whereas another command without a handler answers 1.
  if (found == Handlers().end() || !found->second) return command == 10156 ? 0 : 1;
  // The job lets messages through while it prints the list's rows: a change of
  // the current entry meanwhile reloads the list only after it.
  ListRowsHold hold(GetViewListWindow(window));
  found->second(window, listSelector);
  // The handler's own result is dropped, so a cancelled or failed printout also returns 0: the
  // answer says that the command was taken, not that something was printed.
  return 0;
}

int PrintListCommand(HWND window, int /*listSelector*/) {
  HWND list = GetViewListWindow(window);
  if (!GetListWindowData(list)) return 1;
  ListReportOptions options;
  bool combined = false;
  // Reads CurrentListState, so for a list with a state of its own it has to run inside
  // WithListState. One combined column is enough to choose the formatter with subfields for the
  // whole report.
  auto look = [&] {
    options.title = GetColumnSetupName();
    for (int i = 0; i < CurrentListState->columnCount && i < kMaxListColumns; ++i)
      combined |= (CurrentListState->columns[i].source & kSourceMask) == kSourceCombined;
  };
  // The rows print with their own list's columns, so the set-up looked at is
  // that list's too.
  if (ListState* state = PaneListStateOf(list))
    WithListState(state, look);
  else
    look();
  // A column set-up without a name leaves the title empty, and the standard report title stands in
  // before the dialog shows it.
  if (options.title.empty()) {
    options.title = GetText(kTextListReportTitle);
  }
  if (!RunListReportDialog(window, &options)) return 1;
  // Layout 0 prints rows in columns with headings. Other layouts print record by record from the
  // chosen field names and so pass no heading function.
  if (options.layout == 0)
    return RunReportCopies(window, GetMainFrameWindow(), list, options.output, options.title, PrintListColumnHeadings,
                           PrintListRows, ListPrintParameters{list, CellFormatter(combined), options.totals, {}});
  return RunReportCopies(window, GetMainFrameWindow(), list, options.output, options.title, nullptr, PrintListRecords,
                         ListRecordParameters{list, options.fieldNames, options.totals});
}

// Shared path of labels and envelopes, which differ in dialog, body and kind only. The scope
// question comes after the dialog, and a refusal of either returns 1 before a job is built.
int RunMailingCommand(HWND window, int contactsAllowed, int kind) {
  MailingPrintOptions options;
  options.window = window;
  MailingDialogAnswer answer;
  const bool labels = kind == kPrintKindLabels;
  const int ok = labels ? RunLabelPrintDialog(window, nullptr, contactsAllowed != 0, &options, &answer)
                        : RunEnvelopePrintDialog(window, nullptr, contactsAllowed != 0, &options, &answer);
  if (!ok) return 1;
  if (!AskPrintScope(GetMainFrameWindow(), GetViewListWindow(window))) return 1;
  PrintJobRequest request;
  request.mode = answer.mode;
  request.owner = window;
  request.kind = kind;
  request.standardHeader = false;
  request.draft = answer.draft;
  request.body = labels ? PrintLabelSheet : PrintEnvelopeList;
  request.parameters = options;
  return RunPrintJob(std::move(request));
}

int PrintLabelsCommand(HWND window, int contactsAllowed) {
  return RunMailingCommand(window, contactsAllowed, kPrintKindLabels);
}

int PrintEnvelopesCommand(HWND window, int contactsAllowed) {
  return RunMailingCommand(window, contactsAllowed, kPrintKindEnvelopes);
}

int PrintAddressListCommand(HWND window, int listSelector) {
  HWND list = GetViewListWindow(window);
  if (!GetListWindowData(list)) return 1;
  AddressReportOptions options;
  if (!RunAddressReportDialog(window, listSelector != 0, &options)) return 1;
  const std::string title = GetText(kTextAddressListTitle);
  // The report takes the page-break choice inverted: its last parameter is true when the entries
  // are to run on without page breaks.
  return RunReportCopies(window, GetMainFrameWindow(), list, options.output, title, nullptr,
                         PrintAddressListReport,
                         AddressListParameters{list, listSelector, options.withContacts, !options.pageBreaks});
}

// Uses the current row if it has an entry id and its record can be read. Otherwise the user types
// an address. Once the files are open, each return has to close them first.
int PrintCurrentEntryMailing(int command) {
  const bool labels = command == kPrintCurrentLabelCommand;
  const int kind = labels ? kPrintKindLabels : kPrintKindEnvelopes;
  if (OpenAddressBookFiles() != 0) return 1;
  MailingPrintOptions options;
  MailingDialogAnswer answer;
  ItemNode* current = GetCurrentEntryItem();
  bool fromEntry = false;
  if (current && current->data && RowHasEntryId(current->data))
    fromEntry = ReadEntryRecord(rm::kGetEqual, RowEntryId(current->data).c_str(), RowContactNumber(current->data),
                                &EntryBuffer) == 0;
  // Stays 1 unless a job runs, so a cancelled dialog or an address that could not be built is
  // reported as not printed.
  int result = 1;
  HWND frame = GetMainFrameWindow();
  if (fromEntry) {
    options.entryId = RowEntryId(current->data).c_str();
    options.contactNumber = RowContactNumber(current->data);
    char name[325] = {};
    // Formats from EntryBuffer, which the successful ReadEntryRecord above has just filled.
    FormatEntryName(&EntryBuffer, name, 0);
    options.displayName = name;
  } else if (!RunAddressTextDialog(frame, kind)) {
    CloseAddressBookFiles();
    return 1;
  }
  // Empty for a typed address, since displayName is set for an entry alone. The copy also keeps
  // the title apart from the options that the dialog may change.
  const std::string title = options.displayName;
  const int ok = labels ? RunLabelPrintDialog(frame, &title, false, &options, &answer)
                        : RunEnvelopePrintDialog(frame, &title, false, &options, &answer);
  // The address is built after the dialog because it depends on the options chosen there. For a
  // typed address the build is skipped.
  if (ok && (!fromEntry || BuildMailingAddress(nullptr, false, "", MailingAddressOptionsFor(options)) == 0)) {
    PrintJobRequest request;
    request.mode = answer.mode;
    request.owner = frame;
    // Only a preview disables the main frame.
    request.disableMainFrame = answer.mode == kPrintPreview;
    request.kind = kind;
    request.standardHeader = false;
    request.draft = answer.draft;
    request.body = labels ? PrintSingleLabel : PrintSingleEnvelope;
    request.parameters = options;
    result = RunPrintJob(std::move(request));
  }
  // Unless the mode is preview, the address lines are released here whether or not the job ran.
  // With a preview they are left in place.
  if (answer.mode != kPrintPreview) FreeMailingAddressLines();
  CloseAddressBookFiles();
  return result;
}

// Command 10153 gets no handler here, so RunPrintCommand answers 1 for it until one is set. The
// last three calls connect the list windows and the two panes to their printing functions.
void InstallListPrinting() {
  SetPrintCommandHandler(kPrintListCommand, PrintListCommand);
  SetPrintCommandHandler(kPrintLabelsCommand, PrintLabelsCommand);
  SetPrintCommandHandler(kPrintEnvelopesCommand, PrintEnvelopesCommand);
  SetPrintCommandHandler(kPrintAddressListCommand, PrintAddressListCommand);
  // The detail and notes reports take the list the command came from: the
  // selector and the report's list kind count alike.
  SetPrintCommandHandler(kPrintDetailReportCommand, [](HWND window, int listSelector) {
    return RunDetailReportCommand(window, GetViewListWindow(window), listSelector);
  });
  SetPrintCommandHandler(kPrintNotesReportCommand, [](HWND window, int listSelector) {
    return RunNotesReportCommand(window, GetViewListWindow(window), listSelector);
  });
  SetListPrintCommandRunner(&ListPrintRunner);
  SetNotesPanePrinter(&PrintNotesPane);
  SetFieldValuesPanePrinter(&PrintFieldValuesPane);
}
