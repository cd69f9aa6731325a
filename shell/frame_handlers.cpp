#include "shell/frame_handlers.h"

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/help_context.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/folder_seams.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/command_target.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "preferences/preference_sheets.h"
#include "printing/field_report.h"
#include "printing/custom_reports.h"
#include "printing/folder_reports.h"
#include "printing/list_graph.h"
#include "shell/command_permission.h"
#include "shell/frame_commands.h"
#include "shell/frame_popups.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"
#include "shell/web_commands.h"

#include <QWidget>
#include <cstring>
#include <memory>

namespace {

constexpr UINT kPrintOptionsCommand = 32800;
constexpr UINT kPreferencesCommand = 10035;
// A list's own Preferences item: the sheet on that window's page.
constexpr UINT kWindowPreferencesCommand = 10405;
constexpr UINT kGraphCommand = 10338;
constexpr UINT kCustomReportCommand = 10425;
constexpr UINT kUndoSearchCommand = 32984;
constexpr UINT kUndoSearchRun = 10097;
constexpr UINT kDeleteEntryButton = 33048;
constexpr UINT kDeleteEntryCommand = 10026;
constexpr UINT kPhoneLogButtons[] = {32795, 32929};
constexpr UINT kCallListCommand = 10211;
// The Standard bar's E-Commerce button, and the search it runs: the Address
// Book's entries with web-shop orders, the program's e-commerce customers.
constexpr UINT kEcommerceButton = 34665;
constexpr UINT kWebOrdersSearch = 10416;
constexpr WPARAM kBringToFrontW = 1234;
constexpr LPARAM kBringToFrontL = 56789;
constexpr int kSaveListFailed = 32772;
constexpr int kRestoreListFailed = 32773;
// Rights word 4 (notes), bit 0: may open the Notes.
constexpr int kNotesRightWord = 3;

// The commands whose state the frame's own update handlers give.
constexpr UINT kStateCommands[] = {10338, 32795, 57635, 57634, 57637, 33054, 33256, 33306, 33227, 34111, 34106,
                                   10009, kEcommerceButton, 32798, 32794, 33047, 33048, 34140, kUndoSearchCommand};

// Private messages handed on to their owners.
struct ForwardedMessage {
  UINT message;
  FrameMessageHandler FrameMessageTargets::*target;
};
constexpr ForwardedMessage kForwardedMessages[] = {
    {1038, &FrameMessageTargets::editorLink},  {1057, &FrameMessageTargets::macroCommand},
    {2046, &FrameMessageTargets::macroCommand}, {1086, &FrameMessageTargets::dial},
    {1089, &FrameMessageTargets::plannerLink}, {1096, &FrameMessageTargets::addDocument},
    {1124, &FrameMessageTargets::telephonyEvent},
};

}  // namespace

FrameMessageTargets& GetFrameMessageTargets() {
  static FrameMessageTargets targets;
  return targets;
}

FrameSheets& GetFrameSheets() {
  static FrameSheets sheets;
  return sheets;
}

int RunOnMasterSettingsRecord(const std::function<bool()>& sheet) {
  FileTable& table = MainFileTable();
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0) != 0) return -1;
  // The users file's buffer holds the logged-in user's record, whose rights every
  // window reads: the administrator's record only borrows it.
  const auto ownRecord = std::make_unique<UserFileRecord>(UserRecordBuffer);
  int result = 0;
  if (GetUserFileRecord(kUsersFile, MasterUserName, kUserRecordKind, kLockWait, nullptr) == 0) {
    result = sheet() ? 1 : 2;
    if (result == 2) PopHelpContext();
  }
  UnlockAllRecords(kUsersFile, table);
  GetUserFileRecord(kUsersFile, MasterUserName, kUserRecordKind, kNoLock, nullptr);
  // The sheet may have changed the logged-in user's own settings: the windows
  // follow his record as it now stands, or as it was when it cannot be read.
  const bool ownRecordHeld = std::strncmp(ownRecord->user.name, CurrentUserId, kUserNameSize) == 0;
  if (!ownRecordHeld || GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr) != 0)
    UserRecordBuffer = *ownRecord;
  CloseDataFile(kUsersFile, table);
  GetFolderWindowSeams().applyDisplayPreferences();
  return result;
}

int IsAnyEntrySelected() {
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    const auto* data = static_cast<const uint8_t*>(node->data);
    if (data && (data[kRowHistoryOffset] & 0x1)) return 1;
  }
  return 0;
}

bool UndoSearchPossible() {
  if (!PushItemList()) {
    ShowMessage(kSaveListFailed, 2);
    return false;
  }
  if (HWND list = GetKindListWindow(kAddressBookKind)) BindActiveListWindow(list);
  const bool possible = (CurrentListState->items.count > 0 || IsAnyEntrySelected()) && !IsAddressBookSearchRunning();
  if (!PopItemList()) ShowMessage(kRestoreListFailed, 1);
  return possible;
}

void RequestUndoSearch(CMainFrame& frame) {
  if (HWND view = GetKindListWindow(kAddressBookKind)) ActivateDataWindow(view);
  if (GetActiveView() && UndoSearchPossible()) {
    PostMessage(HWND(&frame), WM_COMMAND, kUndoSearchRun, 0);
    return;
  }
  PlayEventSound(kSoundActionNotAllowed);
}

void MapFrameHandlers(CMainFrame& frame) {
  for (const UINT command : kStateCommands)
    frame.MapUpdate(command, [command](CCmdUI* ui) {
      ui->Enable(CommandPermission(command, CurrentCommandState()).allowed);
    });
  frame.MapUpdateRange(101, 132, [](CCmdUI* ui) { ui->Enable(CurrentCommandState().activeView); });

  frame.MapCommand(kUndoSearchCommand, [&frame] { RequestUndoSearch(frame); });
  frame.MapCommand(kEcommerceButton, [&frame] { PostMessage(HWND(&frame), WM_COMMAND, kWebOrdersSearch, 0); });
  frame.MapCommand(kDeleteEntryButton, [&frame] {
    if (CheckWindowRight(kDeleteEntryButton)) PostMessage(HWND(&frame), WM_COMMAND, kDeleteEntryCommand, 0);
  });
  for (const UINT button : kPhoneLogButtons)
    frame.MapCommand(button, [&frame] {
      const FrameworkSeams& framework = GetFrameworkSeams();
      const unsigned notes = FolderIsOpen && framework.rightsWord ? framework.rightsWord(kNotesRightWord) : 0;
      if (notes & 0x1) PostMessage(HWND(&frame), WM_COMMAND, kCallListCommand, 0);
      else PlayEventSound(kSoundActionNotAllowed);
    });
  // The folder reports; each report checks the user's rights again itself.
  const std::pair<UINT, int (*)(HWND)> folderReports[] = {
      {10410, &RunFolderSummaryCommand}, {10402, &RunUserListCommand}, {10406, &RunFieldReportCommand}};
  for (const auto& [command, run] : folderReports)
    frame.MapCommand(command, [&frame, command = command, run = run] {
      if (CommandPermission(command, CurrentCommandState()).allowed) run(HWND(&frame));
    });
  // The graph works on the Address Book's list or the active Opportunities list;
  // the custom report on the Address Book's.
  frame.MapCommand(kGraphCommand, [&frame] {
    if (!CommandPermission(kGraphCommand, CurrentCommandState()).allowed) return;
    // The active Opportunities window graphs its own list.
    if (GetActiveWindowKind() == kKindOpportunities) {
      if (HWND list = GetKindListWindow(kKindOpportunities)) OpenOpportunityGraphDialog(HWND(&frame), list);
      return;
    }
    if (HWND list = GetKindListWindow(kAddressBookKind)) OpenGraphDialog(HWND(&frame), list);
  });
  frame.MapCommand(kCustomReportCommand, [&frame] {
    if (HWND list = GetKindListWindow(kAddressBookKind); list && HasWindowRight(kAddressBookRightsWord))
      RunCustomReportCommand(HWND(&frame), list);
  });
  // The sheets have handlers only once the preferences subsystem gives them.
  if (GetFrameSheets().pageSetup)
    frame.MapCommand(kPrintOptionsCommand, [] { RunOnMasterSettingsRecord(GetFrameSheets().pageSetup); });
  if (GetFrameSheets().preferences) {
    frame.MapCommand(kPreferencesCommand, [] {
      RunOnMasterSettingsRecord([] { return GetFrameSheets().preferences(0); });
    });
    // The E-mail list's Preferences open the E-mail page (the Calendar's view
    // opens its own page before the frame is asked).
    frame.MapCommand(kWindowPreferencesCommand, [] {
      const int page = GetActiveWindowKind() == kKindEmail ? static_cast<int>(PrefPage::kEmail) : 0;
      RunOnMasterSettingsRecord([page] { return GetFrameSheets().preferences(page); });
    });
  }

  MapFrameEvents(frame);
  MapWebCommands(frame);
  MapFramePopupButtons(frame);

  for (const ForwardedMessage& forwarded : kForwardedMessages)
    frame.MapMessage(forwarded.message, [&frame, forwarded](WPARAM wParam, LPARAM lParam) -> LRESULT {
      const FrameMessageHandler& handler = GetFrameMessageTargets().*forwarded.target;
      return handler ? handler(HWND(&frame), forwarded.message, wParam, lParam) : 0;
    });
  frame.MapMessage(kBringToFrontMessage, [&frame](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (wParam != kBringToFrontW || lParam != kBringToFrontL) return 0;
    if (frame.isMinimized()) frame.showNormal();
    HWND popup = GetLastActivePopup(HWND(&frame));
    SetForegroundWindow(popup ? popup : HWND(&frame));
    return 0;
  });
}
