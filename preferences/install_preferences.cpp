/*
 * Connects the preference pages and dialogs to the rest of the program and opens the two sheets
 * for the logged-in user. InstallPreferences hands over function pointers, which the other
 * libraries call later. Both Run functions first go through ReadOwnRecordLocked and open no sheet
 * if it fails.
 */
#include "preferences/install_preferences.h"

#include "core/main_frame_seams.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/folder_seams.h"
#include "platform/ui/dialog_window.h"
#include "preferences/display_pages.h"
#include "preferences/field_pickers.h"
#include "preferences/own_settings.h"
#include "preferences/preference_sheets.h"
#include "preferences/security_page.h"
#include "preferences/settings_page.h"
#include "preferences/transfer_pages.h"
#include "preferences/printer_pages.h"
#include "preferences/user_field_dialogs.h"
#include "addressbook/entry/entry_field_values.h"
#include "addressbook/windows/field_value_editors.h"
#include "core/fields/field_seams.h"

namespace {

// The lookup fields' way to the values of their table.
int EditLookupTableValues(HWND owner, std::uint16_t field, int textLimit) {
  return RunTableValuesEditor(owner, 1, field, textLimit);
}

int AskNewFieldFromEntry(HWND owner, int, DefinitionRecord* definition) {
  return RunNewUserFieldDialog(owner, kNewFieldFromEntry, definition);
}

// The sheets edit the logged-in user's own record, not the one their runner
// locked: the Security page alone switches to another user.
bool ReadOwnRecordLocked() {
  // The edited user is set before the read, so that the pages and the locked record mean the same
  // user.
  SetEditedUserId(CurrentUserId);
  return GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kLockWait, nullptr) == 0;
}

}  // namespace

bool RunPreferencesForCurrentUser(int startPage) {
  if (!ReadOwnRecordLocked()) return false;
  const int result = RunPreferenceSheet(GetMainFrameWindow(), startPage);
  // Runs after Cancel as well as OK; the result is looked at only afterwards.
  ApplySecuritySetting();
  return result == IDOK;
}

bool RunPageSetupForCurrentUser() {
  if (!ReadOwnRecordLocked()) return false;
  return RunPageSetupSheetModal(GetMainFrameWindow(), kPageSetupAll) == IDOK;
}

void InstallPreferences() {
  InstallSecurityPage();
  InstallDisplayPages();
  InstallTransferPages();
  InstallPrinterPages();
  InstallOwnSettingHooks();
  SetTableValueTextAsker(&AskNewTableValueText);
  SetTableValuesEditorSeam(&EditLookupTableValues);
  NewUserFieldRunner = &AskNewFieldFromEntry;
  InstallFieldPickers();
  // The seams are read, changed in one member and set back as a whole, so the others keep what was
  // installed before.
  FolderWindowSeams folder = GetFolderWindowSeams();
  folder.applyDisplayPreferences = &ApplyDisplayPreferences;
  SetFolderWindowSeams(folder);
}
