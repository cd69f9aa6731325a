// The folder list dialog (179) and the folder properties dialog (180).

#include <cstring>
#include <optional>
#include <string>

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "data/data_seams.h"
#include "data/record_heads.h"
#include "data/record_calls.h"
#include "folders/folder_directory.h"
#include "folders/folder_seams.h"
#include "folders/folder_setup_copy.h"
#include "folders/open_folder.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace {

// Runs two modal dialogs over a folder directory that must already be open: one lists its entries
// and the other edits one entry's name and path. Each list row carries its entry's number as item
// data, and the methods use that number to read the record again before acting on it.
// RunFolderListDialog keeps a ListDialog on its stack and routes button and list messages to it. A
// folder chosen or made ends the dialog with its entry left in FolderEntry, which the caller reads
// together with the result.
constexpr int kListDialog = 179;
constexpr int kPropertiesDialog = 180;
constexpr int kFolderList = 102;
constexpr int kPropertiesButton = 103;
constexpr int kRemoveButton = 104;
constexpr int kPathDisplay = 105;
constexpr int kShellButton = 107;
constexpr int kBrowseForFolderButton = 108;
constexpr int32_t kNoFolderThereText = 4061;
// Control ids of dialog 180. The values 102, 104 and 105 also occur in dialog 179 for other
// controls, so each constant is valid only with its own dialog's handle.
constexpr int kPropertiesName = 102;
constexpr int kPropertiesPath = 104;
constexpr int kBrowseButton = 105;
constexpr int32_t kBrowseTitle = 4012;

// Set when dialog 179 initialises and cleared once it has returned, so other code can find the
// running dialog and post kEditorFolderAnswer to it.
HWND folderDialogWindow;
int folderDialogFlags[2];

FileTable& Main() { return MainFileTable(); }

// Drops every lock held on slot 29. Remove and Properties call it after their locking read
// whatever the outcome, so a cancelled edit or a failed write leaves no entry locked.
void ReleaseLocks() {
  uint32_t length = 0;
  char unused[4] = {};
  UnlockRecord(kFolderDirectorySlot, unused, &length, rm::kUnlockAll, Main());
}

struct ListDialog {
  int mode = 0;
  // DialogBoxParam returns -1 when it fails, which is also the result for a folder chosen but not
  // opened. This flag tells the two apart.
  bool initialised = false;
  HWND dialog;

  HWND List() const { return GetDlgItem(dialog, kFolderList); }
  int Selection() const { return static_cast<int>(SendMessage(List(), LB_GETCURSEL)); }
  // Entry numbers start at 1, so a negative answer can only mean that no row is selected.
  int SelectedNumber() const {
    int index = Selection();
    return index < 0 ? -1 : static_cast<int>(SendMessage(List(), LB_GETITEMDATA, index));
  }
  std::string ItemText(int index) const {
    char text[64] = {};
    // LB_GETTEXT takes no buffer size, so the length is tested first: 63 characters fit with the
    // terminator, while 64 or more give an empty string.
    if (SendMessage(List(), LB_GETTEXTLEN, index) >= static_cast<LRESULT>(sizeof text)) return {};
    SendMessage(List(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }
  void Enable(int id, bool on) const { EnableWindow(GetDlgItem(dialog, id), on); }
  void EnableChoices(bool on) const {
    Enable(IDOK, on);
    Enable(kPropertiesButton, on);
    Enable(kShellButton, on && mode == 0);
    // In the other modes this button makes a new folder, so it has to stay usable when the list is
    // empty.
    if (mode == 0) Enable(kRemoveButton, on);
  }
  int AddItem(const char* name, int number, int at = -1) const {
    LRESULT index = at < 0 ? SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name))
                           : SendMessage(List(), LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(name));
    // The number is attached only when the row was added; on failure the negative index goes back
    // to the caller.
    if (index >= 0) SendMessage(List(), LB_SETITEMDATA, index, number);
    return static_cast<int>(index);
  }

  // Shows the selected entry's path; the entry stays in `entry`.
  void ShowSelection(FolderDirectoryEntry* entry) const {
    int number = SelectedNumber();
    if (number < 0) {
      SetDlgItemText(dialog, kPathDisplay, "");
      return;
    }
    int status = ReadFolderEntry(number, kNoLock, entry);
    // A missing entry and an unexpected status are reported, while a short buffer or a lock held
    // elsewhere passes silently. Any non-zero status still blanks the path, so the display never
    // keeps the previous row's path.
    if (status == rm::kStatusKeyNotFound) {
      ShowInfoMessage(33132);
    } else if (status == rm::kStatusDataBufferTooShort || status == rm::kStatusRecordLocked ||
               status == rm::kStatusFileLocked) {
    } else if (status) {
      ShowInfoMessage(45, ItemText(Selection()).c_str());
    }
    SetDlgItemText(dialog, kPathDisplay, status ? std::string() : FieldText(entry->path));
  }

  void Init() {
    if (mode != 0) {
      Enable(kShellButton, false);
      ShowWindow(GetDlgItem(dialog, kBrowseForFolderButton), false);
      SetWindowText(dialog, GetText(4058));
      // The remove button is reused: outside mode 0 it gets another caption, and the dialog
      // procedure sends its click to New.
      SetDlgItemText(dialog, kRemoveButton, GetText(4059));
    }
    int selected = -1;
    ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
      const std::string name = FieldText(entry.name);
      int index = AddItem(name.c_str(), entry.number);
      if (selected < 0 && name == GetCurrentFolderName()) selected = index;
      return true;
    });
    FolderDirectoryEntry entry;
    int count = static_cast<int>(SendMessage(List(), LB_GETCOUNT));
    if (count == 0) {
      EnableChoices(false);
      return;
    }
    // When no name matches the current folder, the first row is selected, so a list with entries
    // starts with a selection for the buttons to act on.
    SendMessage(List(), LB_SETCURSEL, selected < 0 ? 0 : selected);
    ShowSelection(&entry);
  }

  void Choose() {
    FolderDirectoryEntry entry;
    int number = SelectedNumber();
    // The entry is read into a local, so a refusal in the checks below leaves the shared
    // FolderEntry as it was.
    if (number < 0 || ReadFolderEntry(number, kNoLock, &entry) != 0) return;
    const std::string path = FieldText(entry.path);
    if (!IsUsableDirectory(path.c_str())) {
      ShowInfoMessage(1008, path.c_str());
      return;
    }
    if (CheckFolderConversion(path.c_str()) != 0) return;
    const FolderWindowSeams& seams = GetFolderWindowSeams();
    // When the editor has not let go of the folder yet, the dialog stays open. A later
    // kEditorFolderAnswer presses OK again and this method runs from the start. Tool windows are
    // destroyed only after the editor has agreed.
    if (!seams.notifyDocumentEditor()) return;
    seams.destroyToolWindows();
    FolderEntry = entry;
    switch (OpenFolder(dialog, path.c_str(), 1, nullptr)) {
      case kOpened: EndDialog(dialog, 1); break;
      case kOpenError: EndDialog(dialog, -1); break;
      default: break;  // declined or the login failed: the user may choose again
    }
  }

  void Properties();
  // A folder on disk that the directory does not list yet (one a transfer made,
  // or copied from another computer): entered under its own name and chosen.
  void Browse() {
    FileDialogRequest request;
    request.owner = dialog;
    request.title = GetText(kBrowseTitle);
    const std::optional<std::string> folder = GetExistingDirectory(request);
    if (!folder || folder->empty()) return;
    // Either test is enough to accept the directory; one that fails both is refused before
    // anything is entered.
    if (!HoldsCurrentFolder(folder->c_str()) && !HasFolderFiles(folder->c_str())) {
      ShowInfoMessage(kNoFolderThereText, folder->c_str());
      return;
    }
    // A directory already entered by path keeps its entry and number, so the search below finds
    // its row and no second one is added.
    const std::string name = EnterFolderEntry(folder->c_str(), nullptr);
    if (name.empty()) {
      ShowInfoMessage(45, folder->c_str());
      return;
    }
    const int number = FolderEntry.number;
    int index = -1;
    const int count = static_cast<int>(SendMessage(List(), LB_GETCOUNT));
    for (int i = 0; i < count && index < 0; ++i)
      if (static_cast<int>(SendMessage(List(), LB_GETITEMDATA, i)) == number) index = i;
    if (index < 0) index = AddItem(name.c_str(), number);
    SendMessage(List(), LB_SETCURSEL, index);
    // The list may have been empty until now, with these buttons disabled by Init.
    EnableChoices(true);
    FolderDirectoryEntry entry;
    ShowSelection(&entry);
    Choose();
  }
  // The folder made is open already: the dialog ends with it chosen.
  void New() {
    // Any result other than 1 leaves the dialog open with the list unchanged.
    if (CreateNewFolderEntry(dialog) != 1) return;
    AddItem(FieldText(FolderEntry.name).c_str(), FolderEntry.number);
    EndDialog(dialog, 1);
  }
  void Remove() {
    int index = Selection();
    int number = SelectedNumber();
    if (number < 0) return;
    std::string name = ItemText(index);
    if (!AskOkCancel(46, 0, name.c_str())) return;
    FolderDirectoryEntry entry;
    // The user is asked before this read, so no lock is held while the question is on screen. Only
    // the directory entry is deleted here; the folder's files are not touched.
    if (ReadFolderEntry(number, kLockWait, &entry) == 0) {
      char key[256];
      MakeFolderEntryKey(key, number);
      uint32_t length = sizeof entry;
      if (DeleteRecord(kFolderDirectorySlot, &entry, &length, key, 0, Main()) == 0) {
        SendMessage(List(), LB_DELETESTRING, index);
        int count = static_cast<int>(SendMessage(List(), LB_GETCOUNT));
        if (count == 0) {
          SetDlgItemText(dialog, kPathDisplay, "");
          EnableChoices(false);
        } else {
          // The selection moves to the row above: removing row 3 selects row 2, and removing row 0
          // selects the row that takes its place.
          SendMessage(List(), LB_SETCURSEL, index > 0 ? index - 1 : 0);
          ShowSelection(&entry);
        }
      }
    }
    ReleaseLocks();
    SetDlgItemText(dialog, IDCANCEL, GetText(900));
  }

  void OpenInShell() const {
    // Works from the path on display rather than reading the record again, so it is empty when the
    // last read failed.
    std::string path = GetDlgItemText(dialog, kPathDisplay);
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    // Three cases: a directory is opened, an existing file gets message 4014, and a path where
    // nothing exists gets 1008.
    if (IsUsableDirectory(path.c_str())) {
      OpenWithShell(path.c_str(), dialog);
    } else if (FileExists(path.c_str())) {
      ShowInfoMessage(4014, path.c_str());
    } else {
      ShowInfoMessage(1008, path.c_str());
    }
  }
};

// Dialog 180 on the entry: name and path; 1 when changed.
int RunPropertiesDialog(HWND parent, FolderDirectoryEntry* entry) {
  // The caller's entry is changed only when OK passes its checks; Cancel leaves it as it was read.
  auto procedure = [entry](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SendMessage(GetDlgItem(dialog, kPropertiesName), EM_LIMITTEXT, kFolderNameMax);
      SendMessage(GetDlgItem(dialog, kPropertiesPath), EM_LIMITTEXT, 254);
      SetDlgItemText(dialog, kPropertiesName, FieldText(entry->name));
      SetDlgItemText(dialog, kPropertiesPath, FieldText(entry->path));
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == kBrowseButton) {
      FileDialogRequest request;
      request.owner = dialog;
      request.title = GetText(kBrowseTitle);
      request.initialFolder = GetDlgItemText(dialog, kPropertiesPath);
      if (auto folder = GetExistingDirectory(request)) SetDlgItemText(dialog, kPropertiesPath, *folder);
      return 1;
    }
    if (LOWORD(wParam) == IDOK) {
      std::string name = GetDlgItemText(dialog, kPropertiesName);
      std::string path = GetDlgItemText(dialog, kPropertiesPath);
      // The limits are checked again because EM_LIMITTEXT restricts typing only, not text set by
      // the program, such as a path from the browse button. A failed check keeps the dialog open.
      if (name.empty() || path.empty() || name.size() > kFolderNameMax || path.size() > 254) return 1;
      // A directory that does not exist yet is created, and the edit is accepted only if that
      // succeeds.
      if (!IsUsableDirectory(path.c_str()) && CreateDirectoryPath(path.c_str(), false) != 0) return 1;
      CopyTextField(entry->name, kFolderNameMax + 1, name.c_str());
      CopyTextField(entry->path, sizeof entry->path, path.c_str());
      // Cleared first so that the old path cannot survive. A new path of 142 characters is copied,
      // while one of 143 leaves the field empty.
      std::memset(entry->shortPath, 0, sizeof entry->shortPath);
      if (path.size() < sizeof entry->shortPath - 1)
        CopyTextField(entry->shortPath, sizeof entry->shortPath, path.c_str());
      EndDialog(dialog, IDOK);
      return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  PushHelpContext(51257);
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kPropertiesDialog), parent, procedure, 0);
  PopHelpContext();
  return result == IDOK ? 1 : 0;
}

void ListDialog::Properties() {
  int index = Selection();
  int number = SelectedNumber();
  if (number < 0) return;
  FolderDirectoryEntry entry;
  // The entry is locked before the dialog opens and stays locked while the user edits, until
  // ReleaseLocks at the end.
  if (ReadFolderEntry(number, kLockWait, &entry) == 0 && RunPropertiesDialog(dialog, &entry)) {
    char key[256];
    MakeFolderEntryKey(key, number);
    uint32_t length = sizeof entry;
    if (UpdateRecord(kFolderDirectorySlot, &entry, &length, key, 0, Main()) == 0) {
      // The row is replaced to show the new name. Deleting it also drops its item data, so AddItem
      // inserts it at the same index and attaches the number again.
      SendMessage(List(), LB_DELETESTRING, index);
      int at = AddItem(FieldText(entry.name).c_str(), entry.number, index);
      SendMessage(List(), LB_SETCURSEL, at);
      SetDlgItemText(dialog, kPathDisplay, FieldText(entry.path));
      // The change is already stored, so pressing this button afterwards does not undo it; it only
      // ends the dialog with nothing chosen.
      SetDlgItemText(dialog, IDCANCEL, GetText(900));
    }
  }
  ReleaseLocks();
}

}  // namespace

void ClearFolderDialogState() {
  folderDialogWindow = HWND();
  folderDialogFlags[0] = folderDialogFlags[1] = 0;
}

HWND GetFolderDialogWindow() { return folderDialogWindow; }

void SetFolderDialogWindow(HWND dialog) { folderDialogWindow = dialog; }

int RunFolderListDialog(HWND parent, int mode) {
  ListDialog state;
  state.mode = mode;
  auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    // Stored before any handling, because every ListDialog method reaches its controls through
    // this handle.
    state.dialog = dialog;
    switch (message) {
      case WM_INITDIALOG:
        SetFolderDialogWindow(dialog);
        state.initialised = true;
        state.Init();
        return 1;
      case kEditorFolderAnswer:
        // Posted rather than calling Choose here, so the answer message returns to its sender
        // before the folder is opened.
        if (wParam) PostMessage(dialog, WM_COMMAND, IDOK);
        else EndDialog(dialog, 0);
        return 1;
      case WM_COMMAND:
        break;
      default:
        return 0;
    }
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kFolderList) {
      FolderDirectoryEntry entry;
      if (code == LBN_SELCHANGE) state.ShowSelection(&entry);
      else if (code == LBN_DBLCLK) state.Choose();
      return 1;
    }
    switch (id) {
      case IDOK: state.Choose(); return 1;
      case IDCANCEL: EndDialog(dialog, 0); return 1;
      case kPropertiesButton: state.Properties(); return 1;
      case kRemoveButton:
        if (state.mode == 0) state.Remove();
        else state.New();
        return 1;
      case kShellButton: state.OpenInShell(); return 1;
      case kBrowseForFolderButton:
        if (state.mode == 0) state.Browse();
        return 1;
      default: return 0;
    }
  };
  PushHelpContext(mode ? 55047 : 51256);
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kListDialog), parent, procedure, 0);
  PopHelpContext();
  ClearFolderDialogState();
  // A dialog that could not be made chose nothing.
  if (!state.initialised || result < -1 || result > 1) result = 0;
  return static_cast<int>(result);
}
