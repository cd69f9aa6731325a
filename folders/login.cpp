/*
 * Logs a user in to the folder being opened or to a second folder beside it, and asks for the
 * master password. A login takes its id and password from an automation command or from a dialog
 * and checks them against the users file it is given. RunLoginStep replaces UserRecordBuffer only
 * after every test has passed. FolderLogin opens the second folder's users file, copies records
 * into it, lets SecondFolderLogin settle the user and runs a callback before closing the file.
 */
#include "folders/login.h"

#include <sodium.h>

#include <QScreen>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/exact_password.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/folder_command.h"
#include "folders/open_folder.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kLoginDialog = 239;
constexpr int kMasterPasswordDialog = 446;
constexpr int kSecondLoginDialog = 157;
constexpr int kUserIdField = 102;
constexpr int kPasswordField = 104;
constexpr int kMasterPasswordEdit = 1000;
constexpr int kPasswordLength = static_cast<int>(kUserPasswordSize) - 1;
constexpr int kNoPasswordYetText = 74;

FileTable& Main() { return MainFileTable(); }

// A password held only as long as it is needed.
struct PasswordBuffer {
  // sodium_memzero is used because a plain memset just before the buffer dies may be optimised
  // away.
  char text[kUserNameSize] = {};
  ~PasswordBuffer() { sodium_memzero(text, sizeof text); }
};

// The cast to unsigned char is needed: toupper is undefined for a negative char, which a letter
// beyond ASCII can be.
void ToUpper(char* text) {
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void ReadCurrentUserAgain() {
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
}

// Takes the user id and password of a command (arguments 4 and 5).
bool CommandCredentials(const FolderCommand& command, char* userId, char* password) {
  // The buffers are filled even when an argument is refused, so the caller has to go by the
  // result. The temporary copy of the password is wiped in either case.
  std::string id, secret;
  bool ok = command.Argument(4, kPasswordLength, &id) && command.Argument(5, kPasswordLength, &secret);
  CopyTextField(userId, kUserNameSize, id.c_str());
  CopyTextField(password, kUserNameSize, secret.c_str());
  sodium_memzero(secret.data(), secret.size());
  return ok;
}

void CentreOnScreen(HWND dialog) {
  if (QWidget* w = dialog.widget()) {
    QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect();
    // The difference of the two centres is the top left corner: in a free area of 1920 by 1080 at
    // the origin, a 400 by 300 dialog moves to 760, 390.
    if (screen.isValid()) w->move(screen.center() - w->rect().center());
  }
}

// Dialogs 239 and 157: user id in 102, password in 104.
PVSCREEN LoadLoginScreen(int number, HWND parent, char* userId, char* password,
                         WindowProcedure procedure) {
  // The fields are bound to the caller's buffers, which must therefore live as long as the screen.
  // When a user id is already filled in, the focus goes to the password.
  PVSCREEN screen = PvLoadScreen(nullptr, number, parent, std::move(procedure));
  if (!screen) return 0;
  PvBindField(screen, kUserIdField, userId, kUserNameSize);
  PvBindField(screen, kPasswordField, password, kUserNameSize);
  CentreOnScreen(PvGetScreenWindow(screen));
  if (userId[0]) PvSetFocusField(screen, kPasswordField);
  return screen;
}

}  // namespace

// ---- Last user ---------------------------------------------------------------------------

// The registry's key and value names of the last user (texts 906 and 2696), copied
// out of the text store's shared buffer.
struct LastUserValue {
  std::string subKey = GetText(906);
  std::string valueName = GetText(2696);
};

void SaveLastLoginUser(const char* userId) {
  LastUserValue value;
  WriteRegistryString(kUserScope, value.subKey.c_str(), value.valueName.c_str(), userId);
}

void ReadLastLoginUser(char* out) {
  LastUserValue names;
  char value[kUserNameSize + 1] = {};
  ReadRegistryString(kUserScope, names.subKey.c_str(), names.valueName.c_str(), "", value,
                     kUserNameSize - 1);
  CopyTextField(out, kUserNameSize, value);
}

// ---- Login step of opening a folder --------------------------------------------------------

int RunLoginStep(HWND parent, DataFileNumber usersFile, int byPath, const FolderCommand* command,
                 char* userIdOut) {
  // The result is kOpened with userIdOut filled, kLoginFailed for a refused user or password,
  // kOpenRefused when the dialog ends without OK, or kOpenError when it cannot be made. With a
  // command no box is shown, and the reason for refusing a user goes into the command's error.
  char userId[kUserNameSize] = {};
  PasswordBuffer password;
  if (command) {
    if (!CommandCredentials(*command, userId, password.text)) return kLoginFailed;
    ToUpper(userId);
    ToUpper(password.text);
  } else {
    if (byPath) {
      char last[kUserNameSize] = {};
      ReadLastLoginUser(last);
      auto probe = std::make_unique<UserFileRecord>();
      // The last user is suggested only when this folder has a record for that user.
      if (last[0] && GetUserFileRecord(usersFile, last, kUserRecordKind, 0, probe.get()) == 0)
        CopyTextField(userId, sizeof userId, last);
    }
    PushHelpContext(51301);
    PVSCREEN screen = LoadLoginScreen(kLoginDialog, parent, userId, password.text, {});
    if (!screen) {
      ReportDialogCreateFailure();
      return kOpenError;
    }
    if (PvRunModal(screen) != IDOK) return kOpenRefused;
  }

  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(usersFile, userId, kUserRecordKind, 0, record.get()) != 0) {
    if (!command) ShowInfoMessage(71);
    else command->SetError(GetText(71));
    return kLoginFailed;
  }
  // Tested before the password, so that this user gets advice instead of the message about a wrong
  // password.
  if (!UserHasPassword(record.get())) {
    // No typed password can open such a user: say what to do instead.
    if (!command) ShowInfoMessage(kNoPasswordYetText, userId, MasterUserName);
    else command->SetError(FormatText(GetText(kNoPasswordYetText), userId, MasterUserName));
    return kLoginFailed;
  }
  if (!UserPasswordMatches(record.get(), password.text)) {
    if (!command) ShowInfoMessage(72);
    else command->SetError(GetText(72));
    return kLoginFailed;
  }
  UserRecordBuffer = *record;
  CopyTextField(userIdOut, kUserNameSize, userId);
  return kOpened;
}

// ---- Master password dialog -----------------------------------------------------------------

int RunMasterPasswordDialog(HWND parent, const void* masterRecord) {
  // A wrong password keeps the dialog open, so it ends only with the exact password or Cancel,
  // giving IDOK or IDCANCEL. The procedure holds just the pointer, so masterRecord must stay valid
  // until then.
  auto procedure = [masterRecord](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    HWND edit = GetDlgItem(dialog, kMasterPasswordEdit);
    if (message == WM_INITDIALOG) {
      // Every length a user's password may have.
      SendMessage(edit, EM_LIMITTEXT, kPasswordLength);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDOK) {
      std::string typed = GetWindowText(edit);
      bool match = UserPasswordMatchesExactly(masterRecord, typed.c_str());
      sodium_memzero(typed.data(), typed.size());
      if (match) {
        EndDialog(dialog, IDOK);
      } else {
        BeginMessageBox();
        // Both texts are copied because GetText hands out a shared buffer that the second call may
        // reuse.
        const std::string text = GetText(34583);
        const std::string caption = GetText(34179);
        MessageBox(dialog, text, caption, MB_OK | MB_ICONINFORMATION);
        EndMessageBox();
        SetFocus(edit);
        // Selects the whole entry, so that the next typing replaces it.
        SendMessage(edit, EM_SETSEL, 0, -1);
      }
      return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  return static_cast<int>(
      DialogBoxParam(nullptr, ResourceId(kMasterPasswordDialog), parent, procedure, 0));
}

// ---- Second-folder login ------------------------------------------------------------------------

int CopyUserFileRecord(HWND, DataFileNumber file, const char* name, int kind) {
  // The source is the open folder's users file. A record it does not have is skipped, and the
  // result is 0 either way.
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, name, kind, 0, record.get()) != 0) return 0;
  if (kind == kSystemRecordKind) {
    auto existing = std::make_unique<UserFileRecord>();
    // A target that has no system record yet gets a database number of its own, made from the
    // time, instead of sharing the number of the folder copied from.
    if (GetUserFileRecord(file, name, kSystemRecordKind, kLockWait, existing.get()) != 0)
      record->system.databaseNumber = static_cast<int32_t>(MakeTimeStamp());
  }
  std::memset(record->bytes + 60, 0, 2);
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  InsertRecord(file, record.get(), &length, key, 0, Main());
  return 0;
}

int CheckSecondFolderPassword(int quiet, const char* userId, const char* password, DataFileNumber file) {
  auto record = std::make_unique<UserFileRecord>();
  // A null user id fails without a read, and a null password is compared as an empty one.
  if (userId && GetUserFileRecord(file, userId, kUserRecordKind, 0, record.get()) == 0 &&
      UserPasswordMatches(record.get(), password ? password : ""))
    return 1;
  ReadCurrentUserAgain();
  if (!quiet) ShowInfoMessage(1376);
  return 0;
}

int RunSecondFolderLoginDialog(HWND parent, char* userIdBuffer, char* passwordBuffer, DataFileNumber file) {
  PushHelpContext(51328);
  // The procedure holds screen by reference because it is assigned only when LoadLoginScreen
  // returns; messages that arrive earlier see 0 and take the default path.
  PVSCREEN screen = 0;
  auto procedure = [&screen, userIdBuffer, passwordBuffer, file](HWND dialog, UINT message, WPARAM wParam,
                                                                 LPARAM lParam) -> LRESULT {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && screen) {
      // Returning 0 keeps the dialog open for another try; only a passed check lets OK go on to
      // the default procedure. The fields are fetched first, since the check reads the bound
      // buffers.
      if (PvValidateScreen(screen) != 0) return 0;
      PvGetAllFields(screen);
      if (!CheckSecondFolderPassword(0, userIdBuffer, passwordBuffer, file)) return 0;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
  };
  screen = LoadLoginScreen(kSecondLoginDialog, parent, userIdBuffer, passwordBuffer, procedure);
  if (!screen) {
    PopHelpContext();
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetUserData(screen, file);
  INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  return result == IDOK ? 1 : 0;
}

int SecondFolderLogin(const FolderCommand* command, HWND parent, char* outUserId, char* outPassword,
                      DataFileNumber file) {
  outUserId[0] = 0;
  outPassword[0] = 0;
  auto settings = std::make_unique<UserFileRecord>();
  int status = GetUserFileRecord(file, GetText(73), kSystemRecordKind, 0, settings.get());
  if (status) {
    ReportRecordError(status, 2, Main()[file].displayText);
  } else {
    SetDatabaseNumber(file, settings->system.databaseNumber);
    SetChangeLogging(file, settings->system.changeLogging);
    // Only the low 16 bits count: 0x10000 is taken as zero, 0x10001 is not. At zero nobody is
    // asked and the master user is taken, provided the folder has that record; without it the
    // login goes on below.
    if ((settings->system.securityWord & 0xFFFF) == 0) {
      CopyTextField(outUserId, kUserNameSize, MasterUserName);
      CopyTextField(outPassword, kUserNameSize, GetInitialMasterPassword());
      auto master = std::make_unique<UserFileRecord>();
      if (GetUserFileRecord(file, MasterUserName, kUserRecordKind, 0, master.get()) == 0) return 1;
    }
  }
  ReadCurrentUserAgain();
  if (!command) return RunSecondFolderLoginDialog(parent, outUserId, outPassword, file);
  if (!CommandCredentials(*command, outUserId, outPassword)) return 0;
  int result = CheckSecondFolderPassword(1, outUserId, outPassword, file);
  ToUpper(outUserId);
  ToUpper(outPassword);
  return result;
}

int FolderLogin(const FolderCommand* command, HWND parent, DataFileNumber file, char* outUserId,
                char* outPassword, SecondFolderCallback callback) {
  // A failing open returns its status. After that, 1 stands for a login that did not succeed;
  // otherwise the callback's result is returned, or 0 without a callback. The callback runs while
  // the file is still open and after the second folder's user id is set.
  int status = OpenDataFile(file, rm::kOpenNormal, GetUsersFileOwnerName(), 0, Main(), 0);
  if (status) {
    ReadCurrentUserAgain();
    return status;
  }
  CopyUserFileRecord(parent, file, MasterUserName, kUserRecordKind);
  // Status 0 means that the file had no owner name until now, and only then is the current user
  // copied as well. An owner name already there is not reported as an error.
  status = SetFileOwner(file, GetUsersFileOwnerName(), Main());
  if (status == 0) CopyUserFileRecord(parent, file, CurrentUserId, kUserRecordKind);
  else if (status != rm::kStatusOwnerAlreadySet) ReportRecordError(status, 2, Main()[file].displayText);
  // Has to come before SecondFolderLogin, which begins by reading the system record from this
  // file.
  CopyUserFileRecord(parent, file, GetText(73), kSystemRecordKind);
  int result = 1;
  if (SecondFolderLogin(command, parent, outUserId, outPassword, file) == 1) {
    SetSecondFolderUserId(outUserId);
    result = callback ? callback() : 0;
  }
  if (result != 0) ReadCurrentUserAgain();
  CloseDataFile(file, Main());
  return result;
}
