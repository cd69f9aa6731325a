#include "shell/seam_wiring.h"

#include "shell/address_book_dialogs.h"

#include "core/main_frame_seams.h"
#include "shell/program_state.h"

#include "addressbook/search/converted_searches.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/entry_list_builder.h"
#include "folders/folder_command.h"
#include "framework/framework_seams.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_pump.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/entry_field_values.h"
#include "data/field_definitions.h"
#include "addressbook/search/note_search.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/notes_seams.h"
#include "addressbook/windows/notes_window.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/contact_operations.h"
#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/pane_views.h"
#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/split_window.h"
#include "addressbook/windows/tab_data_window.h"
#include "addressbook/windows/entry_drops.h"
#include "exchange/transfer_callbacks.h"
#include "exchange/transfer_package.h"
#include "exchange/received_files.h"
#include "exchange/transfer_state.h"
#include "core/port_holder_link.h"
#include "data/user_file_record.h"
#include "integration/automation_bus.h"
#include "integration/dde_client.h"
#include "integration/dde_commands.h"
#include "integration/dde_link.h"
#include "integration/dde_server.h"
#include "integration/automation_object.h"
#include "integration/wizard_bar_window.h"
#include "integration/wizard_plugin.h"
#include <algorithm>
#include "integration/integration_seams.h"
#include "exchange/library_items.h"
#include "integration/planner_link.h"
#include "integration/world_clock.h"
#include "printing/print_dialogs_planner.h"
#include "exchange/received_files.h"
#include "exchange/transfer_destination.h"
#include "exchange/import_export_dialogs.h"
#include "platform/dbase/dbase_reader.h"
#include "exchange/window_transfers.h"
#include "tasks/hotlist_window.h"
#include "tasks/documents_window_list.h"
#include "core/fields/field_seams.h"
#include "data/install_data_seams.h"
#include "folders/folder_backup.h"
#include "data/data_seams.h"
#include "folders/folder_conversion.h"
#include "folders/folder_directory.h"
#include "folders/install_folder_seams.h"
#include "framework/base_view_seams.h"
#include "framework/data_window_operations.h"
#include "preferences/install_preferences.h"
#include "preferences/printer_pages.h"
#include "preferences/transfer_pages.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_commands.h"
#include "preferences/small_dialogs.h"
#include "preferences/user_field_dialogs.h"
#include "printing/print_job.h"
#include "printing/print_preview_window.h"
#include "tasks/alarm_check.h"
#include "tasks/editor_link.h"
#include "tasks/editor_link_server.h"
#include "shell/command_owners.h"
#include "shell/frame_handlers.h"
#include "shell/data_window_submenus.h"
#include "shell/frame_tip_bars.h"
#include "shell/frame_toolbars.h"
#include "shell/shell_seams.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/main_window_helpers.h"
#include "shell/ole_document_seams.h"
#include "shell/company_library_window.h"
#include "shell/main_window_seams.h"
#include "shell/menu_seams.h"
#include "shell/shell_extras.h"
#include "shell/window_layout.h"
#include "shell/list_settings.h"
#include "shell/status_bar.h"
#include "addressbook/entry/entry_delete.h"
#include "calendar/appointment_seams.h"
#include "calendar/entry_task_seams.h"
#include "tasks/entry_task_list.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_window.h"
#include "calendar/expense_window.h"
#include "calendar/holiday_editor.h"
#include "calendar/journal_loader.h"
#include "calendar/journal_window.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_dialog.h"
#include "tasks/hotlist_window.h"
#include "tasks/documents_window.h"
#include "shell/documents_window_seams.h"
#include "opportunities/analysis/analysis_model.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_setup_dialog.h"
#include "opportunities/records/opportunity_graph.h"
#include "opportunities/records/opportunity_reports.h"
#include "opportunities/records/opportunity_search_screens.h"
#include "opportunities/records/opportunity_services.h"
#include "opportunities/records/opportunity_window.h"
#include "framework/base_view.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"
#include "addressbook/windows/history_notes.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/email_window.h"
#include "mail/mail_layer.h"
#include "mail/mail_store.h"
#include "mail/message_documents.h"
#include "mail/mass_mailing.h"
#include "mail/entry_mail.h"
#include "mail/reply_forward.h"
#include "mail/desktop_mail.h"
#include "printing/email_recipients.h"
#include "printing/print_mail.h"
#include "preferences/preference_sheets.h"
#include "telephony/activity_timer.h"
#include "telephony/dial_command.h"
#include "telephony/dialable_forms.h"
#include "telephony/modem_dialer.h"
#include "telephony/call_list_window.h"
#include "integration/program_launcher.h"
#include "integration/outside_hooks.h"
#include "integration/macro_recorder.h"
#include "integration/macro_command.h"
#include "toolbars/add_button_wizard.h"
#include "platform/ui/modal_bracket.h"
#include "core/programs.h"
#include "telephony/phone_dialer.h"
#include "telephony/tapi_provider.h"
#include "telephony/telephony_providers.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// The may-open check number of the Categories window.
constexpr int kCategoriesWindowCheck = 3;
// The may-open check number and the template index of the Opportunities window.
constexpr int kOpportunitiesWindowCheck = 0;
constexpr int kOpportunitiesTemplateIndex = 0;
// The Address Book window's document template (the order of GetDocumentTemplate).
constexpr int kAddressBookTemplateIndex = 1;
constexpr int kContactsTemplateIndex = 2;
constexpr int kRelatedEntriesTemplateIndex = 12;
constexpr int kCategoriesTemplateIndex = 3;
constexpr int kNotesTemplateIndex = 4;
constexpr int kDocumentsTemplateIndex = 5;
constexpr int kHotlistTemplateIndex = 6;
constexpr int kCalendarTemplateIndex = 7;
constexpr int kJournalTemplateIndex = 8;
constexpr int kEmailTemplateIndex = 11;
constexpr int kIncomeExpenseTemplateIndex = 9;
constexpr int kSplitTemplateIndex = 10;
constexpr int kTabWindowTemplateIndex = 13;
constexpr int kPersonalTemplateIndex = 14;
// The frame's Page Setup command, which Print Options runs.
constexpr UINT kPageSetupCommand = 32800;

}  // namespace

namespace {

// The provider the user's dialling choice names: the platform interface or the
// modem (dialling by hand is the modem's port code 3).
int ChosenTelephonyProvider() {
  std::int16_t useTapi = 0;
  std::memcpy(&useTapi, UserRecordBuffer.bytes + 1552, sizeof useTapi);
  return useTapi != 0 ? kTapiProvider : kModemProvider;
}

// The first call (the frame's deferred start-up) installs the providers; later
// calls (another folder or user) restart the chosen one. The caller-ID library,
// once loaded, stays current.
void StartTelephonyForFrame(int opened) {
  static bool installed = false;
  SetTelephonyFrameWindow(GetMainFrameWindow());
  if (!installed) {
    installed = true;
    // A caller-ID library is the provider for the whole run, whatever the user
    // chose; it is started all the same.
    if (InstallTelephonyProviders() == 0) {
      if (!opened) return;
      CurrentTelephonyProvider = ChosenTelephonyProvider();
    }
    InitializeTelephony(GetMainFrameWindow());
    return;
  }
  if (opened) SelectTelephonyProvider(ChosenTelephonyProvider(), 1);
}

}  // namespace

void InstallProgramSeams() {
  InstallDataSeams();
  InstallMainWindowSeams();
  InstallFieldSeams();
  InstallFolderSeams();
  InstallFrameworkSeams();
  InstallMenuSeams();
  // The notes pane runs the note editor, which checks spelling with Hunspell.
  InstallNotesSeams();
  // The preference sheets, the settings the notes library and the folder opening
  // follow, and the main frame's Preferences and Page Setup commands.
  InstallPreferences();
  // Mail: "RTF by e-mail" opens the compose screen with the file attached, and the
  // mail commands are offered once the user has a mail account.
  SetPrintMailSeam({[](HWND parent, const std::string& path) { return SendFileByMail(parent, path); }});
  GetFrameworkSeams().mailSystemsInstalled = &MailAccountsSetUp;
  GetFrameworkSeams().mailStoreOpen = [] { return CurrentMailStore() != nullptr; };
  GetFrameworkSeams().notifyEmailDragEnd = &EndEmailDrag;
  // Folders transferred by e-mail go out through the compose screen.
  SetTransferMailSeam({[](HWND owner, const TransferMail& mail, std::string* error) {
    return SendComposedMail(owner, mail.subject, mail.body, mail.attachment, error);
  }});
  // The automation member ImportMTIFile reads a received transfer file.
  GetIntegrationSeams().importTransferFile = [](const std::string& path) { ImportTransferFileCommand(path); };
  // A prospect file of the web viewer is imported as a received file dropped on
  // the main window: expanded, asked about, imported.
  GetIntegrationSeams().importReceivedFile = [](HWND owner, const std::string& path) {
    ImportDroppedReceivedFile(owner, path);
  };
  // A "mailto:" link of the web viewer opens the compose screen to that address.
  GetIntegrationSeams().writeMail = [](HWND owner, const std::string& address) {
    MailItem item;
    AddMailRecipient(item, MailRecipient{address, address});
    MailLayer::Instance().SendMailMsgEx(owner, item, 0);
  };
  // The E-mail window starts the mail system, after the notice of what e-mail
  // needs, with the account the user's settings name or choose.
  Seams().startMailSystem = [](CMainFrame& frame) {
    MailLayer& layer = MailLayer::Instance();
    if (layer.started()) return 1;
    if (!ShowEmailRequirementsIfNeeded(HWND(&frame))) return 0;
    const std::optional<std::string> account = AccountForMailStart(HWND(&frame));
    if (!account) return 0;
    return layer.StartMailSystemEx(HWND(&frame), account->empty() ? nullptr : account->c_str()) == 0 ? 1 : 0;
  };
  InstallEmailPreferencePage();
  // Saved messages open from the Documents window in the E-mail Message screen.
  SetSavedEmailOpener(&ShowSavedEmailDocument);
  // Messages dropped on entries and documents, and entries made from senders with
  // the Save Address Book Entry As screen.
  GetFrameworkSeams().dropEmailRow = &DropEmailRow;
  GetFrameworkSeams().emailAllowsDocumentDrop = &EmailDocumentDropAllowed;
  // A message dragged to the Hotlist makes a task for the entry it belongs to,
  // its subject the task's text.
  SetMessageRowLinkSource([](const ItemNode* row, EntryKey* entry, std::string* subject) {
    EmailMessage* message = MailStore::RowMessage(row);
    if (message == nullptr) return false;
    *entry = message->linkedEntry();
    *subject = message->GetSubject();
    return true;
  });
  SetEntryKindChooser([](HWND owner) {
    // Nobody there to choose: no entry is made.
    if (BoxesUnattended()) return -1;
    return SaveEntryAsDialog(owner.widget()).Run();
  });
  // Send E-mail (10299) and the recipients screen of the reports: the entries'
  // addresses in one message, or a message to each.
  SetCommandOwner(CommandOwner::kSendEmail, [](HWND frame, UINT, LPARAM) {
    RunSendEmailCommand(frame);
    return 0;
  });
  SetEmailRecipientsSender([](HWND owner, HWND list, const EmailRecipients& recipients) {
    MailItem item = NewMessageItem(std::string());
    if (!SendToChosenEntries(owner, list, recipients, item)) return true;
    return MailLayer::Instance().SendMailMsgEx(owner, item, DesktopMailComposing() ? 1 : 0) == 0;
  });
  GetFrameSheets().preferences = [](int page) { return RunPreferencesForCurrentUser(page); };
  GetFrameSheets().pageSetup = [] { return RunPageSetupForCurrentUser(); };
  SetCommandOwner(CommandOwner::kPrintOptions, [](HWND frame, UINT, LPARAM) {
    SendMessage(frame, WM_COMMAND, kPageSetupCommand, 0);
    return 0;
  });
  SetCommandOwner(CommandOwner::kLabelPageSetup, [](HWND frame, UINT, LPARAM) { return RunLabelPageSetup(frame); });
  SetCommandOwner(CommandOwner::kReportPageSetup,
                  [](HWND frame, UINT, LPARAM) { return RunReportPageSetup(frame, 0); });
  SetCommandOwner(CommandOwner::kFolderBackup, RunFolderBackupCommand);
  // Folders of the older generations: converted by command, offered when opened,
  // their saved searches kept as the all-fields search keeps its own.
  SetCommandOwner(CommandOwner::kConvertPreviousDatabase, RunConvertPreviousCommand);
  SetCommandOwner(CommandOwner::kConvertOldestDatabase, RunConvertOldestCommand);
  SetFolderConversionCheckSeam(OfferFolderConversion);
  SetConvertedSearchWriter(StoreConvertedSearch);
  SetCommandOwner(CommandOwner::kUserFieldDefinitions,
                  [](HWND frame, UINT, LPARAM) { return RunUserFieldDefinitions(frame); });
  SetCommandOwner(CommandOwner::kInfoBox, [](HWND frame, UINT, LPARAM) { return RunInfoBox(frame); });
  // The outside hooks are looked up once when the main frame is made.
  // What was there before (a test's log) still runs first.
  auto previousHooks = Seams().createHookDrivers;
  Seams().createHookDrivers = [previousHooks] {
    if (previousHooks) previousHooks();
    ConnectOutsideHooks();
  };
  auto previousHookRelease = Seams().releaseHookDrivers;
  Seams().releaseHookDrivers = [previousHookRelease] {
    if (previousHookRelease) previousHookRelease();
    ReleaseOutsideHooks();
  };
  SetEntryDeleteHook(&AskOutsideDeleteHook);
  SetEntryViewHookQuestion(&AskOutsideViewHook);
  SetEntryViewNoticeSink(&TellOutsideCurrentRecordHook);
  SetCalendarHookSeam(&TellOutsideCalendarHook);
  // A macro pauses around every modal box; loaders wait while one plays.
  SetModalBracket(&MacroModalBracket);
  GetFrameworkSeams().macroPlaying = [] { return TheMacroRecorder().Playing(); };
  SetCommandOwner(CommandOwner::kMacroCommand, [](HWND frame, UINT command, LPARAM lParam) {
    return RunMacroCommandOperation(frame, command, static_cast<std::intptr_t>(lParam));
  });
  GetCommandStateSources().macroRecorder = [] {
    MacroRecorderState state;
    state.recording = MacroRecording();
    state.playing = MacroPlaying();
    state.held = MacroInMemory();
    state.paused = MacroPausedByUser();
    return state;
  };
  auto previousStop = Seams().stopMacroRecorder;
  Seams().stopMacroRecorder = [previousStop](int stopRecording, int freeBuffer) {
    if (previousStop) previousStop(stopRecording, freeBuffer);
    StopMacroRecorder(freeBuffer != 0);
  };
  GetCustomizeSeams().macroNames = &VisibleMacroNames;
  // The frame's folder and view-bar broadcasts reach every data window.
  Seams().broadcastToDataWindows = [](int code) {
    if (TheApp && TheApp->Frame()) BroadcastToDataFrames(TheApp->Frame()->MDIGetClient(), code);
  };
  // A new folder: from the menu through the new-folder dialog, by command from its
  // arguments; 10218 only makes the directory and registers it.
  SetCommandOwner(CommandOwner::kCopyFolder, [](HWND frame, UINT command, LPARAM lParam) {
    auto* request = reinterpret_cast<CopyFolderRequest*>(lParam);
    return request ? CreateAndRegisterFolder(frame, request->path, request->command, command == 10218) : 0;
  });
  SetCommandOwner(CommandOwner::kDeleteNotesByDate,
                  [](HWND frame, UINT, LPARAM) { return DeleteNotesByDateRange(frame); });
  SetCommandOwner(CommandOwner::kDeleteDocumentsByDate,
                  [](HWND frame, UINT, LPARAM) { return DeleteDocumentsByDateRange(frame); });
  SetCommandOwner(CommandOwner::kNotesOfCurrentEntry,
                  [](HWND frame, UINT, LPARAM) { return WriteNoteToCurrentEntry(frame); });
  // A row dropped on an Address Book row relates, combines or shows entries; a
  // contact row is edited under its company or individual.
  InstallEntryDropHandler();
  InstallContactRowEditor();
  // Transfers of entries to another folder: the destination screen and the
  // destination of a command, and the transfer events of the Address Book list
  // and the Hotlist.
  InstallTransferDestinations();
  SetAddressBookTransferHandler(&OnAddressBookTransferEvent);
  // Import of dBASE and delimited text files and the delimited text export, with the
  // field value prompt the import asks through; the dBASE reader starts and ends
  // with the program.
  SetCommandOwner(CommandOwner::kImportExport, &RunImportExportCommand);
  InstallImportExportDialogs();
  // What was there before (a test's watch on the start's order) still runs.
  auto previousStart = Seams().dbInitialize;
  Seams().dbInitialize = [previousStart](int files, int mode) {
    if (previousStart) previousStart(files, mode);
    DBInitialize(files, mode);
  };
  auto previousEnd = Seams().dbTerminate;
  Seams().dbTerminate = [previousEnd] {
    if (previousEnd) previousEnd();
    DBTerminate();
  };
  SetHotlistTransferHandler(&OnHotlistTransferEvent);
  // Another program's "Transfer": the view transfers its marked entries with the
  // destination, login and options of the conversation's arguments.
  GetFrameworkSeams().commandTransfer = [](HWND view, HWND conversationWindow) {
    DdeConversation* conversation = FindDdeConversation(conversationWindow);
    if (!conversation || !view) return;
    int kind = 0;
    if (view == GetWindowTableSlot(kKindAddressBook))
      kind = kTransferFromAddressBook;
    else if (view == GetWindowTableSlot(kKindHotlist))
      kind = kTransferFromHotlist;
    else
      return;
    const FolderCommand command(conversation->arguments.values);
    // The target folder's password serves this login alone.
    if (conversation->arguments.values.size() >= 5) {
      std::string& password = conversation->arguments.values[4];
      std::fill(password.begin(), password.end(), '\0');
      password.clear();
    }
    TransferMarkedEntries(&command, view, GetViewListWindow(view), kind);
  };
  InstallCalendarTransfers();
  // The main timer's alarm check offers the user's due task alarms.
  InstallAlarmCheck();
  // The note search turns the Notes window to its filter, which shows the notes
  // the search matched.
  SetKindListSettingHook([](int kind, int value, bool apply) {
    if (kind == kDocumentsWindowKind) SetDocumentsListSetting(value, apply);
    else SetKindListSetting(kind, value, apply);
  });
  SetNoteSearchSource([](NotesWindowSearch* search) {
    char text[kNoteSearchTextSize] = {};
    int32_t noteType = kNoteTypeAny;
    if (!GetNoteSearchFilter(text, &search->start, &search->end, &noteType)) return false;
    search->text.assign(text, strnlen(text, sizeof text));
    search->noteType = noteType;
    return true;
  });
  // The data-window menu's pop-ups are shaped for the active window's kind.
  InstallDataWindowSubmenuSeams();
  // The tip of the day, the About box, the workspace background and the tours.
  InstallShellExtras();
  // A print job in preview mode opens the preview window; while it is up the
  // frame's accelerators and right-button menus rest.
  InstallPrintPreviewWindow();
  Seams().printPreviewActive = &PrintPreviewActive;
  // The print menu of the entry lists and the printing of the panes' lists; one
  // label or envelope for the current entry; the label and envelope page set-ups.
  InstallListPrinting();
  // The document editor: its link (message 1038 on the main window's socket), its
  // commands, the print menu's Documents and the frame's waits for it to close.
  InstallEditorLinkServer();
  InstallEditorLink();
  // Other programs' commands: UndoSearch asks the menu command's own test.
  GetIntegrationSeams().undoSearchPossible = [] { return UndoSearchPossible(); };
  // The server other programs talk to on the session bus, its hot links, its
  // conversations' close alerts and their end with the main frame.
  Seams().startDdeServer = [](HWND frame) { StartDdeServer(frame.widget()); };
  Seams().closeDdeConversations = [] { CloseAllDdeConversations(); };
  // A new current entry reaches the hot links of other programs and the phone
  // dialer and activity timer that follow it.
  // A note or a field value changed in the Notes or Categories window reaches
  // them too.
  SetHotLinksRefresher(&UpdateDdeHotLinks);
  GetFrameworkSeams().currentEntryChanged = [] {
    UpdateDdeHotLinks();
    TellToolWindowsCurrentEntryChanged();
    // The E-mail window's entry section follows the current entry.
    if (CEmailView* email = OpenEmailView()) email->PostMessage(WM_EMAIL_SHOW_ENTRY, 0, 0);
  };
  // The automation objects on the session bus: every class for an instance
  // started for automation ("/Embedding": the single-use new-instance name), the
  // attach name for the user's instance while the machine allows it. Their
  // introspection data takes the place of a registered type library.
  // What was installed before (a stand-in of the tests) still runs first.
  auto previousFactories = Seams().registerAllClassFactories;
  Seams().registerAllClassFactories = [previousFactories] {
    const bool registered = previousFactories && previousFactories();
    bool embedding = false;
    for (const QString& argument : QCoreApplication::arguments())
      if (argument.compare("/Embedding", Qt::CaseInsensitive) == 0 ||
          argument.compare("-Embedding", Qt::CaseInsensitive) == 0)
        embedding = true;
    AutomationBus* bus = StartAutomationBus(embedding ? AutomationStart::kNewInstance : AutomationStart::kAutomation);
    if (!bus) return registered;
    // The last client's release ends an instance started for automation: its data
    // windows and its main window close.
    bus->SetLastRelease([] {
      const HWND main = GetMainFrameWindow();
      if (main) PostMessage(main, WM_CLOSE, 0, 0);
    });
    return true;
  };
  auto previousAttach = Seams().registerAttachFactory;
  Seams().registerAttachFactory = [previousAttach] {
    if (previousAttach) previousAttach();
    AutomationBus* bus = GetAutomationBus() ? GetAutomationBus() : StartAutomationBus(AutomationStart::kUser);
    if (bus) bus->OfferAttach();
  };
  auto previousHolds = Seams().automationHoldsProgram;
  Seams().automationHoldsProgram = [previousHolds] {
    return AutomationHoldsProgram() || (previousHolds && previousHolds());
  };
  GetIntegrationSeams().transferAllowed = [] { return CheckCurrentTransferRights() == 0; };
  // Telephony: the providers installed at start-up and started with the user's
  // dialling choice (the platform interface or the modem), restarted when another
  // folder or user comes, shut down with the folder; its events reach the current
  // provider; the Dialing page's apply switches provider and port.
  Seams().startTelephony = [](CMainFrame&, int opened) { StartTelephonyForFrame(opened); };
  {
    // What was there before (the shell's own stand-in, or a test's record of the
    // order of the ends) still runs, after telephony's end.
    auto previousShutdown = Seams().shutdownTelephony;
    Seams().shutdownTelephony = [previousShutdown] {
      ShutdownTelephony();
      if (previousShutdown) previousShutdown();
    };
  }
  GetFrameMessageTargets().telephonyEvent = [](HWND frame, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    HandleTelephonyEvent(frame, static_cast<int>(message), w, l);
    return 0;
  };
  // The "Dial" command of a conversation: its entry, the kind in lParam and the
  // label or number as the command's second argument.
  GetFrameMessageTargets().dial = [](HWND, UINT, WPARAM conversationWindow, LPARAM kind) -> LRESULT {
    const DdeConversation* conversation =
        FindDdeConversation(HandleFromParam(static_cast<std::intptr_t>(conversationWindow)));
    if (!conversation) return 0;
    std::string argument;
    GetDdeArgumentText(*conversation, argument, 2, kind == kDialPhoneByLabel ? 9 : 39);
    return DialFromEntry(conversation->entry, static_cast<int>(kind), argument);
  };
  // The platform choice needs a desktop program for "tel:" addresses.
  GetDialingPageTelephony().devicesPresent = TelHandlerPresent;
  GetDialingPageTelephony().selectProvider = SelectTelephonyProvider;
  // The notes of a running activity, which other notes of the entry extend.
  SetTimerNotePositions(ActivityTimerNotePositions);
  // Command 10166 opens the activity timer, 10237 opens and starts it.
  SetCommandOwner(CommandOwner::kActivityTimer, [](HWND frame, UINT command, LPARAM) {
    ShowActivityTimer(frame, command == 10237);
    return 0;
  });
  GetDialingPageTelephony().setComPort = SetTelephonyComPort;
  GetDialingPageTelephony().selectDevice = [](HWND owner, int* device, int* address) {
    return SelectTapiDevice(1, owner, device, address);
  };
  GetDialingPageTelephony().dialingProperties = ShowTapiDialingProperties;
  GetDialingPageTelephony().modemDevices = SerialPortDevices;
  GetDialingPageTelephony().modemDevice = ModemDeviceFile;
  GetDialingPageTelephony().setModemDevice = SetChosenModemDevice;
  GetDialingPageTelephony().internationalPrefix = InternationalPrefix;
  GetDialingPageTelephony().setInternationalPrefix = SetInternationalPrefix;
  // The phone dialer: 10212 dials the current entry at once, 10231 times and logs
  // a call without dialling, 10165 and the Action bar's phone walk the list.
  SetCommandOwner(CommandOwner::kPhoneDialer, [](HWND frame, UINT command, LPARAM) {
    if (command == 10212) ShowPhoneDialer(frame, kDialerSingleCall, true);
    else if (command == 10231) ShowPhoneDialer(frame, kDialerSingleCall, false);
    else ShowPhoneDialer(frame, kDialerWalksList, false);
    return 0;
  });
  SetDialerNotes({ReadDialerNotes, WriteDialerNotes});
  // Command 10211: the day's calls.
  SetCommandOwner(CommandOwner::kCallList, [](HWND frame, UINT, LPARAM) {
    ShowCallList(frame);
    return 0;
  });
  SetPhoneDialerOpenQuery(IsPhoneDialerOpen);
  // The modem dialler's request to the program holding its port; Copy DDE Link.
  SetPortHolderLink([](int flag) { RequestDdeClientLink(flag); });
  SetCommandOwner(CommandOwner::kDdeLink, [](HWND frame, UINT, LPARAM) { return ShowDdeLinkDialog(frame); });
  // A wizard runs with objects of the program's own: a user bar's button (command
  // 0) hands it no opportunity object, the opportunity set-up one.
  SetCommandOwner(CommandOwner::kWizardStart, [](HWND, UINT command, LPARAM lParam) -> int {
    const auto* request = reinterpret_cast<const WizardStartRequest*>(lParam);
    if (!request || !request->path) return 0;
    auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
    auto record = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
    auto opportunity = command != 0 ? MakeProgramAutomationObject(AutomationClass::kOpportunity) : nullptr;
    WizardPlugin wizard(request->path, 0);
    return wizard.Start(application.get(), record.get(), opportunity.get(), request->userRecord,
                        sizeof(UserFileRecord), 0)
               ? 1
               : 0;
  });
  // The wizard bar: the Wizards command opens it (and the start-up, when the
  // user asked for it); a folder change reloads it (1) or closes it (0).
  SetCommandOwner(CommandOwner::kWizards,
                  [](HWND frame, UINT, LPARAM) -> int { return WizardBarWindow::Open(frame) ? 1 : 0; });
  SetCommandOwner(CommandOwner::kWizardBar, [](HWND, UINT command, LPARAM) -> int {
    WizardBarWindow* bar = WizardBarWindow::Current();
    if (!bar) return 0;
    // The open folder's own wizards count as much as the program's.
    if (command == 0 && !WizardFilesPresent()) WizardBarWindow::CloseCurrent();
    else bar->Reload();
    return 1;
  });
  Seams().runStartupWizards = [](CMainFrame& frame) { WizardBarWindow::Open(HWND(&frame)); };
  {
    auto previousAlert = Seams().conversationCloseAlert;
    Seams().conversationCloseAlert = [previousAlert](HWND window) -> std::optional<ConversationCloseAlert> {
      if (const DdeConversation* conversation = FindDdeConversation(window))
        return ConversationCloseAlert{conversation->closeAlert, conversation->closeAlertText};
      return previousAlert ? previousAlert(window) : std::nullopt;
    };
  }
  GetFrameMessageTargets().editorLink = [](HWND frame, UINT message, WPARAM code, LPARAM argument) {
    const int outer = EditorRequestBusy;
    EditorRequestBusy = 1;
    const LRESULT answer = EditorLinkDispatch(frame, message, code, argument);
    EditorRequestBusy = outer;
    return answer;
  };
  Seams().editorWalksList = [] { return EditorLink().listTransferActive; };
  Seams().notifyDocumentEditor = [] { return NotifyDocumentEditor(); };
  GetCommandStateSources().editorLinked = [] { return IsDocumentEditorLinked(); };
  SetCommandOwner(CommandOwner::kDocumentCommand,
                  [](HWND, UINT command, LPARAM) { return StartDocumentEditorFor(command); });
  // The editor kept a document open: neither the frame nor the folder waits for it.
  SetEditorStaysHandler([] {
    MainWindowClosingForEditor = 0;
    FolderClosingForEditor = 0;
  });
  SetEditorGoneHandler([](bool, bool) {
    const HWND frame = GetMainFrameWindow();
    if (MainWindowClosingForEditor) PostMessage(frame, WM_CLOSE, 0, 0);
    else if (FolderClosingForEditor) PostMessage(frame, WM_COMMAND, 10015, 0);  // the folder command, again
  });
  SetCommandOwner(CommandOwner::kQuickPrint,
                  [](HWND, UINT command, LPARAM) { return PrintCurrentEntryMailing(static_cast<int>(command)); });
  SetPrintPageSetup([](HWND owner, int kind) {
    if (kind == kPrintKindLabels) RunLabelPageSetup(owner);
    else if (kind == kPrintKindEnvelopes) RunEnvelopePageSetup(owner);
    else RunReportPageSetup(owner, 0);
  });
  // The frame's tool bars: made, restored and saved with the frame.
  InstallFrameToolbars();
  // The frame's tips in the Smart Tip bar, the Action bar's drops, the
  // Formatting bar and the user bars' field-value and macro buttons.
  InstallFrameTipBars();
  // The status bar's settings beside the bars', its pause with theirs.
  InstallStatusBar();
  // Restore, reset and save-and-close of the window layout.
  InstallWindowLayout();
  // The look of the lists per window kind, and the list font and colour commands.
  InstallListAppearance();
  // The Calendar: its views' appearance without a list window, the work days the
  // in/out board asks for, what the framework and the menus ask of its view, the
  // main frame's schedule commands, and the frame's Window menu and Preferences.
  InstallCalendarSettingsSeams();
  InstallCalendarWindowSeams();
  GetCommandStateSources().calendarViewType = [] { return OpenCalendarViewType(); };
  // The Holiday Editor; the frame's command refuses it while the Calendar is open.
  SetCommandOwner(CommandOwner::kHolidayEditor, [](HWND frame, UINT, LPARAM) { return RunHolidayEditor(frame); });
  SetCommandOwner(CommandOwner::kCalendarCommand,
                  [](HWND, UINT command, LPARAM) { return SendCommandToCalendar(static_cast<int>(command)); });
  SetCalendarFrameSeams({[](unsigned command, unsigned flags) { EnableWindowMenuItem(command, flags); },
                         [](int page) {
                           if (GetFrameSheets().preferences) GetFrameSheets().preferences(page);
                         }});
  // The Address Book list's insert and edit events run the entry editor.
  // The idle loop steps the following views' loaders, the running Address Book
  // search and the rows other windows marked as stale.
  Seams().stepListLoader = &StepFollowingViewLoader;
  Seams().stepCurrentSearch = &StepCurrentSearch;
  Seams().stepMarkedEntryRefresh = &StepMarkedEntryRefresh;
  // The Hotlist builds its range in idle time, loses the rows of a deleted
  // entry and starts a task for the current entry by command.
  Seams().stepHotlistLoader = [](int stage) { return FreeHotlistLoader(stage); };
  // The Journal lists the user's notes in idle time, in its own frame or as the
  // Personal window's tab, and greys its Window menu item while it is open.
  Seams().stepJournalLoader = [](int stage) { return FreeJournalLoader(stage); };
  SetPersonalPageMaker(kPersonalSelectJournal, {[] { return new CDiaryDoc; }, [] { return new CDiaryView; }});
  SetJournalWindowMenuSeam([](unsigned command, unsigned flags) { EnableWindowMenuItem(command, flags); });
  DeleteNotifications deleteNotifications;
  deleteNotifications.hotlistEntryRemoved = [](const char* entryId, uint16_t contact) {
    RemoveHotlistEntryItems(entryId, contact);
  };
  SetDeleteNotifications(deleteNotifications);
  // The income and expense register, in its own frame or as the Personal window's page.
  InstallExpensePersonalPage();
  SetExpenseWindowMenuSeam([](unsigned command, unsigned flags) { EnableWindowMenuItem(command, flags); });
  SetSplitHotlistMaker({[] { return new CHotlistDoc; }, [] { return new CHotlistView; }});
  // The Documents window, its tab in the split window and its hooks in the document store.
  InstallDocumentsWindowSeams();
  SetCommandOwner(CommandOwner::kHotlistCommand,
                  [](HWND frame, UINT command, LPARAM) { return SendCommandToHotlist(frame, command); });
  // The Hotlist and the in/out board open appointments with the calendar's screen.
  InstallAppointmentSeams();
  // The entry task list opens, completes and deletes appointments through the
  // calendar as well.
  InstallEntryTaskSeams();
  SetCommandOwner(CommandOwner::kEntryTaskList, [](HWND frame, UINT, LPARAM) { return ShowEntryTaskList(frame); });
  // The entry task list keeps its column widths in the lists' column store.
  SetEntryTaskColumnStore({&SaveListColumnWidths, &LoadListColumnWidths});
  // Programs, add-ins and document files start through the program's launcher.
  SetProgramLauncher([](const char* file, const std::vector<std::string>& parameters) {
    return LaunchProgramOrAddIn(file ? file : "", parameters, false, false, false);
  });
  // So does the run-program screen, which may ask for a new copy.
  SetRunProgramLauncher([](const std::string& commandLine, bool newInstance, bool startMinimised) {
    std::vector<std::string> parts = SplitCommandLine(commandLine.c_str());
    if (parts.empty()) return 0;
    const std::string program = parts.front();
    parts.erase(parts.begin());
    return LaunchProgramOrAddIn(program, parts, newInstance, startMinimised, false);
  });
  // So does the call list.
  SetCallListColumnStore({&SaveListColumnWidths, &LoadListColumnWidths});
  // The document layer starts and ends with the program; Insert Object, Links,
  // the document verbs and the command layer's document insert.
  InstallOleDocumentSeams();
  // The company library window and the closing of its documents with the program.
  InstallCompanyLibrarySeams();
  // Received files: named on the command line (a mailed folder, a transfer file)
  // or dropped on the main window, ahead of the document drops installed above.
  Seams().handleStartupFile = [](CMainFrame& frame, int kind, char* folder, std::string* target) {
    if (kind == 0) return 0;
    std::string unpacked;
    const int result = HandleStartupReceivedFile(HWND(&frame), kind, folder, &unpacked, target);
    std::snprintf(folder, kCommandLineFolderSize, "%s", unpacked.c_str());
    return result;
  };
  // The planner set-up hands its contact export to the planner link, which ends
  // with the program.
  {
    PlannerLinkSeam planner;
    planner.startContactExport = [](HWND owner, const std::vector<std::string>& fields) {
      StartPlannerExportOfChosenEntries(owner, fields);
    };
    SetPlannerLinkSeam(planner);
    Seams().endPlannerLink = [] { EndPlannerLink(); };
  }
  // Command 10424: the World Clock.
  SetCommandOwner(CommandOwner::kWorldClock, [](HWND, UINT, LPARAM) { return RunWorldClockDialog(HWND()); });
  // Commands 10178 to 10182 take library items into another folder.
  SetCommandOwner(CommandOwner::kSetupTransfer,
                  [](HWND frame, UINT command, LPARAM) { return RunSelectedItemsCommand(frame, command); });
  auto previousDropTarget = Seams().registerDropTarget;
  Seams().registerDropTarget = [previousDropTarget](HWND frame) {
    if (previousDropTarget) previousDropTarget(frame);
    RegisterReceivedFileDrops(frame);
  };
  // Builders let the application run an idle pass after moving rows; category
  // values show in rows only to a user who may open the Categories window.
  SetApplicationIdleStep(&RunApplicationIdle);
  // The loaders and the running search read their smallest batches, or none,
  // while keyboard or mouse input waits.
  GetFrameworkSeams().inputWaiting = &IsInputWaiting;
  GetFrameworkSeams().startWithLastSessionList = [] {
    int last = 0;
    if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr) frame->ChooseStartupList(&last);
    return last != 0;
  };
  SetInputWaitingTest(&IsInputWaiting);
  SetCategoriesRightTest([] {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    return frame ? frame->CanOpenWindowKind(kCategoriesWindowCheck) : 0;
  });
  // The menus offer the Address Book commands that its view and list engine run.
  GetCommandStateSources().addressBookCommand = [](UINT command) {
    return IsAddressBookViewCommand(static_cast<int>(command));
  };
  // The Address Book window comes from its own template; any other index stays
  // with what made templates before.
  auto previousTemplates = Seams().createDocumentTemplate;
  Seams().createDocumentTemplate = [previousTemplates](int index, int resource) -> CDocTemplate* {
    CDocTemplate* made = previousTemplates ? previousTemplates(index, resource) : nullptr;
    if (!made && index == kOpportunitiesTemplateIndex) made = CreateOpportunityTemplate(resource);
    if (!made && index == kAddressBookTemplateIndex) made = CreateAddressBookTemplate(resource);
    if (!made && index == kContactsTemplateIndex) made = CreateContactsTemplate(resource);
    if (!made && index == kRelatedEntriesTemplateIndex) made = CreateRelatedEntriesTemplate(resource);
    if (!made && index == kCategoriesTemplateIndex) made = CreateCategoriesTemplate(resource);
    if (!made && index == kNotesTemplateIndex) made = CreateNotesTemplate(resource);
    if (!made && index == kDocumentsTemplateIndex) made = CreateDocumentsTemplate(resource);
    if (!made && index == kHotlistTemplateIndex) made = CreateHotlistTemplate(resource);
    if (!made && index == kCalendarTemplateIndex) made = CreateCalendarTemplate(resource);
    if (!made && index == kJournalTemplateIndex) made = CreateJournalTemplate(resource);
    if (!made && index == kEmailTemplateIndex) made = CreateEmailTemplate(resource);
    if (!made && index == kIncomeExpenseTemplateIndex) made = CreateIncomeExpenseTemplate(resource);
    if (!made && index == kSplitTemplateIndex) made = CreateSplitWindowTemplate(resource);
    if (!made && index == kTabWindowTemplateIndex) made = CreateTabDataWindowTemplate(resource);
    if (!made && index == kPersonalTemplateIndex) made = CreatePersonalWindowTemplate(resource);
    return made;
  };
  // The Opportunities window: its files must open before it is made (the view
  // keeps its own set open), its Window menu item greys while it is open, its
  // current row is the current entry while it is active, and the frame's Refresh
  // reloads its list. The probability model comes from the analysis library; the
  // sales step and analysis screens and the reports are stand-ins until they come.
  ResetOpportunityAnalysisSeams();
  InstallOpportunityAnalysis();
  InstallOpportunitySearchScreens();
  InstallOpportunityReports();
  InstallOpportunityGraph();
  // A task a sales step made names its opportunity and role on the task screen.
  SetOpportunityTaskTextSource(&GetOpportunityActivityTexts);
  auto previousWindowFiles = Seams().openWindowFiles;
  Seams().openWindowFiles = [previousWindowFiles](int check) {
    if (check == kOpportunitiesWindowCheck) {
      if (OpenOpportunityWindowFiles() != 0) return false;
      CloseOpportunityWindowFiles();
      return true;
    }
    return previousWindowFiles ? previousWindowFiles(check) : true;
  };
  SetOpportunityWindowMenuSeam([](unsigned command, unsigned flags) { EnableWindowMenuItem(command, flags); });
  // The sales-process setup opens from the main frame's menu and keeps what it
  // remembers until the program ends.
  SetCommandOwner(CommandOwner::kOpportunitySetup, [](HWND frame, UINT, LPARAM) { return OpenOpportunitySetup(frame); });
  auto previousRelease = Seams().releaseOpportunitySetupFields;
  Seams().releaseOpportunitySetupFields = [previousRelease] {
    ReleaseOpportunitySetupFields();
    if (previousRelease) previousRelease();
  };
  GetFrameworkSeams().selectedEntryIdentity = [](HWND, std::string* id, int* contact) {
    if (GetActiveWindowKind() == kKindOpportunities) return OpportunityWindowEntry(id, contact);
    return DefaultSelectedEntry(id, contact);
  };
  // A sort of the Address Book list by a column first reads the rows that still
  // wait for their values.
  GetFrameworkSeams().prepareAddressBookSort = &PrepareAddressBookColumnSort;
  // The Web Page command reads the folder's web page field of the chosen entry,
  // as far as the user may see the field and the entry.
  GetFrameworkSeams().webPageField = [] { return static_cast<int>(GetWebPageFieldNumber()); };
  GetFrameworkSeams().mayViewFieldDefinition = [](int field) {
    if (field == 0) return true;
    OpenFiles open({kDefinitionFile});
    return open.ok && CanSeeDefinition(field) != 0;
  };
  GetFrameworkSeams().entryFieldText = [](const std::string& id, int contact, int field) {
    return ReadEntryFieldText(id.c_str(), static_cast<uint16_t>(contact), static_cast<uint16_t>(field));
  };
  GetFrameworkSeams().mayAccessEntry = [](const std::string& id, int contact) {
    return MaySeeEntry(id.c_str(), static_cast<uint16_t>(contact));
  };
  // An opened web page leaves its history note ("Opened: <address>") as the
  // user's history settings say.
  GetFrameworkSeams().addWebPageNote = [](const std::string& id, int contact, const std::string& address) {
    AddHistoryNote(kHistoryProgram, address.c_str(), id.c_str(), static_cast<uint16_t>(contact), "", GetTodayDate(),
                   GetCurrentClockTime(), 0, nullptr);
  };
  // One refresh owner for the window kinds that reload themselves (5 Calendar,
  // 6 Hotlist, 9 Opportunities, 10 E-mail); the kinds whose windows do not take
  // it yet do nothing.
  SetCommandOwner(CommandOwner::kRefreshWindow, [](HWND, UINT kind, LPARAM) {
    return static_cast<int>(kind) == kKindOpportunities ? RefreshOpportunityWindow() : 0;
  });
  // The split, tabbed and Personal windows keep their settings in the program's
  // user profile.
  SetWindowSettingsStore({
      [](const std::string& section, const std::string& entry, int defaultValue) {
        return TheApp ? TheApp->Profile().GetInt(section.c_str(), entry.c_str(), defaultValue) : defaultValue;
      },
      [](const std::string& section, const std::string& entry, const std::string& defaultText) {
        return TheApp ? TheApp->Profile().GetString(section.c_str(), entry.c_str(), defaultText.c_str()) : defaultText;
      },
      [](const std::string& section, const std::string& entry, int value) {
        if (TheApp) TheApp->Profile().WriteInt(section.c_str(), entry.c_str(), value);
      },
      [](const std::string& section, const std::string& entry, const std::string& text) {
        if (TheApp) TheApp->Profile().WriteString(section.c_str(), entry.c_str(), text.c_str());
      },
  });
}
