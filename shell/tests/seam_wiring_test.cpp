// The program's own start-up wiring: every seam whose filling library is built is
// filled once the application object exists, and what it is filled with works.

#include "shell/tests/shell_fixture.h"

#include <memory>
#include <functional>
#include <set>
#include <map>

#include "addressbook/search/converted_searches.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/windows/address_book_window.h"
#include "core/desktop_settings.h"
#include "core/fields/field_seams.h"
#include "core/fields/list_appearance_seams.h"
#include "toolbars/add_button_wizard.h"
#include "toolbars/user_bar.h"
#include "core/main_frame_seams.h"
#include "core/main_timer_tick.h"
#include "data/data_seams.h"
#include "oledocs/document_layer.h"
#include "oledocs/paste_object.h"
#include "shell/frame_handlers.h"
#include "platform/ui/document.h"
#include "platform/ui/menus.h"
#include "folders/folder_seams.h"
#include "addressbook/windows/entry_drops.h"
#include "exchange/transfer_callbacks.h"
#include "core/port_holder_link.h"
#include "integration/integration_seams.h"
#include "exchange/transfer_destination.h"
#include "exchange/import_export_dialogs.h"
#include "exchange/import_writer.h"
#include "platform/dbase/dbase_reader.h"
#include "exchange/window_transfers.h"
#include "calendar/transfer_handlers.h"
#include "tasks/hotlist_window.h"
#include "framework/base_view_seams.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "shell/command_owners.h"
#include "shell/data_window_submenus.h"
#include "shell/main_window_seams.h"
#include "shell/menu_seams.h"
#include "shell/seam_wiring.h"
#include "addressbook/entry/entry_delete.h"
#include "exchange/transfer_package.h"
#include "printing/email_recipients.h"
#include "printing/print_mail.h"
#include "tasks/documents_window_list.h"
#include "mail/entry_mail.h"
#include "addressbook/entry/entry_field_values.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_search.h"
#include "printing/list_graph.h"
#include "addressbook/windows/field_value_editors.h"
#include "shell/shell_seams.h"
#include "folders/in_out_board.h"
#include "tasks/alarm_check.h"
#include "tasks/editor_link.h"
#include "tasks/entry_task_list.h"
#include "telephony/call_list_window.h"
#include "core/programs.h"
#include "preferences/small_dialogs.h"
#include "tasks/hotlist_operations.h"
#include "tasks/task_dialog.h"
#include "addressbook/windows/history_notes.h"
#include "preferences/preference_sheets.h"
#include "preferences/transfer_pages.h"
#include "exchange/received_files.h"
#include "printing/print_dialogs_planner.h"
#include "shell/program_state.h"
#include "integration/outside_hooks.h"
#include "integration/macro_recorder.h"
#include "toolbars/add_button_wizard.h"
#include "platform/ui/modal_bracket.h"

namespace {

// One row of the wiring table: the text printed when the row fails, and a test of whether the real
// filling is in place.
struct WiredSeam {
  const char* name;
  // A plain function pointer, so a row can hold either a named function or a lambda without
  // captures. It is asked twice, before and after the application object is made, and must answer
  // false and then true. It must therefore cope with empty seams, and a check that runs something
  // has to undo it again.
  bool (*installed)();
};

// The seams whose filling library is built. A seam of a library still to come
// (folder conversion, folder password, tool
// window, mail help, the list rows' refresh) joins this table when that library
// adds its Install...Seams() to the wiring.
const WiredSeam kWiredSeams[] = {
    {"import and export of files, the import's value prompt and the dBASE reader (exchange)",
     [] {
       // Runs the seam instead of only looking at it: a filling that does nothing would leave
       // DBIsInitialized() false and so fail the row.
       Seams().dbInitialize(15, 0);
       const bool started = DBIsInitialized();
       // Shuts the reader down again before the answer is formed. The row then checks both halves,
       // started after the first call and not initialised after this one, and leaves nothing
       // running for the next row.
       Seams().dbTerminate();
       return HasCommandOwner(CommandOwner::kImportExport) && IsImportValuePromptInstalled() && started &&
              !DBIsInitialized();
     }},
    {"transfer destinations of the transfer driver (exchange)",
     [] {
       // Compares the addresses of the functions, so that some other function put in the same
       // place does not count as the real filling.
       const TransferDestinationSeams& seams = GetTransferDestinationSeams();
       return seams.runDialog == &RunTransferDestinationDialog && seams.chooseByCommand == &GetCommandDestination;
     }},
    {"a message dropped on the Documents list (mail) and a sort of the Address Book by a column (addressbook)",
     [] {
       using Answer = bool (*)();
       using Prepare = void (*)(HWND, int);
       const FrameworkSeams& seams = GetFrameworkSeams();
       // target() gives a pointer only when the std::function holds exactly the named type, here a
       // plain function pointer. For an empty seam or one holding a lambda it gives null, so the
       // pointer is tested before it is compared.
       const Answer* answer = seams.emailAllowsDocumentDrop.target<Answer>();
       const Prepare* prepare = seams.prepareAddressBookSort.target<Prepare>();
       return answer && *answer == &EmailDocumentDropAllowed && prepare && *prepare == &PrepareAddressBookColumnSort;
     }},
    {"the Address Book list's transfer event (exchange)",
     [] { return GetAddressBookTransferHandler() == &OnAddressBookTransferEvent; }},
    {"the Hotlist's transfer event (exchange)", [] { return GetHotlistTransferHandler() == &OnHotlistTransferEvent; }},
    {"the outside hooks connected with the main frame and released with it (integration)",
     [] {
       // Both seams are called below, and calling an empty std::function throws, so an empty one
       // ends the check here with false.
       if (!Seams().createHookDrivers || !Seams().releaseHookDrivers) return false;
       // The counter may already stand above zero, so the check works on the difference: one
       // create followed by one release must leave it exactly one higher. It counts connections
       // made, and the release does not lower it.
       const int before = OutsideHookConnections();
       Seams().createHookDrivers();
       Seams().releaseHookDrivers();
       return OutsideHookConnections() == before + 1;
     }},
    {"the outside address-book hook's delete, insert and edit questions (integration)",
     [] { return GetEntryDeleteHook() == &AskOutsideDeleteHook && GetEntryViewHookQuestion() == &AskOutsideViewHook; }},
    {"the outside current-record hook told of the views' current entry and life (integration)",
     [] { return GetEntryViewNoticeSink() == &TellOutsideCurrentRecordHook; }},
    {"the keystroke recorder paused around modal boxes and asked whether it plays (integration)",
     [] { return GetModalBracket() == &MacroModalBracket && bool(GetFrameworkSeams().macroPlaying); }},
    {"the macro commands, the recorder's state, the stored macros' names and the recorder's stop (integration)",
     [] {
       // Tests all four parts first. The stop seam is called further down, and the recorder must
       // not be started while there is no way to stop it through the seam.
       if (!HasCommandOwner(CommandOwner::kMacroCommand) || !GetCommandStateSources().macroRecorder ||
           !GetCustomizeSeams().macroNames || !Seams().stopMacroRecorder)
         return false;
       // Starts a real recording to see whether the menus' view of the recorder notices it. That
       // it is filled is not enough; it has to report the same recorder that the commands use.
       TheMacroRecorder().StartRecording(kMacroKeysOnly);
       const bool seen = CurrentMacroRecorderState().recording;
       // Stops through the seam, not by calling the recorder, so the last line proves that the
       // stop works too, and the recorder is idle again for the rows that follow.
       Seams().stopMacroRecorder(0, 1);
       return seen && !TheMacroRecorder().Recording();
     }},
    {"the outside calendar hook told of appointments written (integration)",
     [] { return GetCalendarHookSeam() == &TellOutsideCalendarHook; }},
    {"the Paste Object dialog's automation objects (integration)",
     [] {
       // The dialog needs all four functions, so one missing is enough to fail the row.
       const PasteObjectAutomation& a = GetPasteObjectAutomation();
       return a.securityOn && a.fieldValue && a.addNote && a.addDocument;
     }},
    {"another program's \"Transfer\" reaching a view as message 1081 (exchange)",
     [] { return bool(GetFrameworkSeams().commandTransfer); }},
    {"the transfer events of the Journal, the register and the calendar's views (exchange)",
     [] {
       // Five windows have a handler each, and each is compared with its own function, so two
       // handlers put in each other's place would also be found.
       const CalendarTransferHandlers& h = GetCalendarTransferHandlers();
       return h.journal == &OnJournalTransferEvent && h.register_ == &OnRegisterTransferEvent &&
              h.dayList == &OnDayListTransferEvent && h.weekList == &OnWeekListTransferEvent &&
              h.monthRange == &OnMonthRangeTransfer;
     }},
    {"main frame window (shell)", IsMainFrameWindowSourceInstalled},
    {"record unlock (data)", IsRecordUnlockSeamInstalled},
    {"main menu check mark (shell)", IsMainMenuCheckSeamInstalled},
    {"main window title (shell)", [] { return IsDataSeamInstalled(DataSeam::kMainWindowTitle); }},
    {"regional settings refresh (shell)", [] { return IsDataSeamInstalled(DataSeam::kRegionalSettings); }},
    {"windows brought up to date when a server is back (shell)",
     [] { return IsDataSeamInstalled(DataSeam::kServerBack); }},
    {"server password asked again (folders)", [] { return IsDataSeamInstalled(DataSeam::kServerPassword); }},
    {"default printer (shell)", [] { return IsDataSeamInstalled(DataSeam::kDefaultPrinter); }},
    {"folder password prompt (dialog fields)", [] { return IsDataSeamInstalled(DataSeam::kFolderPassword); }},
    {"owners lookup list (folders)", IsUserGroupComboSeamInstalled},
    {"record-lock wait (dialog fields)", [] { return IsDataSeamInstalled(DataSeam::kLockWait); }},
    {"busy window (dialog fields)", [] { return IsDataSeamInstalled(DataSeam::kBusyWindow); }},
    {"data windows closing for a folder (shell)",
     [] { return GetFolderWindowSeams().closeAllDataWindows == CloseDataWindowsForFolder; }},
    {"document editor link of the frame's message 1038 (tasks)", [] { return bool(GetFrameMessageTargets().editorLink); }},
    {"document editor linked, for the folder commands (tasks)",
     [] { return bool(GetCommandStateSources().editorLinked); }},
    {"document editor's commands (tasks)", [] { return HasCommandOwner(CommandOwner::kDocumentCommand); }},
    {"document editor link's transport (tasks)", [] { return bool(GetEditorLinkTransport().open); }},
    {"document editor consent for a folder (shell)",
     [] { return GetFolderWindowSeams().notifyDocumentEditor == DocumentEditorConsents; }},
    {"main frame operations of the data windows (shell)", IsMainFrameHostInstalled},
    {"dialog fields' status-line help (framework)", IsFieldStatusTextSeamInstalled},
    {"rights words of the window framework (folders)", [] { return bool(GetFrameworkSeams().rightsWord); }},
    {"data windows opened by rights (folders)", [] { return bool(GetFrameworkSeams().mayOpenDataWindow); }},
    {"main timer's smart tips (framework)", [] { return bool(GetMainTimerSeams().showNextSmartTip); }},
    {"main timer's focused list binding (framework)",
     [] { return bool(GetMainTimerSeams().bindFocusedListWindow); }},
    {"main timer's alarm check (tasks)", [] { return bool(GetMainTimerSeams().runAlarmCheck); }},
    {"frame tips, data-window activation and the active view (framework)",
     [] {
       // These three are filled by the same library but are separate members; the row answers for
       // the group and is false as soon as one is empty.
       const FrameworkSeams& f = GetFrameworkSeams();
       return f.showFrameTip && f.activateDataWindowOf && f.activeDataView;
     }},
    {"user menu entries (shell)", [] { return HasCommandOwner(CommandOwner::kUserMenuEntry); }},
    {"idle step of the following views' loaders (framework)",
     [] {
       // The first test puts a lambda with the same signature into this seam. Its type is not int
       // (*)(QWidget*, int, int), so target() returns null and the row is false until the real
       // function is stored.
       auto* step = Seams().stepListLoader.target<int (*)(QWidget*, int, int)>();
       return step && *step == &StepFollowingViewLoader;
     }},
    {"application idle pass of the search builders (framework)", IsApplicationIdleStepInstalled},
    {"categories right of the Address Book rows (shell)", IsCategoriesRightTestInstalled},
    {"idle step of the running search (Address Book list)",
     [] {
       // Works like the list loader's row: the lambda that returns 0 in the first test gives a
       // null target, and only StepCurrentSearch itself is accepted.
       auto* step = Seams().stepCurrentSearch.target<int (*)(int)>();
       return step && *step == &StepCurrentSearch;
     }},
    {"Address Book commands the menus offer (Address Book list)",
     [] { return bool(GetCommandStateSources().addressBookCommand); }},
    {"Address Book window template (Address Book windows)",
     [] {
       // An empty factory is answered with false, because calling it would throw. The same seam
       // makes the templates of several windows, so the rows for Opportunities and Notes ask it
       // again with their own numbers.
       if (!Seams().createDocumentTemplate) return false;
       // The caller owns the new template, and the unique_ptr frees it when the check ends. A null
       // result means that the factory is there but does not know this window.
       std::unique_ptr<CDocTemplate> made(Seams().createDocumentTemplate(1, 137));
       return made != nullptr;
     }},
    {"Opportunities window template (opportunity records)",
     [] {
       // The factory may be filled and still give null for this pair of numbers, so each window
       // has to be asked for separately.
       if (!Seams().createDocumentTemplate) return false;
       std::unique_ptr<CDocTemplate> made(Seams().createDocumentTemplate(0, 147));
       return made != nullptr;
     }},
    {"Opportunities window as the current-entry source (opportunity records)",
     [] { return bool(GetFrameworkSeams().selectedEntryIdentity); }},
    {"probability of close, the library's files and a strategy's cost (opportunity analysis)",
     [] { return GetOpportunityAnalysisSeams().analysisModel; }},
    {"Sales Step Summary of a strategy's steps (opportunity analysis)",
     [] { return !GetOpportunityAnalysisSeams().stepSummaryStandIn; }},
    {"Opportunity Analysis of a strategy's factors and roles (opportunity analysis)",
     [] { return !GetOpportunityAnalysisSeams().analysisStandIn; }},
    {"contact a step screen's action chose (opportunity analysis)",
     [] { return bool(GetOpportunityAnalysisSeams().stepActionEntry); }},
    {"Opportunity page of the Preferences sheet (opportunity analysis)",
     [] { return PreferencePageInstalled(PrefPage::kOpportunity); }},
    {"screens of the opportunity searches (opportunity records)",
     [] { return HasOpportunitySearchScreen(10401) && HasOpportunitySearchScreen(10271); }},
    {"graph of the Opportunities list (opportunity records)", [] { return HasOpportunityGraphSeam(); }},
    {"sales-process setup (opportunity records)",
     [] { return HasCommandOwner(CommandOwner::kOpportunitySetup); }},
    {"refresh of the windows that reload themselves (opportunity records)",
     [] { return HasCommandOwner(CommandOwner::kRefreshWindow); }},
    {"Notes window template (notes)",
     [] {
       // The third window served by the shared factory; the template made for the test is again
       // freed at once.
       if (!Seams().createDocumentTemplate) return false;
       std::unique_ptr<CDocTemplate> made(Seams().createDocumentTemplate(4, 140));
       return made != nullptr;
     }},
    {"note purge and write-a-note commands (notes)",
     [] {
       return HasCommandOwner(CommandOwner::kDeleteNotesByDate) && HasCommandOwner(CommandOwner::kNotesOfCurrentEntry);
     }},
    {"folder and view-bar broadcasts to the data windows (framework)",
     [] { return bool(Seams().broadcastToDataWindows); }},
    {"folder backup and restore commands (folders)",
     [] { return HasCommandOwner(CommandOwner::kFolderBackup); }},
    {"conversion of older folders by command and when opened, with their saved searches (folders, Address Book list)",
     [] {
       // Converting needs four things together: two command owners, the check made when a folder
       // is opened, and the writer for its saved searches. The last two are compared with the real
       // functions.
       return HasCommandOwner(CommandOwner::kConvertPreviousDatabase) &&
              HasCommandOwner(CommandOwner::kConvertOldestDatabase) &&
              GetFolderConversionCheckSeam() == &OfferFolderConversion &&
              GetConvertedSearchWriter() == &StoreConvertedSearch;
     }},
    {"field definitions command, new-field and new-value dialogs (preferences)",
     [] {
       // Besides the two command owners, this looks at the runners and the text asker through
       // which other code opens the new-field and new-value dialogs.
       return HasCommandOwner(CommandOwner::kUserFieldDefinitions) && NewUserFieldRunner != nullptr &&
              TableValuesPickerRunner != nullptr &&
              IsTableValueTextAskerInstalled() && HasCommandOwner(CommandOwner::kInfoBox);
     }},
    {"idle refresh of stale rows (Address Book list)",
     [] {
       // A seam without arguments, tested in the same way: only a stored plain pointer to
       // StepMarkedEntryRefresh passes, not a lambda that returns 0.
       auto* step = Seams().stepMarkedEntryRefresh.target<int (*)()>();
       return step && *step == &StepMarkedEntryRefresh;
     }},
    {"frame menus shaped by rights, folder and macro state (shell)", IsMenuShapingInstalled},
    {"data-window pop-ups shaped by window kind (shell)", IsDataWindowSubmenuShaperInstalled},
    {"window layout commands (shell)",
     [] {
       // The three layout commands have owners of their own, so one can be missing while the
       // others work; all of them are asked for.
       return HasCommandOwner(CommandOwner::kRestoreLayout) && HasCommandOwner(CommandOwner::kResetLayout) &&
              HasCommandOwner(CommandOwner::kSaveLayoutAndCloseAll);
     }},
    {"the list the Address Book opens on at start (shell)",
     [] { return bool(GetFrameworkSeams().startWithLastSessionList); }},
    {"tips of the frame and the views shown in the Smart Tip bar (tool bars)",
     [] { return bool(GetFrameworkSeams().showTip); }},
    {"the data views' bold, italic, underline and colour commands on the Formatting bar (tool bars)",
     [] { return bool(GetFrameworkSeams().formatBarCommand); }},
    {"the user bars' field-value and macro buttons (shell)",
     [] {
       // These members are tested for being filled only. Which function sits in them is not
       // compared, unlike in the rows that name one.
       const UserBarSeams& s = GetUserBarSeams();
       return s.currentFieldValue && s.runMacro && s.unavailableReason;
     }},
    {"the user bars' wizard buttons and the text fields a field button may start (shell)",
     [] { return GetUserBarSeams().startWizard && GetCustomizeSeams().textFieldNames; }},
    {"list appearance of the open lists and the list font and colour commands (framework)",
     [] {
       // The seams give access to the appearance of open lists and the owners run the font and
       // colour commands that use it; the row wants both sides.
       const ListAppearanceSeams& s = GetListAppearanceSeams();
       return s.setListProperty && s.getListProperty && s.listWindowOfKind && HasCommandOwner(CommandOwner::kListColors) &&
              HasCommandOwner(CommandOwner::kListFont) && HasCommandOwner(CommandOwner::kListFontToAll);
     }},
    {"the Hotlist's build step in idle time and its commands (tasks)",
     [] { return bool(Seams().stepHotlistLoader) && HasCommandOwner(CommandOwner::kHotlistCommand); }},
    {"the Journal's loading step in idle time (calendar)", [] { return bool(Seams().stepJournalLoader); }},
    {"the shown calendar view for the framework and the menus (calendar)",
     [] {
       // The shown calendar view is asked for from two places, the framework and the menus' state.
       // Each has a member of its own, and both must be filled.
       return GetFrameworkSeams().calendarViewType && GetFrameworkSeams().dailyCalendarWindow &&
              GetCommandStateSources().calendarViewType;
     }},
    {"the main frame's schedule commands (calendar)", [] { return HasCommandOwner(CommandOwner::kCalendarCommand); }},
    {"the Holiday Editor (calendar)", [] { return HasCommandOwner(CommandOwner::kHolidayEditor); }},
    {"the company library window and its documents' closing (oledocs/library)",
     [] { return HasCommandOwner(CommandOwner::kCompanyLibrary) && bool(Seams().closeLibraryDocuments); }},
    {"the in/out board's work days and appointments (calendar)",
     [] { return GetBoardCalendarSeams().isNonWorkDay && GetBoardCalendarSeams().runAppointmentDialog; }},
    {"the Hotlist's appointment rows and their follow-ups (calendar)",
     [] { return GetHotlistCalendarSeams().editAppointment && GetHotlistCalendarSeams().askFollowUp &&
              GetHotlistCalendarSeams().tasksChanged; }},
    {"the entry task list's appointment rows (calendar)",
     [] {
       // Checks the five members one after the other, since a structure filled in part would
       // otherwise pass unnoticed.
       const EntryTaskCalendarSeams& s = GetEntryTaskCalendarSeams();
       return s.editAppointment && s.deleteAppointment && s.mayChangeCalendarOf && s.calendarChanged &&
              s.activeViewEntry;
     }},
    {"the entry task list's column widths (shell)",
     [] { return GetEntryTaskColumnStore().save && GetEntryTaskColumnStore().load; }},
    {"the program launcher (integration)",
     [] {
       // The launcher is looked at by exchanging it: setting an empty one returns the one that was
       // in place. Until it is put back there is no launcher, so nothing in between may start a
       // program.
       ProgramLauncher launcher = SetProgramLauncher({});
       const bool installed = bool(launcher);
       // Gives the launcher back, so that the check changes nothing, whether one was installed or
       // not.
       SetProgramLauncher(launcher);
       return installed;
     }},
    {"the run-program screen's launcher (integration)", [] { return bool(GetRunProgramLauncher()); }},
    {"the call list's column store (shell)",
     [] { return GetCallListColumnStore().save && GetCallListColumnStore().load; }},
    {"the task screen's check against the day's appointments (calendar)",
     [] { return GetTaskCalendarSeams().checkAppointmentConflicts != nullptr; }},
    {"the task screen's free-time chooser (calendar)",
     [] { return GetTaskCalendarSeams().chooseTaskTime != nullptr; }},
    {"the document layer's start, the session end's check, Insert Object, Links, the verbs and the command's "
     "insert (oledocs)",
     [] {
       // Starts the document layer for real, asks whether it is ready and shuts it down again
       // before the answer. A start function that merely returns true does not pass, because the
       // answer comes from OleDocumentsReady().
       Seams().initOleDocuments();
       const bool ready = OleDocumentsReady();
       Seams().shutdownOleDocuments();
       return ready && HasCommandOwner(CommandOwner::kInsertObjectForEntry) &&
              HasCommandOwner(CommandOwner::kInsertObject) && HasCommandOwner(CommandOwner::kShowCurrentDocument) &&
              GetFrameMessageTargets().addDocument != nullptr;
     }},
    {"the Paste Object command and the main frame's drop target (oledocs)",
     [] {
       // A throwaway widget takes the place of the main frame. A new QWidget does not accept
       // drops, so acceptDrops() being true afterwards is the work of the registration.
       QWidget frame;
       if (Seams().registerDropTarget) Seams().registerDropTarget(HWND(&frame));
       return HasCommandOwner(CommandOwner::kPasteObject) && frame.acceptDrops();
     }},
    {"the planner link of the planner set-up (integration)",
     [] {
       // Another exchange: the link is taken out, one of its members is tested, and the whole
       // structure is put back before the answer is given.
       PlannerLinkSeam seam = SetPlannerLinkSeam({});
       const bool installed = bool(seam.startContactExport);
       SetPlannerLinkSeam(seam);
       return installed && bool(Seams().endPlannerLink);
     }},
    {"the World Clock, command 10424 (integration)", [] { return HasCommandOwner(CommandOwner::kWorldClock); }},
    {"the transfer of library items, commands 10178 to 10182 (exchange)",
     [] { return HasCommandOwner(CommandOwner::kSetupTransfer); }},
    {"received files dropped on the main frame (exchange)",
     [] {
       // Uses the same registration seam as the Paste Object row but looks for a different effect:
       // a child object named kReceivedDropsName on the widget. The one registration must serve
       // both kinds of drop. The child is destroyed together with the widget.
       QWidget frame;
       if (Seams().registerDropTarget) Seams().registerDropTarget(HWND(&frame));
       return frame.findChild<QObject*>(kReceivedDropsName) != nullptr;
     }},
    {"the command language's test of an undoable search (shell)",
     [] { return GetIntegrationSeams().undoSearchPossible != nullptr; }},
    {"the server other programs talk to, its conversations' end and close alerts and the hot links (integration)",
     [] {
       // Combines the shell's seams for the server and its conversations with the framework's
       // notice of a new current entry and the refresher of the hot links, as a link needs all of
       // them to stay up to date.
       return Seams().startDdeServer && Seams().closeDdeConversations && Seams().conversationCloseAlert &&
              GetFrameworkSeams().currentEntryChanged && IsHotLinksRefresherInstalled();
     }},
    {"the automation objects on the session bus, their hold of the program and the transfer right (integration)",
     [] {
       // The parts lie in two structures, the shell's seams and the integration's, so clearing
       // only one of them in the test below already makes this row false.
       return Seams().registerAllClassFactories && Seams().registerAttachFactory &&
              Seams().automationHoldsProgram && GetIntegrationSeams().transferAllowed;
     }},
    {"the modem dialler's link to the holder of its port, and Copy DDE Link (integration)",
     [] { return IsPortHolderLinkInstalled() && HasCommandOwner(CommandOwner::kDdeLink); }},
    {"a wizard's start with the program's objects (integration)",
     [] { return HasCommandOwner(CommandOwner::kWizardStart); }},
    {"the wizard bar: the Wizards command, its reload and the start-up (integration)",
     [] {
       // Two command owners and the start-up seam: the wizard bar can be filled in part, and the
       // row does not accept that.
       return HasCommandOwner(CommandOwner::kWizards) && HasCommandOwner(CommandOwner::kWizardBar) &&
              bool(Seams().runStartupWizards);
     }},
    {"\"RTF by e-mail\" and the test for a mail account (mail)",
     [] { return bool(GetPrintMailSeam().sendFile) && bool(GetFrameworkSeams().mailSystemsInstalled); }},
    {"folders sent by e-mail and received transfer files through automation (mail, exchange)",
     [] { return bool(GetTransferMailSeam().send) && bool(GetIntegrationSeams().importTransferFile); }},
    {"the web viewer's \"mailto:\" links through the compose screen (mail) and its prospect files' import (exchange)",
     [] { return bool(GetIntegrationSeams().writeMail) && bool(GetIntegrationSeams().importReceivedFile); }},
    {"the E-mail page of the Preferences and the open mail store (mail)",
     [] { return PreferencePageInstalled(PrefPage::kEmail) && bool(GetFrameworkSeams().mailStoreOpen); }},
    {"the end of a drag of e-mail messages onto the folder tree (mail)",
     [] { return bool(GetFrameworkSeams().notifyEmailDragEnd); }},
    {"saved e-mail messages opened from the Documents window (mail)", HasSavedEmailOpener},
    {"e-mail messages dropped on entries and documents, and entries made from senders (mail)",
     [] { return bool(GetFrameworkSeams().dropEmailRow) && HasEntryKindChooser(); }},
    {"Send E-mail to the entries of the active window (mail)",
     [] { return HasCommandOwner(CommandOwner::kSendEmail) && HasEmailRecipientsSender(); }},
    {"telephony's start and shutdown with the frame (telephony)",
     [] { return bool(Seams().startTelephony) && bool(Seams().shutdownTelephony); }},
    {"the activity timer's commands (telephony)", [] { return HasCommandOwner(CommandOwner::kActivityTimer); }},
    {"the phone dialer's commands, its notes for other windows and its state for the Preferences (telephony)",
     [] { return HasCommandOwner(CommandOwner::kPhoneDialer) && IsDialerNotesInstalled() && IsPhoneDialerOpenQueryInstalled(); }},
    {"the call list's command (telephony)", [] { return HasCommandOwner(CommandOwner::kCallList); }},
    {"the running activity's notes (telephony)", IsTimerNotePositionsInstalled},
    {"telephony events of the frame's message 1124 (telephony)",
     [] { return bool(GetFrameMessageTargets().telephonyEvent); }},
    {"the \"Dial\" command of the frame's message 1086 (telephony)", [] { return bool(GetFrameMessageTargets().dial); }},
    {"the Dialing page's provider and port (telephony)",
     [] {
       // The page reads and writes the dialling set-up through these eight functions, so getters
       // and setters are both asked for.
       const DialingPageTelephony& t = GetDialingPageTelephony();
       return t.devicesPresent && t.selectProvider && t.setComPort && t.selectDevice && t.modemDevices &&
              t.modemDevice && t.setModemDevice && t.internationalPrefix && t.setInternationalPrefix;
     }},
    {"the alarm check's answer requests and appointment alarms (calendar)",
     [] {
       // The alarm check has a member for requests to answer and another for appointment alarms;
       // each must be filled.
       return GetAlarmCheckCalendarSeams().answerSharedAppointment &&
              GetAlarmCheckCalendarSeams().showAppointmentAlarm;
     }},
};

class SeamWiringTest : public ShellFixture {};

// Empties the seams, makes sure that each row of kWiredSeams says so, then makes a new application
// object and asks the rows again. A library added to the table also needs its seams cleared here,
// or the first round of checks stops the test.
TEST_F(SeamWiringTest, TheProgramsStartFillsEverySeamOfABuiltLibrary) {
  // Fault guarded: seams filled only by tests, so the running program used stand-ins.
  SetMainFrameWindowSource({});
  // An empty value in braces or nullptr puts a seam back to having no filling of its own. Many
  // seams outlive a single test, so what the fixture or an earlier test left in them has to be
  // removed explicitly.
  SetRecordUnlockSeam({});
  SetMainMenuCheckSeam({});
  SetMainWindowTitleSeam(nullptr);
  SetRegionalSettingsSeam(nullptr);
  SetServerBackSeam(nullptr);
  SetServerPasswordSeam(nullptr);
  SetDefaultPrinterSeam(nullptr);
  SetFolderPasswordSeam(nullptr);
  SetUserGroupComboSeam(nullptr);
  SetLockWaitSeam(LockWaitSeam{});
  SetBusyWindowSeam(BusyWindowSeam{});
  SetFolderWindowSeams(FolderWindowSeams{});
  // These members are cleared one at a time, through the reference that GetMainTimerSeams()
  // returns; the structure's other members are left as they are.
  GetMainTimerSeams().showNextSmartTip = nullptr;
  GetMainTimerSeams().bindFocusedListWindow = nullptr;
  GetMainTimerSeams().runAlarmCheck = nullptr;
  GetFrameworkSeams().showFrameTip = nullptr;
  GetFrameworkSeams().showTip = nullptr;
  GetFrameworkSeams().formatBarCommand = nullptr;
  GetFrameworkSeams().startWithLastSessionList = nullptr;
  GetUserBarSeams().currentFieldValue = nullptr;
  GetUserBarSeams().runMacro = nullptr;
  GetUserBarSeams().unavailableReason = nullptr;
  GetUserBarSeams().startWizard = nullptr;
  GetCustomizeSeams().textFieldNames = nullptr;
  GetFrameworkSeams().activateDataWindowOf = nullptr;
  GetFrameworkSeams().activeDataView = nullptr;
  GetFrameworkSeams().selectedEntryIdentity = nullptr;
  SetCommandOwner(CommandOwner::kUserMenuEntry, nullptr);
  SetCommandOwner(CommandOwner::kPasteObject, nullptr);
  SetCommandOwner(CommandOwner::kSetupTransfer, nullptr);
  SetCommandOwner(CommandOwner::kWorldClock, nullptr);
  SetPlannerLinkSeam({});
  Seams().endPlannerLink = nullptr;
  // A function that does nothing, not an empty seam: the two drop rows call it, find that the
  // widget neither accepts drops nor has the named child, and answer false.
  Seams().registerDropTarget = [](HWND) {};
  SetCommandOwner(CommandOwner::kDeleteNotesByDate, nullptr);
  SetCommandOwner(CommandOwner::kNotesOfCurrentEntry, nullptr);
  SetCommandOwner(CommandOwner::kFolderBackup, nullptr);
  SetCommandOwner(CommandOwner::kConvertPreviousDatabase, nullptr);
  SetCommandOwner(CommandOwner::kConvertOldestDatabase, nullptr);
  SetFolderConversionCheckSeam(nullptr);
  SetConvertedSearchWriter(nullptr);
  SetCommandOwner(CommandOwner::kUserFieldDefinitions, nullptr);
  SetCommandOwner(CommandOwner::kInfoBox, nullptr);
  // A plain function pointer that code elsewhere calls directly, so it is assigned and not passed
  // to a setter.
  NewUserFieldRunner = nullptr;
  SetTableValueTextAsker(nullptr);
  Seams().broadcastToDataWindows = nullptr;
  SetMainFrameHost({});
  SetFieldStatusTextSeam(nullptr);
  SetApplicationIdleStep(nullptr);
  SetCategoriesRightTest(nullptr);
  GetFrameworkSeams().rightsWord = nullptr;
  GetFrameworkSeams().mayOpenDataWindow = nullptr;
  // Filled with lambdas on purpose. The idle rows must tell the real step from any other callable
  // of the same signature, and a seam that is merely not empty must not satisfy them.
  Seams().stepListLoader = [](QWidget*, int, int) { return 1; };
  Seams().stepCurrentSearch = [](int) { return 0; };
  Seams().stepMarkedEntryRefresh = [] { return 0; };
  GetCommandStateSources().addressBookCommand = nullptr;
  SetDataWindowSubmenuShaper(nullptr);
  // Owners are removed by setting null for them, after which HasCommandOwner() is false for each
  // of these commands.
  for (CommandOwner owner : {CommandOwner::kRestoreLayout, CommandOwner::kResetLayout,
                             CommandOwner::kSaveLayoutAndCloseAll, CommandOwner::kListColors,
                             CommandOwner::kListFont, CommandOwner::kListFontToAll})
    SetCommandOwner(owner, nullptr);
  SetListAppearanceSeams({});
  Seams().stepHotlistLoader = nullptr;
  Seams().stepJournalLoader = nullptr;
  SetCommandOwner(CommandOwner::kHotlistCommand, nullptr);
  GetFrameworkSeams().calendarViewType = nullptr;
  GetFrameworkSeams().dailyCalendarWindow = nullptr;
  GetCommandStateSources().calendarViewType = nullptr;
  SetCommandOwner(CommandOwner::kCalendarCommand, nullptr);
  SetCommandOwner(CommandOwner::kHolidayEditor, nullptr);
  SetCommandOwner(CommandOwner::kCompanyLibrary, nullptr);
  Seams().closeLibraryDocuments = nullptr;
  SetCommandOwner(CommandOwner::kRefreshWindow, nullptr);
  SetBoardCalendarSeams({});
  SetHotlistCalendarSeams({});
  SetEntryTaskCalendarSeams({});
  SetEntryTaskColumnStore({});
  SetCallListColumnStore({});
  SetProgramLauncher({});
  SetRunProgramLauncher({});
  SetTaskCalendarSeams({});
  SetAlarmCheckCalendarSeams({});
  // The getter returns a reference, so this assignment replaces the whole structure and empties
  // its members together.
  GetIntegrationSeams() = {};
  Seams().startDdeServer = nullptr;
  Seams().registerAllClassFactories = nullptr;
  // With the pair of hook seams empty, their row has to stop at its first test and must not call
  // them.
  Seams().createHookDrivers = nullptr;
  Seams().releaseHookDrivers = nullptr;
  SetEntryDeleteHook(nullptr);
  SetEntryViewHookQuestion(nullptr);
  SetEntryViewNoticeSink(nullptr);
  SetCalendarHookSeam(nullptr);
  SetModalBracket(nullptr);
  GetFrameworkSeams().macroPlaying = nullptr;
  SetCommandOwner(CommandOwner::kMacroCommand, nullptr);
  GetCommandStateSources().macroRecorder = nullptr;
  GetCustomizeSeams().macroNames = nullptr;
  // The recorder's row reads this before it starts a recording, so in the cleared state no
  // recording is begun.
  Seams().stopMacroRecorder = nullptr;
  Seams().registerAttachFactory = nullptr;
  Seams().automationHoldsProgram = nullptr;
  Seams().closeDdeConversations = nullptr;
  Seams().conversationCloseAlert = nullptr;
  GetFrameworkSeams().currentEntryChanged = nullptr;
  SetHotLinksRefresher(nullptr);
  SetPortHolderLink(nullptr);
  SetCommandOwner(CommandOwner::kDdeLink, nullptr);
  SetCommandOwner(CommandOwner::kWizardStart, nullptr);
  SetCommandOwner(CommandOwner::kWizards, nullptr);
  SetCommandOwner(CommandOwner::kWizardBar, nullptr);
  Seams().runStartupWizards = nullptr;
  SetPrintMailSeam({});
  GetFrameworkSeams().mailSystemsInstalled = nullptr;
  GetFrameworkSeams().mailStoreOpen = nullptr;
  GetFrameworkSeams().notifyEmailDragEnd = nullptr;
  SetSavedEmailOpener(nullptr);
  GetFrameworkSeams().dropEmailRow = nullptr;
  GetFrameworkSeams().emailAllowsDocumentDrop = nullptr;
  GetFrameworkSeams().prepareAddressBookSort = nullptr;
  SetEntryKindChooser(nullptr);
  SetCommandOwner(CommandOwner::kSendEmail, nullptr);
  SetEmailRecipientsSender({});
  SetTransferMailSeam({});
  // Pages are registered by their kind, so they are taken out of the register instead of being set
  // to null.
  UnregisterPreferencePage(PrefPage::kEmail);
  UnregisterPreferencePage(PrefPage::kOpportunity);
  SetOpportunitySearchScreen({});
  SetOpportunityGraphSeam({});
  GetFrameMessageTargets().telephonyEvent = nullptr;
  GetFrameMessageTargets().dial = nullptr;
  SetCommandOwner(CommandOwner::kActivityTimer, nullptr);
  SetCommandOwner(CommandOwner::kPhoneDialer, nullptr);
  SetCommandOwner(CommandOwner::kCallList, nullptr);
  SetDialerNotes({});
  SetPhoneDialerOpenQuery(nullptr);
  SetTimerNotePositions(nullptr);
  GetDialingPageTelephony() = DialingPageTelephony{};
  Seams().startTelephony = nullptr;
  Seams().shutdownTelephony = nullptr;
  // Reports success without starting anything. The row must not be taken in by that, and it is
  // not, because it asks OleDocumentsReady() afterwards.
  Seams().initOleDocuments = [] { return true; };
  Seams().shutdownOleDocuments = [] {};
  for (CommandOwner owner :
       {CommandOwner::kInsertObjectForEntry, CommandOwner::kInsertObject, CommandOwner::kShowCurrentDocument})
    SetCommandOwner(owner, nullptr);
  GetFrameMessageTargets().addDocument = nullptr;
  GetFrameMessageTargets().editorLink = nullptr;
  GetCommandStateSources().editorLinked = nullptr;
  SetCommandOwner(CommandOwner::kDocumentCommand, nullptr);
  SetCommandOwner(CommandOwner::kOpportunitySetup, nullptr);
  // Puts the analysis seams back to their state without the library, which two of the rows
  // recognise by the flags stepSummaryStandIn and analysisStandIn.
  ResetOpportunityAnalysisSeams();
  // Cleared separately, so that its row begins false whatever the reset leaves in this member.
  GetOpportunityAnalysisSeams().stepActionEntry = nullptr;
  GetEditorLinkTransport() = {};
  SetTransferDestinationSeams({});
  SetAddressBookTransferHandler(nullptr);
  GetFrameworkSeams().commandTransfer = nullptr;
  SetPasteObjectAutomation({});
  SetHotlistTransferHandler(nullptr);
  SetCalendarTransferHandlers({});
  // Without this round the second would prove little: a row that is true already would pass even
  // if the start filled nothing. ASSERT stops at the first such row and names it.
  for (const WiredSeam& seam : kWiredSeams) ASSERT_FALSE(seam.installed()) << seam.name;

  // Only the application object is made; Start() is not called, so the filling has to happen in
  // its construction. The new object is complete before the assignment destroys the one that app_
  // held until then.
  app_ = std::make_unique<CMainApp>();
  // EXPECT lets the loop go on, so one run lists every seam that is still unfilled.
  for (const WiredSeam& seam : kWiredSeams) EXPECT_TRUE(seam.installed()) << seam.name << " is still the stand-in";
}

// Goes beyond asking whether seams are filled: it starts the program and uses several of them,
// then looks for the effect in the frame, its menu or the message boxes.
TEST_F(SeamWiringTest, TheFilledSeamsReachTheMainWindow) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(GetMainFrameWindow(), HWND(frame));

  // The text goes in with é as the single byte E9 and has to come out as the right character in
  // the window's title. A conversion that took the bytes for UTF-8 would fail here.
  SendMainWindowTitle("Corvantix - Caf\xE9");
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Corvantix - Café"));

  // Both directions are tried, since setting the tick does not show that it can be removed again.
  for (const bool on : {true, false}) {
    int32_t option = on ? 1 : 0;
    // Passes only the one option and null for the other values; the menu's tick must follow from
    // this call without the menu being opened.
    TransferDesktopSettings(false, nullptr, nullptr, nullptr, nullptr, nullptr, &option);
    // The item is in the Window menu of the menu without a folder.
    QAction* item = FindMenuCommand(app_->InitMenu(), kLayoutSavingCommand);
    // A missing item has to stop the test here, because the next line uses the pointer.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->isChecked(), on) << "Save Layout on Exit";
  }

  // A mailed folder named on the command line is unpacked by the transfer's own
  // unpacking, which refuses a package it cannot read with its own message.
  char folder[kCommandLineFolderSize] = "/no/such/TRANSFER.MDE";
  std::string target;
  // The file does not exist, so the package cannot be read. The handler must return 0 and deal
  // with the failure itself.
  EXPECT_EQ(Seams().handleStartupFile(*frame, 1, folder, &target), 0);
  // The handler empties the path in the caller's buffer, which is why a writable array is passed
  // and not a literal.
  EXPECT_EQ(folder[0], 0);
  EXPECT_NE(BoxTexts().find("not a package"), std::string::npos) << BoxTexts();

  // No default printer is no error: the new user simply gets none.
  DefaultPrinterInfo info;
  // Written to hold on machines with and without a printer: the result must agree with whether a
  // device name was filled in, and neither outcome is a failure.
  const bool found = GetDefaultPrinterInfo(&info);
  EXPECT_EQ(found, info.device[0] != 0);
  // No expectation follows; the call has to run through to the end with the program's own filling
  // in place.
  OnRegionalSettingsChanged();
}

// ---- Every member of the seam structures -------------------------------------------------

template <typename S>
const S& SeamsOf();
// The general template has no body, so a structure used in the table without a specialisation like
// this one fails when the program is linked. The specialisations give the table one way to reach
// each structure's live object.
template <>
const ShellSeams& SeamsOf<ShellSeams>() { return Seams(); }
template <>
const FrameworkSeams& SeamsOf<FrameworkSeams>() { return GetFrameworkSeams(); }
template <>
const OpportunityAnalysisSeams& SeamsOf<OpportunityAnalysisSeams>() { return GetOpportunityAnalysisSeams(); }
template <>
const ListAppearanceSeams& SeamsOf<ListAppearanceSeams>() { return GetListAppearanceSeams(); }
template <>
const IntegrationSeams& SeamsOf<IntegrationSeams>() { return GetIntegrationSeams(); }

// Where a member lies in its structure, so that the table can show it names each
// member once.
template <typename S, typename Member>
size_t MemberOffset(Member member) {
  // The position is measured on a real object, made only for this. The standard's offsetof is not
  // guaranteed for every kind of class, and this way works for any default-constructible one.
  const auto sample = std::make_unique<S>();
  // Both addresses are turned into char pointers, so their difference is a number of bytes from
  // the start of the structure.
  return static_cast<size_t>(reinterpret_cast<const char*>(member(*sample)) -
                             reinterpret_cast<const char*>(sample.get()));
}

// One function member of one seam structure. Unlike a row of kWiredSeams, it asks only whether the
// member is filled, not whether the filling is the right one.
struct SeamMember {
  const char* structure;
  const char* name;
  // Looks at the live structure each time it is called, so the same table can be used after the
  // application object has been replaced.
  bool (*filled)();
  // Identifies the member within its structure. Two entries with the same offset are the same
  // member named twice, which comparing the written names alone would not prove.
  size_t offset;
};

// Makes the printed names and the access from the same two words, so they cannot drift apart, and
// a member that is renamed or removed stops the table from compiling. The cast is needed because a
// std::function turns into a bool only when asked to explicitly.
#define SEAM_MEMBER(S, m)                                                 \
  SeamMember {                                                            \
    #S, #m, [] { return static_cast<bool>(SeamsOf<S>().m); },             \
        MemberOffset<S>([](const S& seams) { return &seams.m; })          \
  }

// The table is static within the function: it is built on the first call, when the offsets are
// measured, and kept from then on. A new function member needs a line here, and the size check in
// the test below notices when it is left out.
const SeamMember* SeamMembers(size_t* count) {
  static const SeamMember members[] = {
// ShellSeams: 72
    SEAM_MEMBER(ShellSeams, initializeOle),
    SEAM_MEMBER(ShellSeams, enableControlContainer),
    SEAM_MEMBER(ShellSeams, initOleDocuments),
    SEAM_MEMBER(ShellSeams, shutdownOleDocuments),
    SEAM_MEMBER(ShellSeams, warnDocumentsStillOpen),
    SEAM_MEMBER(ShellSeams, releaseTempRootStorage),
    SEAM_MEMBER(ShellSeams, registerOleMessageFilter),
    SEAM_MEMBER(ShellSeams, registerDropTarget),
    SEAM_MEMBER(ShellSeams, initMacroRecorder),
    SEAM_MEMBER(ShellSeams, stopMacroRecorder),
    SEAM_MEMBER(ShellSeams, registerAllClassFactories),
    SEAM_MEMBER(ShellSeams, registerAttachFactory),
    SEAM_MEMBER(ShellSeams, registerTypeLibrary),
    SEAM_MEMBER(ShellSeams, conversationCloseAlert),
    SEAM_MEMBER(ShellSeams, createHookDrivers),
    SEAM_MEMBER(ShellSeams, releaseHookDrivers),
    SEAM_MEMBER(ShellSeams, createDocumentTemplate),
    SEAM_MEMBER(ShellSeams, splitWindowBuilt),
    SEAM_MEMBER(ShellSeams, registerWindowClass),
    SEAM_MEMBER(ShellSeams, activeViewOfFrame),
    SEAM_MEMBER(ShellSeams, activeDataView),
    SEAM_MEMBER(ShellSeams, stepListLoader),
    SEAM_MEMBER(ShellSeams, stepCurrentSearch),
    SEAM_MEMBER(ShellSeams, stepHotlistLoader),
    SEAM_MEMBER(ShellSeams, stepJournalLoader),
    SEAM_MEMBER(ShellSeams, stepMarkedEntryRefresh),
    SEAM_MEMBER(ShellSeams, broadcastToDataWindows),
    SEAM_MEMBER(ShellSeams, folderNotify),
    SEAM_MEMBER(ShellSeams, printPreviewActive),
    SEAM_MEMBER(ShellSeams, freePrintJob),
    SEAM_MEMBER(ShellSeams, freeMailingAddressLines),
    SEAM_MEMBER(ShellSeams, unregisterMailTask),
    SEAM_MEMBER(ShellSeams, releaseOpportunitySetupFields),
    SEAM_MEMBER(ShellSeams, freeEntryRowBuffer),
    SEAM_MEMBER(ShellSeams, dbInitialize),
    SEAM_MEMBER(ShellSeams, dbTerminate),
    SEAM_MEMBER(ShellSeams, shutdownTelephony),
    SEAM_MEMBER(ShellSeams, endPlannerLink),
    SEAM_MEMBER(ShellSeams, closeHelp),
    SEAM_MEMBER(ShellSeams, createBars),
    SEAM_MEMBER(ShellSeams, restoreBarState),
    SEAM_MEMBER(ShellSeams, viewBarInToolbar),
    SEAM_MEMBER(ShellSeams, showSharedViewBar),
    SEAM_MEMBER(ShellSeams, appendUserMenuEntries),
    SEAM_MEMBER(ShellSeams, updateMailMenuItem),
    SEAM_MEMBER(ShellSeams, pauseAnimations),
    SEAM_MEMBER(ShellSeams, preTranslateToolWindows),
    SEAM_MEMBER(ShellSeams, showBarContextMenu),
    SEAM_MEMBER(ShellSeams, dispatchCommand),
    SEAM_MEMBER(ShellSeams, hasCommandHandler),
    SEAM_MEMBER(ShellSeams, updateMenu),
    SEAM_MEMBER(ShellSeams, deferredStartup),
    SEAM_MEMBER(ShellSeams, mainTimerTick),
    SEAM_MEMBER(ShellSeams, recordManagerVersion),
    SEAM_MEMBER(ShellSeams, handleStartupFile),
    SEAM_MEMBER(ShellSeams, openFolder),
    SEAM_MEMBER(ShellSeams, startTelephony),
    SEAM_MEMBER(ShellSeams, runHelpTours),
    SEAM_MEMBER(ShellSeams, runTipOfTheDay),
    SEAM_MEMBER(ShellSeams, runStartupWizards),
    SEAM_MEMBER(ShellSeams, chooseStartupList),
    SEAM_MEMBER(ShellSeams, notifyDocumentEditor),
    SEAM_MEMBER(ShellSeams, editorWalksList),
    SEAM_MEMBER(ShellSeams, closeLibraryDocuments),
    SEAM_MEMBER(ShellSeams, saveBars),
    SEAM_MEMBER(ShellSeams, closeDdeConversations),
    SEAM_MEMBER(ShellSeams, startDdeServer),
    SEAM_MEMBER(ShellSeams, startMailSystem),
    SEAM_MEMBER(ShellSeams, openWindowFiles),
    SEAM_MEMBER(ShellSeams, busyWindowUp),
    SEAM_MEMBER(ShellSeams, shiftHeld),
    SEAM_MEMBER(ShellSeams, automationHoldsProgram),
// FrameworkSeams: 28
    SEAM_MEMBER(FrameworkSeams, calendarViewType),
    SEAM_MEMBER(FrameworkSeams, dailyCalendarWindow),
    SEAM_MEMBER(FrameworkSeams, mayOpenDataWindow),
    SEAM_MEMBER(FrameworkSeams, rightsWord),
    SEAM_MEMBER(FrameworkSeams, mailStoreOpen),
    SEAM_MEMBER(FrameworkSeams, emailAllowsDocumentDrop),
    SEAM_MEMBER(FrameworkSeams, notifyEmailDragEnd),
    SEAM_MEMBER(FrameworkSeams, dropEmailRow),
    SEAM_MEMBER(FrameworkSeams, prepareAddressBookSort),
    SEAM_MEMBER(FrameworkSeams, showFrameTip),
    SEAM_MEMBER(FrameworkSeams, activateDataWindowOf),
    SEAM_MEMBER(FrameworkSeams, activeDataView),
    SEAM_MEMBER(FrameworkSeams, viewKindOf),
    SEAM_MEMBER(FrameworkSeams, inputWaiting),
    SEAM_MEMBER(FrameworkSeams, macroPlaying),
    SEAM_MEMBER(FrameworkSeams, createViewBar),
    SEAM_MEMBER(FrameworkSeams, formatBarCommand),
    SEAM_MEMBER(FrameworkSeams, showTip),
    SEAM_MEMBER(FrameworkSeams, mailSystemsInstalled),
    SEAM_MEMBER(FrameworkSeams, selectedEntryIdentity),
    SEAM_MEMBER(FrameworkSeams, webPageField),
    SEAM_MEMBER(FrameworkSeams, mayViewFieldDefinition),
    SEAM_MEMBER(FrameworkSeams, entryFieldText),
    SEAM_MEMBER(FrameworkSeams, mayAccessEntry),
    SEAM_MEMBER(FrameworkSeams, addWebPageNote),
    SEAM_MEMBER(FrameworkSeams, startWithLastSessionList),
    SEAM_MEMBER(FrameworkSeams, currentEntryChanged),
    SEAM_MEMBER(FrameworkSeams, commandTransfer),
// OpportunityAnalysisSeams: 11
    SEAM_MEMBER(OpportunityAnalysisSeams, runSalesStepSummary),
    SEAM_MEMBER(OpportunityAnalysisSeams, runOpportunityAnalysis),
    SEAM_MEMBER(OpportunityAnalysisSeams, runOpportunityReport),
    SEAM_MEMBER(OpportunityAnalysisSeams, computeCloseProbability),
    SEAM_MEMBER(OpportunityAnalysisSeams, openStrategyLibraryFiles),
    SEAM_MEMBER(OpportunityAnalysisSeams, closeStrategyLibraryFiles),
    SEAM_MEMBER(OpportunityAnalysisSeams, reviewStrategyStep),
    SEAM_MEMBER(OpportunityAnalysisSeams, chooseStanding),
    SEAM_MEMBER(OpportunityAnalysisSeams, projectedCloseFromSteps),
    SEAM_MEMBER(OpportunityAnalysisSeams, strategyTotalCost),
    SEAM_MEMBER(OpportunityAnalysisSeams, stepActionEntry),
// ListAppearanceSeams: 7
    SEAM_MEMBER(ListAppearanceSeams, setListProperty),
    SEAM_MEMBER(ListAppearanceSeams, getListProperty),
    SEAM_MEMBER(ListAppearanceSeams, setCalendarAppearance),
    SEAM_MEMBER(ListAppearanceSeams, getCalendarAppearance),
    SEAM_MEMBER(ListAppearanceSeams, calendarView),
    SEAM_MEMBER(ListAppearanceSeams, listWindowOfKind),
    SEAM_MEMBER(ListAppearanceSeams, repaintCalendar),
// IntegrationSeams: 5
    SEAM_MEMBER(IntegrationSeams, undoSearchPossible),
    SEAM_MEMBER(IntegrationSeams, transferAllowed),
    SEAM_MEMBER(IntegrationSeams, importTransferFile),
    SEAM_MEMBER(IntegrationSeams, importReceivedFile),
    SEAM_MEMBER(IntegrationSeams, writeMail),
  };
  *count = std::size(members);
  // A pointer no longer knows the length of the array, which is why the count is handed back
  // through the parameter. The pointer stays valid because the array is static.
  return members;
}

#undef SEAM_MEMBER

// Fault guarded: the Web Page button's field, text and access seams were filled
// only by tests, so the running program always said the field was missing. Every
// function member of every seam structure is in the table above (the members
// fill their structure), and the program's start-up fills each one.
TEST_F(SeamWiringTest, TheProgramsStartLeavesNoSeamMemberEmpty) {
  size_t count = 0;
  const SeamMember* members = SeamMembers(&count);
  // Offsets are kept apart by structure, since each structure has a member at the same low
  // offsets. Inserting into the set reports false when the offset is already there, and so finds a
  // duplicate.
  std::map<std::string, std::set<size_t>> offsets;
  for (size_t i = 0; i < count; ++i)
    EXPECT_TRUE(offsets[members[i].structure].insert(members[i].offset).second)
        << members[i].structure << "::" << members[i].name << " is named twice";
  const struct {
    const char* name;
    size_t size;
  } structures[] = {{"ShellSeams", sizeof(ShellSeams)},
                    {"FrameworkSeams", sizeof(FrameworkSeams)},
                    {"OpportunityAnalysisSeams", sizeof(OpportunityAnalysisSeams)},
                    {"ListAppearanceSeams", sizeof(ListAppearanceSeams)},
                    {"IntegrationSeams", sizeof(IntegrationSeams)}};
  // One size is used for all members: the size of a std::function does not depend on its signature
  // in the common standard libraries, and the arithmetic below relies on that.
  constexpr size_t kFunctionSize = sizeof(std::function<void()>);
  for (const auto& structure : structures) {
    const size_t named = offsets[structure.name].size();
    // Together the two limits say that the named members fill the structure. If a function takes
    // 32 bytes, five members fill 160: 5 * 32 is not above 160 and 6 * 32 = 192 is. A sixth member
    // missing from the table would make the size 192, and the second check would fail.
    EXPECT_LE(named * kFunctionSize, structure.size) << structure.name;
    // Members that are not functions, such as analysisModel, are allowed as long as they and any
    // padding take less room than one function. Beyond that this check fails although the table is
    // complete.
    EXPECT_GT((named + 1) * kFunctionSize, structure.size) << structure.name << " has members the table leaves out";
  }

  // All five structures are put back first, so that a member found filled later owes it to the new
  // application object and not to the fixture or an earlier test.
  ResetShellSeams();
  ResetFrameworkSeams();
  ResetOpportunityAnalysisSeams();
  // Emptied by hand as well, as in the first test, because this member has to start empty whatever
  // the reset does with it.
  GetOpportunityAnalysisSeams().stepActionEntry = nullptr;
  SetListAppearanceSeams({});
  GetIntegrationSeams() = IntegrationSeams{};
  // Making the application object is the whole of the start that is tested; no frame is created by
  // the test itself.
  app_ = std::make_unique<CMainApp>();
  // Gathers the names of the unfilled members into one text, so that a single failure shows the
  // complete list.
  std::string empty;
  for (size_t i = 0; i < count; ++i)
    if (!members[i].filled()) empty += std::string("\n  ") + members[i].structure + "::" + members[i].name;
  // The text stays empty only if each member in the table was filled, and on failure the
  // comparison prints the structure and member of each one that was not.
  EXPECT_EQ(empty, "") << "still empty after the program's start";
}

}  // namespace
