/*
 * Builds the callbacks of a preference page that edits settings in the user record. Values pass
 * from UserRecordBuffer through the page's table into its fields and onto the screen; apply takes
 * them back the same way and writes the users file. The callbacks share one SettingsPage through a
 * shared_ptr, so its screen, fields and last loaded copy outlive any single call. The edited
 * user's id must be set before an apply, since the write finds the record by it.
 */
#include "preferences/settings_page.h"

#include <cstring>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "framework/window_operations.h"
#include "platform/ui/window_messages.h"

namespace {

char editedUser[kUserNameSize + 1] = {};

constexpr UINT kFocusFirstFieldMessage = 1088;

// Clicks, edits, list choices and double clicks change what a page shows.
bool IsChangeNotification(UINT code) {
  return code == BN_CLICKED || code == 768 /* EN_CHANGE */ || code == 1 /* CBN_SELCHANGE */ || code == 2 ||
         code == 5;
}

}  // namespace

const char* EditedUserId() { return editedUser; }

void SetEditedUserId(const char* userId) {
  // Clearing first removes the tail of a longer earlier id and keeps the last byte zero. It also
  // means userId must not be the pointer EditedUserId returned, which would be wiped before the
  // copy.
  std::memset(editedUser, 0, sizeof editedUser);
  std::memcpy(editedUser, userId, strnlen(userId, kUserNameSize));
}

bool EditingOwnRecord() { return strncmp(editedUser, CurrentUserId, kUserNameSize) == 0; }

int WriteEditedUserRecord() {
  // Other reads of the users file may have moved its position since the buffer
  // was read: the edited user's record is found again before it is written over.
  auto found = std::make_unique<UserFileRecord>();
  // The record found goes into a scratch copy, so the edits waiting in UserRecordBuffer are not
  // overwritten; a nonzero status returns before anything is written.
  if (int status = GetUserFileRecord(kUsersFile, editedUser, kUserRecordKind, kLockWait, found.get())) return status;
  uint32_t length = kUserFileRecordSize;
  char key[64] = {};
  return UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, MainFileTable());
}

std::shared_ptr<SettingsPage> NewSettingsPage(PrefPage kind, int screenTemplate, std::uint16_t helpContext,
                                              std::span<const SettingControl> table) {
  auto page = std::make_shared<SettingsPage>();
  page->kind = kind;
  page->screenTemplate = screenTemplate;
  page->helpContext = helpContext;
  page->table = table;
  return page;
}

PreferencePage MakeSettingsPage(std::shared_ptr<SettingsPage> page) {
  PreferencePage callbacks;
  callbacks.init = [page](int) {
    PushHelpContext(page->helpContext);
    // Returning to a page that is already filled ends here with success, which leaves unsaved
    // edits on the screen.
    if (!PageReloadFlag(page->kind) || !page->screen) return 1;
    // While this is set the window procedure ignores field notifications, so filling the screen
    // does not mark the sheet changed.
    page->loading = true;
    page->fields = {};
    LoadSettings(UserRecordBuffer.bytes, page->table, page->fields);
    BindSettings(page->screen, page->table, page->fields);
    if (page->loaded) page->loaded(*page, UserRecordBuffer);
    PvPutAllFields(page->screen);
    PutChoices(page->screen, page->fields);
    page->lastLoaded = std::make_unique<UserFileRecord>(UserRecordBuffer);
    page->loading = false;
    PageReloadFlag(page->kind) = 0;
    return 1;
  };
  callbacks.create = [page, init = callbacks.init](HWND pageWindow) {
    WaitCursorOn();
    auto procedure = [page](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_INITDIALOG) {
        page->screen = PvGetScreen(window);
        MoveWindowToOrigin(window);
        if (page->prepare) page->prepare(*page);
        WaitCursorOff();
      } else if (message == kFocusFirstFieldMessage) {
        PvFocusFirstField(page->screen);
      } else if (message == WM_COMMAND && !page->loading && lParam != 0 &&
                 IsChangeNotification(HIWORD(wParam))) {
        // The nonzero lParam required above keeps out menu commands, whose high word of 0 equals
        // BN_CLICKED.
        if (page->command) page->command(*page, LOWORD(wParam), HIWORD(wParam));
        MarkPreferencesChanged();
      }
      return PvDefDialogProc(window, message, wParam, lParam);
    };
    page->screen = PvLoadScreen(nullptr, page->screenTemplate, pageWindow, procedure, 0);
    if (!page->screen) {
      WaitCursorOff();
      return 0;
    }
    PvSetHook(page->screen, ScreenKeyHook);
    // Without the flag the init call below would return before filling the new screen.
    PageReloadFlag(page->kind) = 1;
    init(1);
    PvDisableValidation(page->screen);
    if (!PvShowModeless(page->screen)) {
      ReportDialogCreateFailure();
      return 0;
    }
    HostPageScreen(pageWindow, page->screen);
    return 1;
  };
  callbacks.validate = [page] {
    PvEnableValidation(page->screen);
    int failed = PvValidateScreen(page->screen);
    PvDisableValidation(page->screen);
    if (!failed && page->check) {
      // The page's check runs only once the screen's own validation has passed, and reads the
      // fields, so they are refreshed first.
      PvGetAllFields(page->screen);
      if (const int field = page->check(*page)) {
        PvSetFocusField(page->screen, field);
        failed = field;
      }
    }
    // The help context stays while the page keeps the sheet.
    if (!failed) PopHelpContext();
    return failed ? 0 : 1;
  };
  callbacks.apply = [page] {
    if (!page->screen) return 1;
    PvGetAllFields(page->screen);
    GetChoices(page->screen, page->fields);
    if (page->saving) page->saving(*page, UserRecordBuffer);
    SaveSettings(page->fields, page->table, UserRecordBuffer.bytes);
    if (int status = WriteEditedUserRecord()) {
      (void)status;
      return 0;
    }
    // Taken before lastLoaded is replaced: for a setting loaded as 1, applied as 2 and then as 3,
    // the second applied call gets 2.
    const UserFileRecord before = page->lastLoaded ? *page->lastLoaded : UserRecordBuffer;
    page->lastLoaded = std::make_unique<UserFileRecord>(UserRecordBuffer);
    if (page->applied) page->applied(*page, before);
    return 1;
  };
  callbacks.destroy = [page] { page->screen = 0; };
  return callbacks;
}
