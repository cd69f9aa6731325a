// The Security page: whose record the sheet edits, that user's rights, and the
// users of the folder (password, new user, deleting a user, the security switch,
// the groups). The administrator may do all of it; any other user sees his own id
// with every right disabled and may only change his own password and look at his
// groups.

#include "preferences/security_page.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "data/id_counter.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "folders/folder_seams.h"
#include "folders/user_groups.h"
#include "framework/base_documents.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "preferences/own_settings.h"
#include "preferences/settings_page.h"
#include "preferences/system_defaults.h"
#include "preferences/user_accounts.h"

namespace {

// Drives the screen on which the edited user's rights are shown and changed. The record being
// edited sits in UserRecordBuffer, and state.fields carries its rights between that buffer and the
// controls. Creating the page reads the security word and the logged-in user's record before the
// screen is loaded. Picking, adding or deleting a user reads another record, updates the edited id
// and reloads the preference pages. Apply writes the rights back, while the security switch stays
// pending in state until ApplySecuritySetting takes it. The rest turns rights words into list
// window options and reads the user ids from the users file.
constexpr int kSecurityScreen = 251;
constexpr int kNewUserScreen = 252;
constexpr int kPasswordScreen = 253;
constexpr int kOwnerPickerScreen = 254;
constexpr std::uint16_t kSecurityHelp = 51311;
constexpr std::uint16_t kNewUserHelp = 51312;
constexpr std::uint16_t kOwnerPickerHelp = 51341;

constexpr int kUserList = 102;
constexpr int kPasswordButton = 104;
constexpr int kNewUserButton = 105;
constexpr int kDeleteUserButton = 106;
constexpr int kSystemDefaultsButton = 107;
constexpr int kSecuritySwitchButton = 108;
constexpr int kGroupsButton = 109;
// Lies inside the rights range 110 to 161, so the loop that disables the rights and the click
// handler cover this box too. Its value is loaded and saved apart from SecurityRightsSettings.
constexpr int kFieldRightsBox = 156;
constexpr int kFirstRightsControl = 110;
constexpr int kLastRightsControl = 161;
// Byte offset into the user record of the value behind kFieldRightsBox. LoadRights and
// SecurityPageApply must use the same one.
constexpr std::uint16_t kFieldRightsOffset = 1102;
constexpr int kSecurityOnCaption = 36356;
constexpr int kSecurityOffCaption = 36357;

// Dialogs 252, 253 and 254.
constexpr int kNewIdField = 101;
constexpr int kOldPasswordField = 101;
constexpr int kNewPasswordField = 102;
constexpr int kRepeatPasswordField = 103;
constexpr int kOwnerList = 104;
// Doubles as the modal result of the owner picker when this button ends it, which keeps it apart
// from IDOK and from a cancel.
constexpr int kNoHandOverButton = 105;

// Messages.
constexpr int kMismatchMessage = 33750;
constexpr int kWrongPasswordMessage = 33751;
constexpr int kNotAllowedMessage = 33752;
constexpr int kBadNameMessage = 33753;
constexpr int kGroupNameMessage = 33754;
constexpr int kExistsMessage = 33755;
constexpr int kRecordsRemainMessage = 33756;
constexpr int kMasterMessage = 33757;
constexpr int kFailedMessage = 33758;
constexpr int kDeleteQuestion = 33759;
constexpr int kSaveQuestion = 33760;
constexpr int kGoneMessage = 33761;
constexpr int kPasswordSetMessage = 33762;
constexpr int kNoPasswordYetMessage = 33764;

// The view box of each data window's rights.
struct ViewBox {
  int kind;
  int box;
};
// Three kinds share box 116, so whoever walks this table has to combine their answers and not let
// the last row win.
constexpr ViewBox kViewBoxes[] = {
    {kKindOpportunities, 146}, {kKindAddressBook, 116}, {kKindContacts, 116}, {kKindRelatedEntries, 116},
    {kKindUserFields, 121},    {kKindNotes, 126},       {kKindDocuments, 131},
};

// The page's shared state. The screen procedure, the page callbacks and ApplySecuritySetting all
// work on the single instance below, so it describes one open page at a time.
struct SecurityState {
  PVSCREEN screen = 0;
  int switchEdited = 0;
  // The switch as it was read when the page was created. TakeSecuritySwitch compares it with
  // switchEdited and leaves the file alone when they are equal.
  int switchRead = 0;
  // Set once the system record was read and cleared when the switch has been taken. While it is
  // false, switchEdited means nothing and must not reach SecurityOn.
  bool switchKnown = false;
  // Bound to the controls by address in LoadRights, so it has to outlive the screen's use of it.
  PageFields fields;
  // True while LoadRights fills the controls. The screen procedure then ignores control
  // notifications, so that filling a box does not count as an edit.
  bool loading = false;
};
SecurityState state;

HWND Screen() { return PvGetScreenWindow(state.screen); }
HWND Field(int id) { return PvGetFieldWindow(state.screen, id); }

void ShowResult(int result, const char* id) {
  switch (result) {
    case kAccountDone: break;
    case kAccountNotAllowed: ShowInfoMessage(kNotAllowedMessage); break;
    case kAccountWrongPassword: ShowInfoMessage(kWrongPasswordMessage); break;
    case kAccountMismatch: ShowInfoMessage(kMismatchMessage); break;
    case kAccountBadName: ShowInfoMessage(kBadNameMessage, id); break;
    case kAccountGroupName: ShowInfoMessage(kGroupNameMessage, id); break;
    case kAccountExists: ShowInfoMessage(kExistsMessage, id); break;
    // The text of this message takes the id twice.
    case kAccountRecordsRemain: ShowInfoMessage(kRecordsRemainMessage, id, id); break;
    case kAccountIsMaster: ShowInfoMessage(kMasterMessage); break;
    default: ShowInfoMessage(kFailedMessage, id); break;
  }
}

// Asks for the length first and adds one for the terminator, which the combo box does not count. A
// bad index gives a negative length and so an empty string.
std::string ListText(int index) {
  const auto length = SendMessage(Field(kUserList), CB_GETLBTEXTLEN, index);
  if (length < 0) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(Field(kUserList), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

void SelectInList(const char* id) {
  // The start index -1 searches the list from its top. An id that is not found gives -1, and
  // selecting -1 clears the selection.
  const auto index = SendMessage(Field(kUserList), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(id));
  SendMessage(Field(kUserList), CB_SETCURSEL, index);
}

void ShowEditedUser() {
  SelectInList(EditedUserId());
  SetPreferencesCaption(Screen(), EditedUserId());
}

void SetSwitchCaption() {
  SetDlgItemText(Screen(), kSecuritySwitchButton,
                 ProgramString(state.switchEdited ? kSecurityOnCaption : kSecurityOffCaption));
}

// Reads a user's record into the users file's buffer, locked for the sheet.
int ReadEditedRecord(const char* id) {
  // The locks go before the new read, so the previous user's record does not stay locked. After a
  // failed read the sheet therefore holds no lock, and a caller that goes on must read some record
  // again.
  UnlockAllRecords(kUsersFile, MainFileTable());
  return GetUserFileRecord(kUsersFile, id, kUserRecordKind, kLockWait, nullptr);
}

void LoadRights() {
  state.loading = true;
  // Starts from empty fields so that nothing of the previously edited user shows through.
  state.fields = {};
  LoadSettings(UserRecordBuffer.bytes, SecurityRightsSettings(), state.fields);
  // This box is no plain setting: its state is worked out from one byte and from whether the
  // edited user is the administrator. Saving goes the other way through FieldRightsValue.
  state.fields.checks[kFieldRightsBox] =
      FieldRightsComplete(UserRecordBuffer.bytes[kFieldRightsOffset], IsMasterId(EditedUserId()));
  BindSettings(state.screen, SecurityRightsSettings(), state.fields);
  PvBindField(state.screen, kFieldRightsBox, &state.fields.checks[kFieldRightsBox], sizeof(std::int32_t));
  // The administrator keeps the view right of every data window he has open: the
  // window would otherwise show what he may no longer see.
  if (CurrentUserIsMaster()) {
    // Only the administrator's own record is held back. While he edits somebody else every view
    // box is enabled again, which also undoes the disabling left from his own record.
    const bool ownRights = IsMasterId(EditedUserId());
    std::map<int, bool> keep;
    // Combines the kinds that share a box. With only the contacts window open, box 116 is false
    // after the address book, turns true at contacts and stays true at related entries.
    for (const ViewBox& view : kViewBoxes) keep[view.box] = keep[view.box] || (ownRights && GetKindListWindow(view.kind));
    for (const auto& [box, kept] : keep) {
      // Both the window and the screen library's field are switched, here and in PrepareScreen, so
      // that the two agree on whether the box can be used.
      EnableWindow(Field(box), !kept);
      if (kept) PvDisableField(state.screen, box);
      else PvEnableField(state.screen, box);
    }
  }
  // Comes after binding, since this copies the bound values into the controls.
  PvPutAllFields(state.screen);
  state.loading = false;
}

void FillUserList() {
  HWND list = Field(kUserList);
  SendMessage(list, CB_RESETCONTENT);
  if (!CurrentUserIsMaster()) {
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CurrentUserId));
    return;
  }
  for (const std::string& id : UsersFileUserIds()) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id.c_str()));
}

// Worked out by ApplySecuritySetting and kept, so that CalendarOffersUserList need not read the
// users file at each question.
bool calendarOffersUsers = false;

// What the first message of the screen does: the list, the switch and the
// enabling by who is logged in.
void PrepareScreen() {
  // The list has to be filled before ShowEditedUser, which selects the id by searching the list.
  // The edited id itself is set by SecurityPageCreate before the screen is loaded.
  FillUserList();
  ShowEditedUser();
  SetSwitchCaption();
  // The rights to the Category field's values mean nothing until the field exists.
  if (DefinitionExists(kCategoryFieldNumber) != 1) {
    PvDisableField(state.screen, kFieldRightsBox);
    EnableWindow(Field(kFieldRightsBox), false);
  }
  if (CurrentUserIsMaster()) {
    EnableWindow(Field(103), false);
    return;
  }
  // Any user may look at the system defaults; the dialog lets only the
  // administrator change them.
  for (int id : {kNewUserButton, kDeleteUserButton, kSecuritySwitchButton, 101, kUserList}) {
    PvDisableField(state.screen, id);
    EnableWindow(GetDlgItem(Screen(), id), false);
  }
  for (int id = kFirstRightsControl; id <= kLastRightsControl; ++id) {
    PvDisableField(state.screen, id);
    EnableWindow(GetDlgItem(Screen(), id), false);
  }
}

// Falls back to a record that can be edited: the administrator's first, then each id in the list
// in order, until one can be read. Returns 1 with that user shown on all pages, or ends the sheet
// and returns 0 when none can be read.
int SelectMasterForEditing() {
  // The ids are collected before the first attempt, so reloading the pages cannot disturb the walk
  // through the list.
  std::vector<std::string> ids{MasterUserName};
  const int count = static_cast<int>(SendMessage(Field(kUserList), CB_GETCOUNT));
  for (int i = 0; i < count; ++i) ids.push_back(ListText(i));
  for (const std::string& id : ids) {
    if (ReadEditedRecord(id.c_str()) == 0) {
      SetEditedUserId(id.c_str());
      ShowEditedUser();
      ReloadAllPreferencePages();
      return 1;
    }
  }
  EndPreferenceSheet(Screen());
  return 0;
}

// 1 go on, 0 the changes were dropped, -1 stay.
int SavePendingChanges() {
  if (!PreferencesChanged) return 1;
  const int answer = AskYesNoCancel(kSaveQuestion, 0, EditedUserId());
  if (answer < 0) return -1;
  if (answer == 1) PressApplyButton(Screen());
  // Clears both marks of a change, the sheet's and the program's, so the same question does not
  // come up again for the next user.
  SetPageModified(Screen(), 0);
  PreferencesChanged = 0;
  return 1;
}

void SwitchEditedUser(const std::string& id) {
  if (SavePendingChanges() < 0) {
    // The combo box already shows the new choice when this runs, so staying means selecting the
    // old id again.
    SelectInList(EditedUserId());
    return;
  }
  // The record is read before the edited id changes, so that a failed read never leaves the new id
  // over the old user's record.
  if (ReadEditedRecord(id.c_str()) != 0) {
    ShowInfoMessage(kGoneMessage, id.c_str());
    SelectMasterForEditing();
    return;
  }
  SetEditedUserId(id.c_str());
  ShowEditedUser();
  ReloadAllPreferencePages();
}

// Runs a small screen with text fields bound to buffers; IDOK or not.
INT_PTR RunTextScreen(int templateNumber, std::uint16_t help, std::vector<std::pair<int, char*>> fields, size_t size,
                      std::function<void(PVSCREEN)> prepare = {}) {
  PVSCREEN screen = PvLoadScreen(nullptr, templateNumber, Screen(),
                                 [&prepare, &screen](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                                   if (message == WM_INITDIALOG && prepare) prepare(PvGetScreen(window));
                                   return PvDefDialogProc(window, message, wParam, lParam);
                                 });
  if (!screen) return 0;
  for (auto& [id, buffer] : fields) PvBindField(screen, id, buffer, size);
  PvSetHook(screen, ScreenKeyHook);
  PushHelpContext(help);
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  return result;
}

// Asks again after a mismatch or a wrong old password; any other failure is shown once and ends
// it. It works on the edited user, so a caller must set that id first, as AddUser does.
void ChangePassword() {
  const std::string id = EditedUserId();
  const bool own = strncmp(id.c_str(), CurrentUserId, kUserNameSize) == 0;
  if (!own && !CurrentUserIsMaster()) {
    ShowResult(kAccountNotAllowed, id.c_str());
    return;
  }
  for (;;) {
    // Declared inside the loop, so each new attempt starts with blank fields. For another user's
    // password the old one stays empty, its field being disabled.
    char old[kUserNameSize * 4] = {}, typed[kUserNameSize * 4] = {}, again[kUserNameSize * 4] = {};
    const INT_PTR answer = RunTextScreen(kPasswordScreen, kSecurityHelp,
                                         {{kOldPasswordField, old}, {kNewPasswordField, typed}, {kRepeatPasswordField, again}},
                                         sizeof old, [own](PVSCREEN screen) {
                                           // The administrator setting another user's password
                                           // does not know the old one.
                                           if (!own) PvDisableField(screen, kOldPasswordField);
                                         });
    int result = kAccountDone;
    if (answer == IDOK) result = ChangeUserPassword(id.c_str(), old, typed, again);
    std::memset(old, 0, sizeof old);
    std::memset(typed, 0, sizeof typed);
    std::memset(again, 0, sizeof again);
    if (answer != IDOK) return;
    if (result == kAccountDone) {
      ShowInfoMessage(kPasswordSetMessage, id.c_str());
      PageCancelToClose(Screen());
      return;
    }
    ShowResult(result, id.c_str());
    if (result != kAccountMismatch && result != kAccountWrongPassword) return;
  }
}

void AddUser() {
  // Pending edits are settled first because the buffer passed to AddUserFrom is the record being
  // edited and is replaced afterwards by the new user's.
  if (SavePendingChanges() < 0) return;
  char id[kUserNameSize] = {};
  // An empty id ends the action quietly, just like a cancel.
  if (RunTextScreen(kNewUserScreen, kNewUserHelp, {{kNewIdField, id}}, sizeof id) != IDOK || !id[0]) return;
  const int result = AddUserFrom(UserRecordBuffer, id);
  if (result != kAccountDone) {
    ShowResult(result, id);
    return;
  }
  // Added to the list before ShowEditedUser, which finds the entry by its text.
  SendMessage(Field(kUserList), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id));
  if (ReadEditedRecord(id) != 0) {
    SelectMasterForEditing();
    return;
  }
  SetEditedUserId(id);
  ShowEditedUser();
  ReloadAllPreferencePages();
  MarkPreferencesChanged();
  PageCancelToClose(Screen());
  // No password opens a record that holds none: the new user could not log in
  // until one was set, and nothing said so. The administrator gives it now.
  ShowInfoMessage(kNoPasswordYetMessage, id);
  ChangePassword();
}

void DeleteUser() {
  const std::string id = EditedUserId();
  if (IsMasterId(id.c_str())) {
    ShowResult(kAccountIsMaster, id.c_str());
    return;
  }
  // The second button is the default, so pressing Enter by habit does not delete the user.
  if (!AskOkCancel(kDeleteQuestion, MB_DEFBUTTON2, id.c_str(), id.c_str())) return;
  std::string newOwner;
  // A negative result is a cancel and nothing has been touched yet. With the button for no handing
  // over, newOwner stays empty and is passed on that way.
  if (RunUserOrGroupPicker(Screen(), 0, id.c_str(), &newOwner) < 0) return;
  // Releases the sheet's own lock on this user's record before the account is deleted.
  UnlockAllRecords(kUsersFile, MainFileTable());
  const int result = DeleteUserAccount(id.c_str(), newOwner.c_str());
  if (result != kAccountDone) {
    ShowResult(result, id.c_str());
    // The user still exists and is still the one being edited, so the record is read and locked
    // again.
    ReadEditedRecord(id.c_str());
    return;
  }
  // The entry goes before SelectMasterForEditing, which would otherwise try the deleted id as one
  // of its candidates.
  SendMessage(Field(kUserList), CB_DELETESTRING,
              SendMessage(Field(kUserList), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(id.c_str())));
  // Unsaved edits went with the account. Clearing the marks keeps the sheet from asking to save
  // them when another user is picked.
  SetPageModified(Screen(), 0);
  PreferencesChanged = 0;
  SelectMasterForEditing();
  PageCancelToClose(Screen());
}

LRESULT SecurityScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    MoveWindowToOrigin(window);
    // Stored here because PrepareScreen reaches the controls through state.screen.
    state.screen = PvGetScreen(window);
    PrepareScreen();
    // Ends the wait cursor that SecurityPageCreate turned on before loading the screen.
    WaitCursorOff();
  } else if (message == 1088) {
    // A nonzero lParam means that a control sent the command; menu and accelerator commands carry
    // zero.
    PvFocusFirstField(state.screen);
  } else if (message == WM_COMMAND && lParam != 0 && !state.loading) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kUserList && code == 1) {
      const auto index = SendMessage(Field(kUserList), CB_GETCURSEL);
      const std::string chosen = index >= 0 ? ListText(static_cast<int>(index)) : std::string();
      // Picking the user who is already being edited does nothing, so his pending changes raise no
      // question.
      if (!chosen.empty() && strncmp(chosen.c_str(), EditedUserId(), kUserNameSize) != 0) SwitchEditedUser(chosen);
    } else if (code == BN_CLICKED) {
      switch (id) {
        case kPasswordButton: ChangePassword(); break;
        case kNewUserButton:
          if (CurrentUserIsMaster()) AddUser();
          break;
        case kDeleteUserButton:
          if (CurrentUserIsMaster()) DeleteUser();
          break;
        case kSecuritySwitchButton:
          if (CurrentUserIsMaster()) {
            // Flips the pending value only. The file and SecurityOn follow in TakeSecuritySwitch.
            state.switchEdited = !state.switchEdited;
            SetSwitchCaption();
            MarkPreferencesChanged();
            PageCancelToClose(Screen());
          }
          break;
        case kSystemDefaultsButton:
          if (RunSystemDefaultsDialog(Screen()) == IDOK && CurrentUserIsMaster()) {
            MarkPreferencesChanged();
            PageCancelToClose(Screen());
          }
          // Asked again after the dialog, so that the box PrepareScreen disabled becomes usable as
          // soon as the Category field is defined.
          if (CurrentUserIsMaster() && DefinitionExists(kCategoryFieldNumber) == 1) {
            PvEnableField(state.screen, kFieldRightsBox);
            EnableWindow(Field(kFieldRightsBox), true);
          }
          break;
        case kGroupsButton:
          // Pending changes are settled before the groups dialog opens; cancelling that question
          // leaves it closed.
          if (SavePendingChanges() >= 0 && RunUserGroupsDialog(Screen(), EditedUserId()) == IDOK &&
              CurrentUserIsMaster())
            PageCancelToClose(Screen());
          break;
        default:
          // A click on a rights box only marks the sheet as changed; the record gets the value at
          // Apply.
          if (id >= kFirstRightsControl && id <= kLastRightsControl) MarkPreferencesChanged();
          break;
      }
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// Pushes the page's help context, which SecurityPageValidate pops when the page may be left. The
// rights are loaded only on a reload with a screen present. The result is 1 in either case.
int SecurityPageInit(int reload) {
  PushHelpContext(kSecurityHelp);
  if (!reload || !state.screen) return 1;
  LoadRights();
  return 1;
}

// Returns 0 when the system record, the user's own record or the screen cannot be had. The order
// matters: the edited record and id must be in place before the screen loads, because
// PrepareScreen shows them.
int SecurityPageCreate(HWND page) {
  auto system = std::make_unique<UserFileRecord>();
  // Read without a lock and into a buffer of its own, so UserRecordBuffer stays free for the
  // edited user.
  if (GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kNoLock, system.get()) != 0) return 0;
  // Only the low 16 bits are the switch: a word of 0x00030001 gives 1. TakeSecuritySwitch keeps
  // the upper half as it finds it.
  state.switchEdited = state.switchRead = system->system.securityWord & 0xFFFF;
  state.switchKnown = true;
  if (ReadEditedRecord(CurrentUserId) != 0) return 0;
  SetEditedUserId(CurrentUserId);
  WaitCursorOn();
  state.screen = PvLoadScreen(nullptr, kSecurityScreen, page, &SecurityScreenProc, 0);
  if (!state.screen) {
    WaitCursorOff();
    return 0;
  }
  PvSetHook(state.screen, ScreenKeyHook);
  PushHelpContext(kSecurityHelp);
  PreferencesChanged = 0;
  SetPreferencesCaption(page, EditedUserId());
  SetCurrentPrefScreen(state.screen);
  ReloadAllPreferencePages();
  // Validation stays off while the user works and is turned on only for the check in
  // SecurityPageValidate.
  PvDisableValidation(state.screen);
  if (!PvShowModeless(state.screen)) {
    ReportDialogCreateFailure();
    return 0;
  }
  HostPageScreen(page, state.screen);
  return 1;
}

// Returns 1 when the page may be left and 0 when a field fails. Validation is switched off again
// either way.
int SecurityPageValidate() {
  PvEnableValidation(state.screen);
  const int failed = PvValidateScreen(state.screen);
  PvDisableValidation(state.screen);
  // The help context stays while the page keeps the sheet.
  if (!failed) PopHelpContext();
  return failed ? 0 : 1;
}

int SecurityPageApply() {
  // Only the administrator's boxes reach the record; anybody else's are disabled
  // and what he applies writes nothing here.
  if (CurrentUserIsMaster() && state.screen) {
    // Brings the controls' values into state.fields, from where they go into the record; without
    // it the values loaded earlier would be saved.
    PvGetAllFields(state.screen);
    SaveSettings(state.fields, SecurityRightsSettings(), UserRecordBuffer.bytes);
    UserRecordBuffer.bytes[kFieldRightsOffset] =
        FieldRightsValue(state.fields.checks[kFieldRightsBox] != 0, IsMasterId(EditedUserId()));
    // A failed write returns before PreferencesChanged is cleared, so the edits still count as
    // unsaved.
    if (WriteEditedUserRecord() != 0) return 0;
    // A change to the administrator's own record takes effect in the open windows at once. Another
    // user's rights must not be applied to this session.
    if (EditingOwnRecord()) ApplyDisplayPreferences();
  }
  PreferencesChanged = 0;
  return 1;
}

}  // namespace

// Asks who takes over the records of a user (mode 0) or a group (mode 1). Returns 1 with newOwner
// filled, 0 when nothing is to be handed over and -1 on a cancel; newOwner is written only with 1.
int RunUserOrGroupPicker(HWND owner, int mode, const char* name, std::string* newOwner) {
  PVSCREEN screen = PvLoadScreen(nullptr, kOwnerPickerScreen, owner,
                                 [mode, name](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                                   if (message == WM_INITDIALOG) {
                                     HWND list = GetDlgItem(window, kOwnerList);
                                     FillUserGroupCombo(list, 0, true, 0, mode == 0 ? name : "", false);
                                     if (mode == 1) {
                                       // The group being deleted cannot take its own records.
                                       char description[64] = {};
                                       GetGroupDescription(name, description);
                                       // Groups stand in the list as their description in
                                       // brackets, so the group described as Sales is searched for
                                       // as [Sales].
                                       const std::string bracketed = std::string("[") + description + "]";
                                       const auto own = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                    reinterpret_cast<LPARAM>(bracketed.c_str()));
                                       if (own >= 0) SendMessage(list, CB_DELETESTRING, own);
                                     }
                                     const auto master = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                     reinterpret_cast<LPARAM>(MasterUserName));
                                     // Proposes the administrator, or the first entry when he is
                                     // not in the list.
                                     SendMessage(list, CB_SETCURSEL, master >= 0 ? master : 0);
                                   } else if (message == WM_COMMAND && LOWORD(wParam) == kNoHandOverButton &&
                                              HIWORD(wParam) == BN_CLICKED) {
                                     PvEndScreen(PvGetScreen(window), kNoHandOverButton);
                                     return 1;
                                   }
                                   return PvDefDialogProc(window, message, wParam, lParam);
                                 });
  if (!screen) return 0;
  char chosen[64] = {};
  PvBindField(screen, kOwnerList, chosen, sizeof chosen);
  PushHelpContext(kOwnerPickerHelp);
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  if (result == kNoHandOverButton) return 0;
  if (result != IDOK) return -1;
  // Zero means that the choice is a group in brackets; anything else is taken as a user id as it
  // stands.
  if (IsBracketedGroupName(chosen) == 0) {
    // A group stands for itself as an owner by its short name; a group that is no
    // longer there hands over to the administrator.
    char description[40] = {}, group[kUserNameSize + 2] = {};
    StripGroupBrackets(chosen, description);
    // The group table is loaded first because the lookup by description searches it.
    LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
    // The length is limited because a name that fills all of kUserNameSize need not end in a zero.
    if (GetGroupNameByDescription(description, group) == 0) *newOwner = std::string(group, strnlen(group, kUserNameSize));
    else *newOwner = MasterUserName;
  } else {
    *newOwner = chosen;
  }
  return 1;
}

namespace {

// Each data window's list: the rights word that decides and its options without
// and with that word's insert right.
struct ListRights {
  int kind;
  std::uint16_t word;
  std::uint32_t plain;
  std::uint32_t inserting;
};
// The two option values differ by 0x42 in every row but the address book's, where they differ by
// 0x02; ListOptionsFromRights adds the remaining 0x40 there under a stricter test.
constexpr ListRights kListRights[] = {
    {kKindOpportunities, 1098, 0x611, 0x653}, {kKindAddressBook, 994, 0x3610, 0x3612},
    {kKindContacts, 994, 0x2610, 0x2652},     {kKindRelatedEntries, 994, 0x2610, 0x2652},
    {kKindUserFields, 998, 0x610, 0x652},     {kKindNotes, 1002, 0x610, 0x652},
    {kKindDocuments, 1008, 0x610, 0x652},
};

}  // namespace

// Starts from the row's plain or inserting value and adds bits by right. For notes, rights of 0x0A
// have the insert bit 2, giving 0x652, and bit 8 adds 0x24, giving 0x676; rights of 8 alone give
// 0x634. A kind without a row gets 0.
std::uint32_t ListOptionsFromRights(int windowKind, const UserFileRecord& user) {
  for (const ListRights& list : kListRights) {
    if (list.kind != windowKind) continue;
    const std::int32_t rights = ReadSetting(user.bytes, list.word, 2);
    bool insert = rights & 2;
    // A user-defined field is added through its definition: the definitions'
    // view right is needed too.
    if (windowKind == kKindUserFields) insert = insert && (ReadSetting(user.bytes, 1000, 2) & 1);
    std::uint32_t options = insert ? list.inserting : list.plain;
    if (rights & 8) options |= 0x24;
    // The address book gets 0x40 only with the view and the insert right together: rights of 3
    // give 0x3652, rights of 2 stay at 0x3612.
    if (windowKind == kKindAddressBook && (rights & 2) && (rights & 1)) options |= 0x40;
    return options;
  }
  return 0;
}

// Works from UserRecordBuffer, so the caller must make sure that it holds the logged-in user's
// record. Kinds without an open window are skipped.
void ApplyDisplayPreferences() {
  ApplyOwnSettings(UserRecordBuffer);
  for (const ListRights& list : kListRights)
    if (HWND window = GetKindListWindow(list.kind))
      SetListWindowOptions(window, ListOptionsFromRights(list.kind, UserRecordBuffer));
}

namespace {

// Does nothing unless the page has read the switch, so applying settings without it leaves
// SecurityOn as it is.
void TakeSecuritySwitch() {
  if (!state.switchKnown) return;
  if (state.switchEdited != state.switchRead) {
    auto system = std::make_unique<UserFileRecord>();
    // Read again under a lock instead of reusing the copy from the page's creation, so that
    // changes made to the system record since then are kept.
    if (GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kLockWait, system.get()) == 0) {
      // Replaces the low half only: 0x00050001 with the switch turned off becomes 0x00050000.
      system->system.securityWord = (system->system.securityWord & ~0xFFFF) | (state.switchEdited & 0xFFFF);
      uint32_t length = kUserFileRecordSize;
      char key[64] = {};
      UpdateRecord(kUsersFile, system.get(), &length, key, 0, MainFileTable());
    }
  }
  SecurityOn = state.switchEdited;
  // The value is used up; the next SecurityPageCreate has to read it again.
  state.switchKnown = false;
}

}  // namespace

// The switch is taken first because the calendar test below depends on SecurityOn. The users file
// is read only when a folder is open and security is on.
int ApplySecuritySetting() {
  TakeSecuritySwitch();
  // The calendar shows other users' calendars only where there are others.
  calendarOffersUsers = FolderIsOpen && SecurityOn && UsersFileUserIds().size() > 1;
  return 1;
}

// Starts from a key of the user kind with an empty name, which finds the first user record, and
// reads on until the kind changes or a call fails. Returns an empty list when there is no such
// record.
std::vector<std::string> UsersFileUserIds() {
  std::vector<std::string> ids;
  auto record = std::make_unique<UserFileRecord>();
  uint32_t length = kUserFileRecordSize;
  char key[64] = {};
  UserFileHead head{kUserRecordKind, {}};
  std::memcpy(key, &head, sizeof head);
  int status = GetRecord(rm::kGetGreaterOrEqual, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && record->head.kind == kUserRecordKind) {
    ids.emplace_back(record->user.name, strnlen(record->user.name, kUserNameSize));
    // The length is passed by address and may come back changed, so it is set to the full record
    // size before each read.
    length = kUserFileRecordSize;
    status = GetRecord(rm::kGetNext, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
  }
  return ids;
}

bool CalendarOffersUserList() { return calendarOffersUsers; }

PVSCREEN SecurityScreen() { return state.screen; }

void InstallSecurityPage() {
  PreferencePage page;
  page.create = &SecurityPageCreate;
  page.init = &SecurityPageInit;
  page.validate = &SecurityPageValidate;
  page.apply = &SecurityPageApply;
  // Clearing the handle makes a reload, Init and Apply skip the controls of a screen that is gone.
  page.destroy = [] { state.screen = 0; };
  RegisterPreferencePage(PrefPage::kSecurity, page);
  // A reload copies the record into the boxes; the help context belongs to the
  // page's activation alone.
  // A deleted group's records go to the owner the administrator chooses.
  SetGroupRecordsHandOver([](HWND parent, const char* groupKeyName) {
    std::string newOwner;
    // Zero means that the records stay without a new owner, and the deletion may go on. A cancel
    // or a failed handover returns -1 instead.
    const int chosen = RunUserOrGroupPicker(parent, 1, groupKeyName, &newOwner);
    if (chosen < 0) return -1;
    if (chosen > 0 && HandOverOwnedRecords(groupKeyName, newOwner.c_str()) < 0) {
      // The message shows the group's key name without its first character.
      ShowInfoMessage(kFailedMessage, groupKeyName + 1);
      return -1;
    }
    return 0;
  });
  SetSecurityReload([] {
    if (state.screen) LoadRights();
  });
}
