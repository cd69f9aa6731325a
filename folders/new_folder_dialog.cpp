// The new-folder dialog (178), its automation forms and the registration of the
// folder made.

#include <QWidget>

#include <cstring>
#include <string>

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
constexpr int kPathFieldMax = 254;
constexpr int kNoNameText = 3287;
constexpr int32_t kBrowseTitle = 4012;
constexpr int kNoPathText = 33870;
constexpr int kNoArgumentsText = 33871;
constexpr int kDirectoryNotMadeText = 33872;

// New folders are offered among the user's documents: the program folder is no
// place for data, and often cannot be written.
std::string DocumentsFolderWithSeparator() {
  std::string folder = UserDocumentsFolder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

void FillEntry(const std::string& name, const std::string& path) {
  std::memset(FolderEntry.name, 0, sizeof FolderEntry.name);
  std::memset(FolderEntry.path, 0, sizeof FolderEntry.path);
  std::memset(FolderEntry.shortPath, 0, sizeof FolderEntry.shortPath);
  CopyTextField(FolderEntry.name, kFolderNameMax + 1, name.c_str());
  CopyTextField(FolderEntry.path, sizeof FolderEntry.path, path.c_str());
  if (path.size() < sizeof FolderEntry.shortPath - 1)
    CopyTextField(FolderEntry.shortPath, sizeof FolderEntry.shortPath, path.c_str());
}

// Whether other windows let go of the folder: the document editor and the tool
// windows.
bool ReleaseOpenFolder() {
  const FolderWindowSeams& seams = GetFolderWindowSeams();
  if (seams.notifyDocumentEditor && !seams.notifyDocumentEditor()) return false;
  if (seams.destroyToolWindows) seams.destroyToolWindows();
  return true;
}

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
      const int cut = list->geometry().bottom() + 1 - caption->geometry().top();
      window->setFixedHeight(window->height() - cut);
    }
  }

  void NameChanged() {
    if (!pathEdited) SetDlgItemText(dialog, kPathField, DocumentsFolderWithSeparator() + GetDlgItemText(dialog, kNameField));
  }

  void Browse() {
    FileDialogRequest request;
    request.owner = dialog;
    request.title = GetText(kBrowseTitle);
    request.initialFolder = GetDlgItemText(dialog, kPathField);
    if (auto folder = GetExistingDirectory(request)) {
      SetDlgItemText(dialog, kPathField, *folder);
      pathEdited = true;
    }
  }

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
    if (!ReleaseOpenFolder()) return;
    if (CreateDirectoryPath(path.c_str(), false) != 0) return;
    if (PrepareFolderCopy(dialog, 1, path.c_str()) != kCopyGoOn) return;
    FillEntry(name, path);
    int opened = OpenFolder(dialog, path.c_str(), 1, nullptr);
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

bool MakeCommandDirectory(const FolderCommand& command, const std::string& path) {
  if (CreateDirectoryPath(path.c_str(), true) == 0 && IsUsableDirectory(path.c_str())) return true;
  command.SetError(FormatText(GetText(kDirectoryNotMadeText), path.c_str()));
  return false;
}

}  // namespace

int CreateFolderByAutomation(const FolderCommand& command) {
  std::string name, path;
  int result = 0;
  if (NewFolderArguments(command, &name, &path) && ReleaseOpenFolder() && MakeCommandDirectory(command, path)) {
    FillEntry(name, path);
    result = OpenFolder(HWND(), path.c_str(), 1, &command) == kOpened ? 1 : 0;
  }
  ClearFolderDialogState();
  return result;
}

int CreateFolderDirectoryByAutomation(const FolderCommand& command) {
  std::string name, path;
  if (!NewFolderArguments(command, &name, &path) || !MakeCommandDirectory(command, path)) return 0;
  FillEntry(name, path);
  return 1;
}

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
