// The screens of folder backup and restore: the folder chooser (112), the tables
// (113), the backup directory (114) and the restore-into-another-folder question
// (267).

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/folder_backup.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kChooserDialog = 112;
constexpr int kTablesDialog = 113;
constexpr int kDirectoryDialog = 114;
constexpr int kOtherFolderDialog = 267;

// Control numbers count only within their own dialog, so the same value can recur: 102 is the list
// in the chooser but the path field in the directory dialog, and 104 is the chooser's path but the
// list of the tables screen.
constexpr int kChooserList = 102;
constexpr int kChooserPath = 104;
constexpr int kRebuildKeys = 105;
constexpr int kTablesList = 104;
constexpr int kDirectoryTitle = 101;
constexpr int kDirectoryPath = 102;
constexpr int kBrowseButton = 106;
constexpr int kWarningText = 1121;
constexpr int kYesButton = 1120;
constexpr int kYesToAllButton = 1119;

constexpr int kBackupCommand = 10044;

constexpr int32_t kNoDirectoryText = 44;
constexpr int32_t kWrongPasswordText = 72;
constexpr int32_t kCloseText = 900;
constexpr int32_t kAllTablesText = 1110;
constexpr int32_t kSavedCountText = 1146;
constexpr int32_t kCountText = 1147;
constexpr int32_t kRestoredCountText = 1150;
constexpr int32_t kBackupDirectoryTitle = 1310;
constexpr int32_t kRestoreDirectoryTitle = 1311;
constexpr int32_t kRestoreTitle = 2768;
constexpr int32_t kRestoreOkText = 2770;
constexpr int32_t kBrowseTitle = 4012;
constexpr int32_t kChooserRestoreCaption = 4013;
constexpr int32_t kOldFolderText = 34180;
constexpr int32_t kErrorCaptionText = 41;
constexpr int32_t kNotDirectoryText = 33040;
constexpr int32_t kIsFileText = 33839;
constexpr int32_t kBackupIntoFolderText = 33840;
constexpr int32_t kBackupsFolderText = 33841;
constexpr int32_t kBackupAllText = 33371;
constexpr int32_t kBackupSomeText = 33372;
constexpr int32_t kRestoreAllText = 33348;
constexpr int32_t kRestoreSomeText = 33369;

// ---- The directory of a backup (114) ---------------------------------------------

// Whether the directory lies on a removable drive: the kernel says so for the
// block device that holds it.
bool IsRemovableDirectory(const std::string& directory) {
  // Qt finds the mounted file system that holds the directory and names its device, for example
  // /dev/sdb1.
  QStorageInfo storage(AnsiToQString(directory));
  QString device = QString::fromLocal8Bit(storage.device());
  // File systems without a device node under /dev, such as network shares or tmpfs, count as not
  // removable.
  if (!device.startsWith(QStringLiteral("/dev/"))) return false;
  QString name = device.mid(5);
  // The kernel keeps the removable flag on the whole disk, not on its partitions, so the name is
  // shortened from the end until a flag file can be read. For sdb1 the first try finds nothing,
  // and the second reads /sys/class/block/sdb/removable.
  for (int cut = name.size(); cut > 0; --cut) {
    std::ifstream flag(("/sys/class/block/" + name.left(cut) + "/removable").toStdString());
    int removable = 0;
    // The first flag that can be read decides, even when it is 0; shorter names are not tried
    // after it.
    if (flag >> removable) return removable == 1;
  }
  return false;
}

// Compares canonical paths, so symbolic links, "..", and trailing separators do not hide that two
// spellings mean one directory. Qt gives an empty canonical path for something that does not
// exist; the check for that keeps two missing directories from counting as equal.
bool SameDirectory(const std::string& a, const std::string& b) {
  const QString first = QFileInfo(NativePath(a.c_str())).canonicalFilePath();
  return !first.isEmpty() && first == QFileInfo(NativePath(b.c_str())).canonicalFilePath();
}

// Where a backup of the folder is offered first: a folder of its own under the
// user's documents, never the folder itself.
std::string DefaultBackupDirectory(const std::string& folder) {
  // cleanPath drops a trailing separator first, because fileName would otherwise be empty:
  // /data/Smith/ gives Smith. A path without a last component, such as the root, takes the fixed
  // name instead.
  std::string name = ProgramPath(QFileInfo(QDir::cleanPath(NativePath(folder.c_str()))).fileName());
  if (name.empty()) name = "Corvantix";
  return ProgramPath(QDir(NativePath(UserDocumentsFolder().c_str())).filePath(
      NativePath((Text(kBackupsFolderText) + "/" + name).c_str())));
}

// The path itself or the nearest of its parents that exists, when that is a file
// and not a folder; empty otherwise.
std::string FileInTheWay(const std::string& path) {
  // An empty path would resolve to the current directory, so it is answered before that.
  if (path.empty()) return {};
  // The path is made absolute so that the climb through the parents also works for a relative
  // entry.
  QString at = QDir::cleanPath(QDir::current().absoluteFilePath(NativePath(path.c_str())));
  for (;;) {
    const QFileInfo info(at);
    // The nearest existing ancestor decides. For /home/a.txt/backup the last part does not exist,
    // the climb reaches /home/a.txt, and as that is a file it is returned.
    if (info.exists()) return info.isDir() ? std::string() : ProgramPath(at);
    const QString parent = info.absolutePath();
    // The root is its own parent, which ends the climb.
    if (parent == at) return {};
    at = parent;
  }
}

}  // namespace

// Shows the dialog again until it yields an existing directory or the user cancels. The path typed
// last is kept across the rounds, so a refused entry can be corrected instead of typed anew. The
// removable pointer may be null and is written only on success.
std::optional<std::string> ChooseBackupFolder(HWND owner, bool* removable, const std::string& start,
                                              int32_t title, uint16_t helpContext) {
  std::string path = start;
  for (;;) {
    // Reset for each round; only an accepted OK with a path that is not empty sets it, so every
    // other way out of the dialog returns nothing.
    bool chosen = false;
    auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
      switch (message) {
        case WM_INITDIALOG:
          SetDlgItemText(dialog, kDirectoryTitle, Text(title).c_str());
          SetDlgItemText(dialog, kDirectoryPath, path.c_str());
          SendDlgItemMessage(dialog, kDirectoryPath, EM_LIMITTEXT, 254, 0);
          return 1;
        case WM_COMMAND:
          switch (LOWORD(wParam)) {
            case kBrowseButton: {
              FileDialogRequest request;
              request.owner = dialog;
              request.title = Text(kBrowseTitle);
              request.initialFolder = GetDlgItemText(dialog, kDirectoryPath);
              // Cancelling the folder browser leaves the typed path as it was.
              if (auto folder = GetExistingDirectory(request)) SetDlgItemText(dialog, kDirectoryPath, folder->c_str());
              return 1;
            }
            case IDOK: {
              path = GetDlgItemText(dialog, kDirectoryPath);
              // A file cannot take a backup, nor can a folder be made under one:
              // say so rather than offer to make the folder and fail.
              if (const std::string file = FileInTheWay(path); !file.empty()) {
                ShowInfoMessage(kIsFileText, file.c_str());
                return 1;
              }
              // When the directory cannot be made, the dialog stays open with the entry in place.
              // An empty path skips this step and closes the dialog with chosen still false, which
              // has the same effect as Cancel.
              if (!path.empty() && CreateDirectoryPath(path.c_str(), false) != 0) return 1;
              chosen = !path.empty();
              EndDialog(dialog, IDOK);
              return 1;
            }
            case IDCANCEL:
              EndDialog(dialog, IDCANCEL);
              return 1;
          }
          return 0;
      }
      return 0;
    };
    PushHelpContext(helpContext);
    DialogBoxParam(nullptr, ResourceId(kDirectoryDialog), owner, procedure, 0);
    PopHelpContext();
    if (!chosen) return std::nullopt;
    // Checked again after the dialog has closed, since the result must be a directory that exists
    // now; either failure reports and goes round the loop once more.
    QFileInfo info(NativePath(path.c_str()));
    if (!info.exists()) {
      ReportError(32936, 32936, 2, path.c_str(), 3);
      continue;
    }
    if (!info.isDir()) {
      ShowInfoMessage(kNotDirectoryText, path.c_str());
      continue;
    }
    // back() needs a path that is not empty, which chosen guarantees here. Callers can append a
    // file name directly to the result.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    if (removable) *removable = IsRemovableDirectory(path);
    return path;
  }
}

int AskRestoreIntoOtherFolder(const std::string& text) {
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    switch (message) {
      case WM_INITDIALOG:
        SetDlgItemText(dialog, kWarningText, text.c_str());
        return 1;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kYesButton:
          case kYesToAllButton:
            EndDialog(dialog, LOWORD(wParam));
            return 1;
          case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return 1;
        }
        return 0;
    }
    return 0;
  };
  // The dialog ends with the number of the button pressed, which is turned into the answer codes 2
  // and 1. Cancel and any other result become 0, so nothing but an explicit yes lets the restore
  // go on.
  INT_PTR answer = DialogBoxParam(nullptr, ResourceId(kOtherFolderDialog), HWND(), procedure, 0);
  if (answer == kYesToAllButton) return 2;
  return answer == kYesButton ? 1 : 0;
}

namespace {

// ---- The tables (113) ------------------------------------------------------------

struct TablesDialog {
  int mode = 1;  // 1 back up, 0 restore
  bool rebuildKeys = false;
  // Set after a run whatever its outcome, so a failed or stopped run counts too. It becomes the
  // result of the dialog.
  bool didWork = false;
  // Lives as long as the dialog, because the list shows its counters before and after a run. Its
  // per-row vectors must be sized before the first Fill.
  BackupRun run;
  // Set by the dialog procedure on each message, before any method here uses it.
  HWND dialog;

  HWND List() const { return GetDlgItem(dialog, kTablesList); }

  // List index 0 is the "All tables" row and shows the sums over all tables; index n stands for
  // table n - 1, so index 3 shows row 2 of FolderBackupTables.
  std::string RowText(int index) const {
    const auto& tables = FolderBackupTables();
    int64_t processed = 0, records = 0;
    std::string name;
    if (index == 0) {
      name = Text(kAllTablesText);
      for (size_t i = 0; i < run.processed.size(); ++i) {
        processed += run.processed[i];
        records += run.records[i];
      }
    } else {
      size_t row = static_cast<size_t>(index - 1);
      name = Text(tables[row].displayText);
      if (row < run.processed.size()) {
        processed = run.processed[row];
        records = run.records[row];
      }
    }
    return name + "   " + FormatText(Text(kCountText), static_cast<long>(processed)) + " / " +
           FormatText(Text(kCountText), static_cast<long>(records));
  }

  // Rebuilds the whole list to show new counters. Resetting the list loses the selection, so it is
  // read first and put back row by row. On the first call the list is empty, and that is how the
  // opening case is recognised.
  void Fill() {
    std::vector<int> selected(static_cast<size_t>(SendMessage(List(), LB_GETCOUNT)), 0);
    for (size_t i = 0; i < selected.size(); ++i)
      selected[i] = static_cast<int>(SendMessage(List(), LB_GETSEL, static_cast<WPARAM>(i)));
    SendMessage(List(), LB_RESETCONTENT);
    // One more than the tables, for the "All tables" row at the top.
    const int rows = static_cast<int>(FolderBackupTables().size()) + 1;
    for (int i = 0; i < rows; ++i) {
      std::string text = RowText(i);
      SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (static_cast<size_t>(i) < selected.size() && selected[static_cast<size_t>(i)] > 0)
        SendMessage(List(), LB_SETSEL, 1, i);
    }
    // The screen opens on "All tables", so Enter alone backs up or restores the folder.
    if (selected.empty()) SendMessage(List(), LB_SETSEL, 1, 0);
    // Setting the selection from code is followed by an explicit update of the OK button, which is
    // enabled only while something is selected.
    EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(List(), LB_GETSELCOUNT) > 0);
  }

  // Gives indexes into FolderBackupTables, not list positions. A selected "All tables" row
  // outweighs the rest: with it and one table selected, every table is returned.
  std::vector<size_t> SelectedRows() const {
    std::vector<size_t> rows;
    const size_t count = FolderBackupTables().size();
    if (SendMessage(List(), LB_GETSEL, 0) > 0) {
      for (size_t i = 0; i < count; ++i) rows.push_back(i);
      return rows;
    }
    for (size_t i = 0; i < count; ++i)
      if (SendMessage(List(), LB_GETSEL, static_cast<WPARAM>(i + 1)) > 0) rows.push_back(i);
    return rows;
  }

  void Start() {
    std::vector<size_t> rows = SelectedRows();
    if (rows.empty()) return;
    // Marking every table singly counts as all as well, so the question asked is the same as for
    // the "All tables" row.
    const bool all = rows.size() == FolderBackupTables().size();
    bool removable = false;
    const std::string folder = GetDataDirectoryPath();
    std::optional<std::string> directory;
    // A refused directory becomes the start of the next round, so the user sees the entry that was
    // turned down.
    for (std::string start = DefaultBackupDirectory(folder);;) {
      directory = ChooseBackupFolder(dialog, &removable, start, mode ? kBackupDirectoryTitle : kRestoreDirectoryTitle,
                                     mode ? 51207 : 51316);
      if (!directory) return;
      // A backup inside the folder itself would be lost with the folder.
      if (!mode || !SameDirectory(*directory, folder)) break;
      ShowInfoMessage(kBackupIntoFolderText, directory->c_str());
      start = *directory;
    }
    int32_t question = mode ? (all ? kBackupAllText : kBackupSomeText) : (all ? kRestoreAllText : kRestoreSomeText);
    if (!AskOkCancel(question, MB_ICONQUESTION, directory->c_str())) return;

    BackupMedium medium;
    medium.directory = *directory;
    medium.removable = removable;
    // The callback below holds a reference to this local, so it may be called only while Start is
    // running. Each Start installs a new callback before its run.
    size_t current = rows.front();
    // Called after every record; the table name in the busy window is rewritten only when the row
    // changes. A non-zero answer from PollBusy stops the run.
    run.cancelled = [this, &current](size_t row, int64_t processed) {
      if (row != current) {
        current = row;
        SetBusyText(2, Text(FolderBackupTables()[row].displayText).c_str());
      }
      return PollBusy(HWND(), static_cast<int32_t>(processed)) != 0;
    };
    const int32_t countText = mode ? kSavedCountText : kRestoredCountText;
    BeginBusy(dialog,
              [countText](int code, HWND, int32_t value) {
                if (code == kBusyStep) SetBusyText(3, FormatText(Text(countText), static_cast<long>(value)).c_str());
              },
              20, mode ? 7 : 8);
    // The callback sets the name only on a change of row, so the first table's name has to be set
    // here.
    SetBusyText(2, Text(FolderBackupTables()[current].displayText).c_str());
    // The return value is not needed: failures are reported by the run itself, and the counters in
    // run feed the list.
    if (mode) BackUpFolderTables(rows, medium, run);
    else RestoreFolderTables(rows, medium, rebuildKeys, run);
    EndBusy(dialog);
    didWork = true;
    Fill();
    SetDlgItemText(dialog, IDCANCEL, Text(kCloseText).c_str());
  }

  // Derives the folder from the path of one of its data files, keeping the separator:
  // /data/Smith/X.DAT gives /data/Smith/. A null path gives an empty string.
  static std::string GetDataDirectoryPath() {
    std::string path = MainFileTable()[kEntryFile].path ? MainFileTable()[kEntryFile].path : "";
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(0, cut + 1);
  }
};

int RunTablesDialog(HWND owner, int mode, bool rebuildKeys) {
  TablesDialog state;
  state.mode = mode;
  state.rebuildKeys = rebuildKeys;
  // RowText adds up records over the length of processed, so these vectors must have equal length,
  // one element per table, before the list is first filled.
  state.run.processed.assign(FolderBackupTables().size(), 0);
  state.run.records.assign(FolderBackupTables().size(), 0);
  state.run.refused.assign(FolderBackupTables().size(), 0);
  auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    state.dialog = dialog;
    switch (message) {
      case WM_INITDIALOG:
        if (!state.mode) {
          SetWindowText(dialog, Text(kRestoreTitle).c_str());
          SetDlgItemText(dialog, IDOK, Text(kRestoreOkText).c_str());
        }
        // Must come before Fill, which displays the counts. For a restore the totals start at 0,
        // as the folder's present records say nothing about the backup.
        if (state.mode) CountFolderTableRecords(state.run.records);
        state.Fill();
        return 1;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kTablesList:
            if (HIWORD(wParam) == LBN_SELCHANGE)
              EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(state.List(), LB_GETSELCOUNT) > 0);
            return 1;
          case IDOK:
            state.Start();
            return 1;
          case IDCANCEL:
            EndDialog(dialog, state.didWork ? 1 : 0);
            return 1;
        }
        return 0;
    }
    return 0;
  };
  PushHelpContext(mode ? 51206 : 51315);
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kTablesDialog), owner, procedure, 0);
  PopHelpContext();
  return static_cast<int>(result);
}

}  // namespace

// The open data files are closed before the data directory changes, and the checks then run
// against the new folder in order: format, use by others (restore only), password. The first that
// fails leaves the result at 0 and the tables screen unopened.
int BackUpOrRestoreFolder(HWND owner, const char* path, int mode, bool rebuildKeys) {
  WaitCursorOn();
  CloseAllDataFiles();
  SetDataDirectory(path);
  FolderIsOpen = 0;
  WaitCursorOff();
  int result = 0;
  if (!IsCurrentFormatFolder(kUsersFile)) {
    MessageBox(owner, Text(kOldFolderText).c_str(), Text(kErrorCaptionText).c_str(), MB_OK | MB_ICONERROR);
  } else if (mode == 0 && RefuseFolderInUse()) {
    // Told before any question: the restore could not replace the tables anyway.
  } else if (!ConfirmMasterPassword(kUsersFile, GetUsersFileOwnerName())) {
    // The administrator's password was refused or not given: nothing is backed up
    // or restored by anybody else.
  } else {
    result = RunTablesDialog(owner, mode, rebuildKeys);
  }
  // Reached on every branch, so files opened for the checks or by the tables screen do not stay
  // open after a refusal either.
  CloseAllDataFiles();
  return result;
}

int RunFolderBackupCommand(HWND frame, UINT command, LPARAM) {
  // Any command other than the backup one is taken as a restore.
  const int mode = command == kBackupCommand ? 1 : 0;
  char location[kFilePathSize] = {};
  GetFolderDirectoryLocation(location);
  if (!location[0]) {
    ShowInfoMessage(kNoDirectoryText);
    return 0;
  }
  if (OpenFolderDirectory(false) != 0) return 0;
  struct Entry {
    std::string name, path;
  };
  // Names and paths are copied out so that the directory can be closed before the dialog opens.
  // The dialog then works from this list alone, whose order matches the list box, so a list index
  // is also an index here.
  std::vector<Entry> folders;
  ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
    folders.push_back({FieldText(entry.name), FieldText(entry.path)});
    return true;
  });
  CloseFolderDirectory();

  // Set as soon as a folder is accepted with OK or a double click, even if that folder is then
  // refused.
  int chosen = 0;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    auto list = [&] { return GetDlgItem(dialog, kChooserList); };
    auto showPath = [&] {
      int index = static_cast<int>(SendMessage(list(), LB_GETCURSEL));
      SetDlgItemText(dialog, kChooserPath,
                     index >= 0 && index < static_cast<int>(folders.size()) ? folders[index].path.c_str() : "");
      EnableWindow(GetDlgItem(dialog, IDOK), index >= 0);
    };
    switch (message) {
      case WM_INITDIALOG:
        if (mode) {
          ShowWindow(GetDlgItem(dialog, kRebuildKeys), false);
        } else {
          SetWindowText(dialog, Text(kChooserRestoreCaption).c_str());
        }
        for (const Entry& entry : folders)
          SendMessage(list(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
        // Preselects the current folder if it is listed, otherwise the first entry; an empty
        // directory leaves nothing selected and OK disabled.
        for (size_t i = 0; i < folders.size(); ++i)
          if (folders[i].name == GetCurrentFolderName()) SendMessage(list(), LB_SETCURSEL, i);
        if (SendMessage(list(), LB_GETCURSEL) < 0 && !folders.empty()) SendMessage(list(), LB_SETCURSEL, 0);
        showPath();
        return 1;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kChooserList:
            if (HIWORD(wParam) == LBN_SELCHANGE) showPath();
            // A double click goes on into the OK case; other notifications end here.
            if (HIWORD(wParam) != LBN_DBLCLK) return 1;
            [[fallthrough]];
          case IDOK: {
            int index = static_cast<int>(SendMessage(list(), LB_GETCURSEL));
            if (index < 0 || index >= static_cast<int>(folders.size())) return 1;
            chosen = 1;
            // The check box is hidden for a backup, so its state counts only for a restore.
            bool rebuild = !mode && IsDlgButtonChecked(dialog, kRebuildKeys) == BST_CHECKED;
            // The tables screen runs on top of this dialog, which stays open afterwards so that
            // another folder can be handled. Once a run has taken place, the Cancel button reads
            // as Close, since there is nothing left to cancel.
            if (BackUpOrRestoreFolder(dialog, folders[index].path.c_str(), mode, rebuild) == 1)
              SetDlgItemText(dialog, IDCANCEL, Text(kCloseText).c_str());
            return 1;
          }
          case IDCANCEL:
            EndDialog(dialog, chosen);
            return 1;
        }
        return 0;
    }
    return 0;
  };
  PushHelpContext(mode ? 51205 : 51314);
  DialogBoxParam(nullptr, ResourceId(kChooserDialog), frame, procedure, 0);
  PopHelpContext();
  return chosen;
}
