// The new-folder dialog (178) with the details of a folder on a database server
// (701), its automation forms and the registration of the folder made.

#include <QLineEdit>
#include <QWidget>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_heads.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "folders/folder_seams.h"
#include "folders/folder_setup_copy.h"
#include "folders/open_folder.h"
#include "folders/server_folder_setup.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kNewFolderDialog = 178;
constexpr int kNameField = 102;
constexpr int kPathField = 104;
constexpr int kDirectoryCaption = 105;
constexpr int kDirectoryList = 106;
constexpr int kCurrentDirectory = 107;
constexpr int kBrowseButton = 108;
constexpr int kServerCheck = 109;
constexpr int kPathFieldMax = 254;
constexpr int kNoNameText = 3287;
constexpr int32_t kBrowseTitle = 4012;
constexpr int kNoPathText = 33870;
constexpr int kNoArgumentsText = 33871;
constexpr int kDirectoryNotMadeText = 33872;
constexpr int kServerNotReachedText = 33880;
constexpr int kFolderThereText = 33881;
constexpr int32_t kAuthorityTitle = 33882;

// Dialog 701, the details of a folder on a database server.
constexpr int kServerDialog = 701;
constexpr int kHostField = 102;
constexpr int kPortField = 103;
constexpr int kDatabaseField = 104;
constexpr int kSchemaField = 105;
constexpr int kUserField = 106;
constexpr int kPasswordField = 107;
constexpr int kTlsList = 108;
constexpr int kAuthorityField = 109;
constexpr int kAuthorityBrowse = 110;

// New folders are offered among the user's documents: the program folder is no
// place for data, and often cannot be written.
std::string DocumentsFolderWithSeparator() {
  // An empty answer stays empty: a lone slash added to it would move the suggested path to the
  // root of the file system.
  std::string folder = UserDocumentsFolder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Fills the shared FolderEntry that both the dialog and the automation forms leave for the
// registering step. Each field is zeroed whole first, so nothing of a longer earlier text stays
// behind the new one.
void FillEntry(const std::string& name, const std::string& path) {
  std::memset(FolderEntry.name, 0, sizeof FolderEntry.name);
  std::memset(FolderEntry.path, 0, sizeof FolderEntry.path);
  std::memset(FolderEntry.shortPath, 0, sizeof FolderEntry.shortPath);
  CopyTextField(FolderEntry.name, kFolderNameMax + 1, name.c_str());
  CopyTextField(FolderEntry.path, sizeof FolderEntry.path, path.c_str());
  // The short path is all or nothing: a path that does not fit leaves the field empty instead of
  // cut off. If the field had 64 bytes, a path of 62 characters would be copied and one of 63
  // would not.
  if (path.size() < sizeof FolderEntry.shortPath - 1)
    CopyTextField(FolderEntry.shortPath, sizeof FolderEntry.shortPath, path.c_str());
}

// Whether other windows let go of the folder: the document editor and the tool
// windows.
bool ReleaseOpenFolder() {
  // The document editor goes first because it can refuse; the tool windows are destroyed after its
  // consent, so a refusal leaves them standing. A seam that is not set counts as consent.
  const FolderWindowSeams& seams = GetFolderWindowSeams();
  if (seams.notifyDocumentEditor && !seams.notifyDocumentEditor()) return false;
  if (seams.destroyToolWindows) seams.destroyToolWindows();
  return true;
}

// A field's text as the user typed it, in UTF-8 (the server's names may hold
// letters Windows-1252 has not); spaces at either end are dropped.
std::string TypedText(HWND dialog, int id, bool trimmed = true) {
  const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
  const QString text = edit ? edit->text() : QString();
  return (trimmed ? text.trimmed() : text).toStdString();
}

// What one run of dialog 701 collects. TryServerFolder sets passwordWanted, and WriteServerFolder
// gets it later together with the password.
struct ServerDetails {
  RecordManagerServer server;
  std::string password;
  bool passwordWanted = false;
};

// Dialog 701: the server's details, kept only once the server let the role in
// with them. 1 then, 0 cancelled.
int AskServerDetails(HWND owner, ServerDetails* details) {
  auto read = [details](HWND dialog) {
    RecordManagerServer& server = details->server;
    server.server = TypedText(dialog, kHostField);
    server.port = TypedText(dialog, kPortField);
    server.database = TypedText(dialog, kDatabaseField);
    server.schema = TypedText(dialog, kSchemaField);
    server.role = TypedText(dialog, kUserField);
    const LRESULT mode = SendDlgItemMessage(dialog, kTlsList, CB_GETCURSEL);
    // The list was filled from kServerTlsModes in order, so its index picks the mode; without a
    // selection the index is -1 and the mode is set to an empty text.
    server.sslmode = mode >= 0 && mode < LRESULT(std::size(kServerTlsModes)) ? kServerTlsModes[mode] : "";
    // TypedText gives UTF-8, but this is the path of a file on this computer and so goes into the
    // locale's encoding.
    server.sslrootcert = QString::fromStdString(TypedText(dialog, kAuthorityField)).toLocal8Bit().toStdString();
    // Spaces at the ends may belong to a password, so it is not trimmed.
    details->password = TypedText(dialog, kPasswordField, false);
  };
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      for (const char* mode : kServerTlsModes)
        SendDlgItemMessage(dialog, kTlsList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
      SendDlgItemMessage(dialog, kTlsList, CB_SETCURSEL, 0);
      SetDlgItemText(dialog, kPortField, kServerDefaultPort);
      // The role libpq would take without one: the account's name.
      if (const passwd* account = getpwuid(getuid())) SetDlgItemText(dialog, kUserField, account->pw_name);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kAuthorityBrowse: {
        FileDialogRequest request;
        request.owner = dialog;
        request.title = GetText(kAuthorityTitle);
        if (auto file = GetOpenFileName(request)) SetDlgItemText(dialog, kAuthorityField, *file);
        return 1;
      }
      case IDOK: {
        read(dialog);
        // Two checks in turn: a refusal is the number of the text to show, and the server is tried
        // once there is none. An empty answer from the trial means success. Both failures return 1
        // without EndDialog, which keeps the dialog and what was typed.
        if (const int refusal = ServerFolderRefusal(details->server, details->password)) {
          ShowErrorMessage(refusal);
          return 1;
        }
        WaitCursorOn();
        const std::string why = TryServerFolder(details->server, details->password, &details->passwordWanted);
        WaitCursorOff();
        if (!why.empty()) {
          ShowErrorMessage(kServerNotReachedText, why.c_str());
          return 1;
        }
        EndDialog(dialog, IDOK);
        return 1;
      }
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  return DialogBoxParam(nullptr, ResourceId(kServerDialog), owner, procedure, 0) == IDOK ? 1 : 0;
}

// The state the dialog procedure keeps between messages. While pathEdited is false the path
// follows the name being typed; from the first focus on the path field or a browsed folder onwards
// the path is the user's own.
struct NewFolderDialog {
  HWND dialog;
  bool pathEdited = false;
  bool initialised = false;

  void Init() {
    initialised = true;
    SendMessage(GetDlgItem(dialog, kNameField), EM_LIMITTEXT, kFolderNameMax);
    SendMessage(GetDlgItem(dialog, kPathField), EM_LIMITTEXT, kPathFieldMax);
    SetDlgItemText(dialog, kPathField, DocumentsFolderWithSeparator());
    // The folder browser is always at hand: the directory list beside it is not
    // needed.
    for (int id : {kCurrentDirectory, kDirectoryCaption, kDirectoryList}) ShowWindow(GetDlgItem(dialog, id), false);
    QWidget* window = dialog.widget();
    QWidget* caption = GetDlgItem(dialog, kDirectoryCaption).widget();
    QWidget* list = GetDlgItem(dialog, kDirectoryList).widget();
    if (window && caption && list) {
      // QRect::bottom is the last row inside the rectangle, hence the +1. With the caption's top
      // at 60 and the list's bottom at 179, 120 rows go, and a window 300 high becomes 180.
      const int cut = list->geometry().bottom() + 1 - caption->geometry().top();
      window->setFixedHeight(window->height() - cut);
    }
  }

  void NameChanged() {
    // With documents in /docs, the name Sales suggests /docs/Sales.
    if (!pathEdited) SetDlgItemText(dialog, kPathField, DocumentsFolderWithSeparator() + GetDlgItemText(dialog, kNameField));
  }

  void Browse() {
    FileDialogRequest request;
    request.owner = dialog;
    request.title = GetText(kBrowseTitle);
    request.initialFolder = GetDlgItemText(dialog, kPathField);
    if (auto folder = GetExistingDirectory(request)) {
      SetDlgItemText(dialog, kPathField, *folder);
      // Without this the next keystroke in the name field would replace the chosen folder.
      pathEdited = true;
    }
  }

  // The checks of the fields, of a folder already there and of the server's details come first, so
  // a cancelled or wrong entry does not disturb the open folder. Then that folder is released, the
  // directory made, the connection file written and the new folder opened. A plain return leaves
  // the dialog up for another try.
  void Ok() {
    const std::string name = GetDlgItemText(dialog, kNameField);
    const std::string path = GetDlgItemText(dialog, kPathField);
    if (name.empty()) {
      ShowErrorMessage(kNoNameText);
      return;
    }
    if (path.empty() || path.size() > kPathFieldMax) {
      ShowErrorMessage(kNoPathText);
      return;
    }
    const bool onServer = IsDlgButtonChecked(dialog, kServerCheck) == BST_CHECKED;
    const std::string directory = NativePath(path.c_str()).toLocal8Bit().toStdString();
    ServerDetails details;
    if (onServer) {
      // The connection file would hide the folder there, or point it elsewhere.
      if (IsServerFolder(directory) || HasFolderFiles(path.c_str())) {
        ShowErrorMessage(kFolderThereText, path.c_str());
        return;
      }
      if (!AskServerDetails(dialog, &details)) return;
    }
    if (!ReleaseOpenFolder()) return;
    if (CreateDirectoryPath(path.c_str(), false) != 0) return;
    if (onServer) {
      std::string why;
      if (!WriteServerFolder(directory, details.server, details.password, details.passwordWanted, &why)) {
        ShowErrorMessage(kServerNotReachedText, why.c_str());
        return;
      }
    }
    // A connection file written here goes again when no folder came of it, so
    // that the directory can be tried again as it was.
    auto forget = [&] {
      // Removes the connection file alone; the directory stays, and a local folder has nothing
      // here to undo.
      if (onServer) unlink((directory + "/" + kRecordManagerServerFile).c_str());
    };
    if (PrepareFolderCopy(dialog, 1, path.c_str()) != kCopyGoOn) {
      forget();
      return;
    }
    FillEntry(name, path);
    int opened = OpenFolder(dialog, path.c_str(), 1, nullptr);
    if (opened != kOpened) forget();
    // A refused opening or a failed login can be tried again, so the dialog stays; success ends it
    // with IDOK and other outcomes with IDCANCEL.
    if (opened == kOpenRefused || opened == kLoginFailed) return;
    EndDialog(dialog, opened == kOpened ? IDOK : IDCANCEL);
  }
};

}  // namespace

int RunNewFolderDialog(HWND owner) {
  NewFolderDialog state;
  auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    state.dialog = dialog;
    if (message == WM_INITDIALOG) {
      state.Init();
      // The editor link answers this window once the document editor let go of
      // the folder, or kept it.
      SetFolderDialogWindow(dialog);
      return 1;
    }
    if (message == kEditorFolderAnswer) {
      // Posted, not called, so that Ok runs after this message has been dealt with. It goes
      // through its checks again, with the fields as they are then.
      if (wParam) PostMessage(dialog, WM_COMMAND, IDOK);
      else EndDialog(dialog, IDCANCEL);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
      case kNameField:
        if (code == EN_CHANGE) state.NameChanged();
        return 1;
      case kPathField:
        // Focus alone counts as editing; from here on the name no longer changes the path, even if
        // nothing was typed.
        if (code == EN_SETFOCUS) state.pathEdited = true;
        return 1;
      case kBrowseButton: state.Browse(); return 1;
      case IDOK: state.Ok(); return 1;
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  std::memset(FolderEntry.name, 0, sizeof FolderEntry.name);
  std::memset(FolderEntry.path, 0, sizeof FolderEntry.path);
  std::memset(FolderEntry.shortPath, 0, sizeof FolderEntry.shortPath);
  PushHelpContext(51255);
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kNewFolderDialog), owner, procedure, 0);
  PopHelpContext();
  ClearFolderDialogState();
  return state.initialised && result == IDOK ? 1 : 0;
}

// Unlike CreateAndRegisterFolder, this leaves opening and closing the folder directory to the
// caller and does not make the new entry current.
int CreateNewFolderEntry(HWND owner) {
  int result = RunNewFolderDialog(owner);
  if (result == 1) AddFolderDirectoryEntry();
  return result;
}

namespace {

// The name and canonical path a command gives; false, with the command's error
// set, when either is missing or does not fit.
bool NewFolderArguments(const FolderCommand& command, std::string* name, std::string* path) {
  std::string given;
  if (!command.Argument(2, kFolderNameMax, name) || !command.Argument(3, kFolderLocationSize, &given)) return false;
  if (name->empty() || given.empty()) {
    command.SetError(GetText(kNoArgumentsText));
    return false;
  }
  return CanonicalCommandPath(command, given, kFolderPathMax, path);
}

// Reports through the command's error text. A directory that was made but is not usable counts as
// not made.
bool MakeCommandDirectory(const FolderCommand& command, const std::string& path) {
  if (CreateDirectoryPath(path.c_str(), true) == 0 && IsUsableDirectory(path.c_str())) return true;
  command.SetError(FormatText(GetText(kDirectoryNotMadeText), path.c_str()));
  return false;
}

}  // namespace

int CreateFolderByAutomation(const FolderCommand& command) {
  std::string name, path;
  int result = 0;
  // The order matters: wrong arguments leave the open folder's windows alone, and no directory is
  // made when the document editor keeps its folder.
  if (NewFolderArguments(command, &name, &path) && ReleaseOpenFolder() && MakeCommandDirectory(command, path)) {
    FillEntry(name, path);
    result = OpenFolder(HWND(), path.c_str(), 1, &command) == kOpened ? 1 : 0;
  }
  ClearFolderDialogState();
  return result;
}

// Makes the directory and fills the entry but opens nothing, so the windows of the open folder are
// not asked to let go.
int CreateFolderDirectoryByAutomation(const FolderCommand& command) {
  std::string name, path;
  if (!NewFolderArguments(command, &name, &path) || !MakeCommandDirectory(command, path)) return 0;
  FillEntry(name, path);
  return 1;
}

// The result is 1 when the new folder was also made the current entry; a copyOnly call returns 0
// even after its entry was added. outPath is handed on just in the case that returns 1.
int CreateAndRegisterFolder(HWND parent, char* outPath, const FolderCommand* command, bool copyOnly) {
  if (OpenFolderDirectory(true) != 0) return 0;
  int made;
  if (!command) made = RunNewFolderDialog(parent);
  else if (copyOnly) made = CreateFolderDirectoryByAutomation(*command);
  else made = CreateFolderByAutomation(*command);
  if (made == 1) AddFolderDirectoryEntry();
  CloseFolderDirectory();
  if (made != 1 || copyOnly) return 0;
  MakeFolderEntryCurrent(1, outPath);
  return 1;
}
