#include "shell/command_dispatcher.h"

#include "core/main_timer_tick.h"
#include "framework/data_window_operations.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/command_target.h"
#include "platform/ui/window_messages.h"
#include "preferences/small_dialogs.h"
#include "shell/about_box.h"
#include "shell/frame_commands.h"
#include "shell/help_tours.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr UINT kFirstUserBarCommand = 101;
constexpr UINT kLastUserBarCommand = 132;
constexpr UINT kFirstVerbCommand = 10850;
constexpr UINT kLastVerbCommand = 10875;
constexpr UINT kFirstCoreCommand = 10000;
constexpr UINT kLastCoreCommand = 10999;
constexpr int kNotAnAddressBookCommand = -1;

constexpr CommandOwner kNone = CommandOwner::kCount;

int CloseAllWindows(CMainFrame& frame, UINT, LPARAM) {
  frame.CloseAllDataWindows(1);
  return 1;
}

// The frame's window openers by command.
template <void (CMainFrame::*open)()>
int Open(CMainFrame& frame, UINT, LPARAM) {
  (frame.*open)();
  return 1;
}

// An Address Book list command outside the core's numbers: the Address Book's view
// runs it (message 1080); nothing happens while the view is closed.
int RunAddressBookListCommand(CMainFrame&, UINT command, LPARAM lParam) {
  const HWND view = GetWindowTableSlot(kKindAddressBook);
  return view ? static_cast<int>(SendMessage(view, WM_ADDRESS_BOOK_COMMAND, command, lParam)) : 0;
}

int AboutBox(CMainFrame& frame, UINT, LPARAM) {
  ShowAboutBox(&frame);
  return 1;
}

int CompanionProgram(CMainFrame& frame, UINT, LPARAM) {
  LaunchCompanionProgram(HWND(&frame));
  return 1;
}

int RunProgramCommand(CMainFrame& frame, UINT, LPARAM) {
  RunProgramDialog(HWND(&frame), nullptr);
  return 1;
}

int HelpToursOnRequest(CMainFrame& frame, UINT, LPARAM) {
  frame.OnHelpToursRequest(0);
  return 1;
}

// Before the layout is reset the split window repaints its bars, and the timer's
// pending repaint is dropped.
int ResetLayout(CMainFrame& frame, UINT command, LPARAM lParam) {
  if (QWidget* split = frame.DataFrame(DataFrameClass::kSplit)) split->update();
  MainTimer().barRepaintRequest = 0;
  return GetCommandOwner(CommandOwner::kResetLayout)(HWND(&frame), command, lParam);
}

int RestoreLayout(CMainFrame& frame, UINT command, LPARAM) {
  return GetCommandOwner(CommandOwner::kRestoreLayout)(HWND(&frame), command, 0);
}

// An owner's operation runs the whole command (the set-up transfer, say, opens its
// files, runs its dialog and closes them).
int PassOn(CMainFrame& frame, UINT command, LPARAM lParam, CommandOwner owner) {
  return GetCommandOwner(owner)(HWND(&frame), command, lParam);
}

// Every number the dispatcher runs itself or passes to its owner, grouped by what
// the commands do.
constexpr CoreCommand kCoreCommands[] = {
    // Windows of the frame.
    {10017, 10017, "TileSubWindows", kNone, RunArrangeCommand},
    {10018, 10018, "CascadeSubWindows", kNone, RunArrangeCommand},
    {10019, 10019, "ArrangeIcons", kNone, RunArrangeCommand},
    {10164, 10164, "TileWindowsInRows", kNone, RunArrangeCommand},
    {10020, 10020, "CloseAllDataWindows", kNone, CloseAllWindows},
    {10210, 10210, "RestoreWindowLayout", CommandOwner::kRestoreLayout, RestoreLayout},
    {10225, 10225, "ResetWindowLayout", CommandOwner::kResetLayout, ResetLayout},
    {10293, 10293, "SaveLayoutAndCloseAll", CommandOwner::kSaveLayoutAndCloseAll, nullptr},
    {10169, 10169, "TransferDesktopSettings", kNone, RunLayoutSavingCommand},
    {10238, 10238, "OpenAddressBookWindow", kNone, Open<&CMainFrame::OpenAddressBookWindow>},
    {10239, 10239, "OpenContactsWindow", kNone, Open<&CMainFrame::OpenContactsWindow>},
    {10240, 10240, "OpenUserFieldsWindow", kNone, Open<&CMainFrame::OpenUserFieldsWindow>},
    {10241, 10241, "OpenNotesWindow", kNone, Open<&CMainFrame::OpenNotesWindow>},
    {10242, 10242, "OpenDocumentsWindow", kNone, Open<&CMainFrame::OpenDocumentsWindow>},
    {10243, 10243, "OpenHotlistWindow", kNone, Open<&CMainFrame::OpenHotlistWindow>},
    {10244, 10244, "OpenCalendarWindow", kNone, Open<&CMainFrame::OpenCalendarWindow>},
    {10245, 10245, "OpenJournalWindow", kNone, Open<&CMainFrame::OpenJournalWindow>},
    {10246, 10246, "OpenExpensesWindow", kNone, Open<&CMainFrame::OpenExpensesWindow>},
    {10257, 10257, "OpenOpportunitiesWindow", kNone, Open<&CMainFrame::OpenOpportunitiesWindow>},
    {10420, 10420, "OpenRelatedEntriesWindow", kNone, Open<&CMainFrame::OpenRelatedEntriesWindow>},
    {34617, 34617, "OpenEmailWindow", kNone, Open<&CMainFrame::OpenEmailWindow>},
    {10423, 10423, "OpenCompanyLibrary", CommandOwner::kCompanyLibrary, nullptr},
    {10297, 10297, "ShowActiveListPopupMenu", CommandOwner::kListPopupMenu, nullptr},
    {10334, 10334, "RefreshAllEntryRows", kNone, RunRefreshCommand},
    {33130, 33130, "RunAddressBookCommand", kNone, RunAddressBookListCommand},

    // Folder and database.
    {10022, 10022, "SelectFolder", kNone, RunFolderCommand},
    {10216, 10216, "SelectFolder", kNone, RunFolderCommand},
    {10023, 10023, "CopyFolderCommand", CommandOwner::kCopyFolder, RunFolderCommand},
    {10217, 10218, "CopyFolderCommand", CommandOwner::kCopyFolder, RunFolderCommand},
    {10040, 10040, "OnLogin", kNone, RunLoginCommand},
    {10044, 10045, "RunFolderBackupCommand", CommandOwner::kFolderBackup, nullptr},
    {10028, 10028, "ConvertOldestDatabase", CommandOwner::kConvertOldestDatabase, nullptr},
    {10294, 10294, "ChooseDatabaseToConvert", CommandOwner::kConvertPreviousDatabase, nullptr},
    {10042, 10043, "RunImportExportCommand", CommandOwner::kImportExport, nullptr},
    {10178, 10182, "RunSetupTransferDialog", CommandOwner::kSetupTransfer, nullptr},
    {10305, 10305, "DeleteNotesByDateRange", CommandOwner::kDeleteNotesByDate, nullptr},
    {10306, 10306, "DeleteDocumentsByDateRange", CommandOwner::kDeleteDocumentsByDate, nullptr},

    // Set-up, options and tools.
    {10055, 10055, "RunUserFieldDefinitions", CommandOwner::kUserFieldDefinitions, nullptr},
    {10221, 10221, "OnPrintOptions", CommandOwner::kPrintOptions, nullptr},
    {10222, 10222, "RunLabelPageSetup", CommandOwner::kLabelPageSetup, nullptr},
    {10223, 10223, "RunReportPageSetup", CommandOwner::kReportPageSetup, nullptr},
    {10310, 10310, "RunInfoBox", CommandOwner::kInfoBox, nullptr},
    {10175, 10175, "RunProgramDialog", kNone, RunProgramCommand},
    {10247, 10248, "ChooseListColors", CommandOwner::kListColors, RunListAppearanceCommand},
    {10249, 10249, "ChooseListFont", CommandOwner::kListFont, RunListAppearanceCommand},
    {10250, 10250, "ApplyListFontToAll", CommandOwner::kListFontToAll, RunListAppearanceCommand},
    {10258, 10258, "OpenOpportunitySetup", CommandOwner::kOpportunitySetup, RunOpportunitySetupCommand},
    {10146, 10146, "OnCustomizeToolbars", CommandOwner::kCustomizeToolbars, nullptr},
    {10186, 10195, "RunUserMenuEntry", CommandOwner::kUserMenuEntry, nullptr},
    {10424, 10424, "WorldClockDialog", CommandOwner::kWorldClock, nullptr},
    {10428, 10428, "HolidayEditorDialog", CommandOwner::kHolidayEditor, RunHolidayEditorCommand},
    {10421, 10421, "ChooseDateTime", kNone, RunDateTimeChooserCommand},
    {10403, 10403, "DrawMapDialog", kNone, RunDrawMapCommand},
    {10009, 10009, "WebViewerDialog", kNone, RunWebViewerCommand},
    {10318, 10318, "WebViewerDialog", kNone, RunWebViewerCommand},
    {10251, 10251, "PlannerPrintSetup", kNone, RunPlannerPrintSetupCommand},
    {10407, 10408, "LaunchTransferProgram", kNone, RunTransferProgramCommand},
    {10252, 10252, "ShowPlannerExportDialog", kNone, RunPlannerCalendarCommand},
    {10336, 10336, "OnWizards", CommandOwner::kWizards, nullptr},
    {34106, 34106, "OnWizards", CommandOwner::kWizards, nullptr},
    {10337, 10337, "TipOfTheDay", CommandOwner::kTipOfTheDay, nullptr},
    {10429, 10429, "OnHelpToursRequest", kNone, HelpToursOnRequest},
    {10049, 10049, "ShowAboutBox", kNone, AboutBox},
    {10414, 10414, "LaunchCompanionProgram", kNone, CompanionProgram},

    // Communication.
    {10166, 10166, "ActivityTimer", CommandOwner::kActivityTimer, nullptr},
    {10237, 10237, "ActivityTimer", CommandOwner::kActivityTimer, nullptr},
    {10211, 10211, "CallList", CommandOwner::kCallList, nullptr},
    {10212, 10212, "ShowPhoneDialer", CommandOwner::kPhoneDialer, nullptr},
    {10231, 10231, "ShowPhoneDialer", CommandOwner::kPhoneDialer, nullptr},
    {10165, 10165, "ShowPhoneDialer", CommandOwner::kPhoneDialer, nullptr},
    {32794, 32794, "ShowPhoneDialer", CommandOwner::kPhoneDialer, nullptr},
    {10299, 10299, "SendEmailToSelectedEntries", CommandOwner::kSendEmail, nullptr},
    {10170, 10170, "ShowDdeLinkDialog", CommandOwner::kDdeLink, nullptr},
    {10172, 10173, "MacroCommand", CommandOwner::kMacroCommand, RunMacroCommand},
    {10219, 10219, "MacroCommand", CommandOwner::kMacroCommand, RunMacroCommand},
    {10256, 10256, "MacroCommand", CommandOwner::kMacroCommand, RunMacroCommand},
    {33256, 33256, "MacroCommand", CommandOwner::kMacroCommand, RunMacroCommand},

    // Entries, documents and printing.
    {10213, 10213, "RouteDocumentCommand", CommandOwner::kDocumentCommand, nullptr},
    {33227, 33227, "RouteDocumentCommand", CommandOwner::kDocumentCommand, nullptr},
    {33314, 33315, "RouteDocumentCommand", CommandOwner::kDocumentCommand, nullptr},
    {10309, 10309, "InsertObjectForEntry", CommandOwner::kInsertObjectForEntry, nullptr},
    {10317, 10317, "ShowInsertObjectDialog", CommandOwner::kInsertObject, nullptr},
    {10319, 10319, "PasteObjectDialog", CommandOwner::kPasteObject, nullptr},
    {33403, 33403, "ShowNotesOfCurrentEntry", CommandOwner::kNotesOfCurrentEntry, nullptr},
    {33306, 33306, "ShowEntryTaskList", CommandOwner::kEntryTaskList, nullptr},
    {33311, 33312, "RunQuickPrintCommand", CommandOwner::kQuickPrint, nullptr},
    {10234, 10234, "SendCommandToCalendar", CommandOwner::kCalendarCommand, nullptr},
    {10311, 10311, "SendCommandToCalendar", CommandOwner::kCalendarCommand, nullptr},
    {10235, 10236, "SendCommandToHotlist", CommandOwner::kHotlistCommand, nullptr},

    // Help.
    {10029, 10034, "RunHelpCommand", kNone, RunHelpCommand},
    {10036, 10036, "RunHelpCommand", kNone, RunHelpCommand},
};

bool Available(const CoreCommand& entry) { return entry.owner == kNone || HasCommandOwner(entry.owner); }

// A list command (new, change, delete, the marks, the sorts) chosen while another
// data window is active belongs to that window's own list, or to none: the
// Address Book's list does not run it there.
bool OtherWindowsListCommand(UINT command) {
  const HWND addressBook = GetWindowTableSlot(kKindAddressBook);
  return IsListWindowCommand(static_cast<int>(command)) && GetActiveView() && GetActiveView() != addressBook;
}

// A core command that nothing in the base class's routing takes may be one of the
// Address Book's: its view runs it (message 1080) or answers that it is not.
bool RunAsAddressBookCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  if (command < kFirstCoreCommand || command > kLastCoreCommand) return false;
  if (frame.OnCmdMsg(command, CN_COMMAND, nullptr, true)) return false;
  const HWND view = GetWindowTableSlot(kKindAddressBook);
  if (!view) return false;
  // A command chosen in another data window that runs it itself acts on that
  // window's own list (its Keep Marked Only, its Global Edit), never on the
  // Address Book's.
  if (GetActiveView() != view && CMainFrame::ActiveViewClaimsCommand(command)) return false;
  return SendMessage(view, WM_ADDRESS_BOOK_COMMAND, command, lParam) != kNotAnAddressBookCommand;
}

}  // namespace

const CoreCommand* FindCoreCommand(UINT command) {
  const auto* end = std::end(kCoreCommands);
  const auto* found = std::find_if(std::begin(kCoreCommands), end,
                                   [command](const CoreCommand& e) { return command >= e.first && command <= e.last; });
  return found == end ? nullptr : found;
}

CommandRoute RouteOfCommand(UINT command) {
  if (FindCoreCommand(command)) return CommandRoute::kTable;
  if (command >= kFirstUserBarCommand && command <= kLastUserBarCommand) return CommandRoute::kUserBar;
  if (command >= kFirstVerbCommand && command <= kLastVerbCommand) return CommandRoute::kDocumentVerb;
  return CommandRoute::kBaseClass;
}

bool DispatchCoreCommand(CMainFrame& frame, UINT command, LPARAM lParam) {
  switch (RouteOfCommand(command)) {
    case CommandRoute::kTable: {
      const CoreCommand& entry = *FindCoreCommand(command);
      // A command whose owner is not built yet is taken and does nothing: its menu
      // item is greyed, and the program's own requests (the start-up's layout
      // restore) pass quietly.
      if (!Available(entry)) return true;
      if (entry.work) entry.work(frame, command, lParam);
      else PassOn(frame, command, lParam, entry.owner);
      return true;
    }
    case CommandRoute::kUserBar: {
      const auto& bar = GetCommandOwner(CommandOwner::kUserBarButton);
      return lParam != 0 && bar && bar(HWND(&frame), command, lParam) != 0;
    }
    case CommandRoute::kDocumentVerb: {
      const auto& show = GetCommandOwner(CommandOwner::kShowCurrentDocument);
      if (show) show(HWND(&frame), command - kFirstVerbCommand, lParam);
      return true;
    }
    case CommandRoute::kBaseClass:
      return RunAsAddressBookCommand(frame, command, lParam);
  }
  return false;
}

bool CoreCommandAvailable(UINT command) {
  switch (RouteOfCommand(command)) {
    case CommandRoute::kTable:
      // Links runs whenever its owner is there; that it has nothing to show
      // without a linked document is its rule's reason, not a missing handler.
      return Available(*FindCoreCommand(command));
    case CommandRoute::kUserBar: return HasCommandOwner(CommandOwner::kUserBarButton);
    case CommandRoute::kDocumentVerb: return HasCommandOwner(CommandOwner::kShowCurrentDocument);
    case CommandRoute::kBaseClass: {
      // The Address Book's commands outside the core's numbers (its column set-up,
      // its all-fields search) reach its view through the ordinary routing: they
      // are there as much as the core ones it runs.
      const auto& addressBook = GetCommandStateSources().addressBookCommand;
      return addressBook && GetWindowTableSlot(kKindAddressBook) && addressBook(command) &&
             !OtherWindowsListCommand(command);
    }
  }
  return false;
}
