#include "folders/folder_conversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/alarm_check_gate.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/folder_directory.h"
#include "folders/private/conversion_run.h"
#include "folders/private/conversion_steps.h"
#include "platform/codepage/cp1252.h"
#include "platform/files/file_replacement.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace fs = std::filesystem;
using namespace conversion;

namespace {

constexpr int kPathChooserDialog = 293;
constexpr int kPathChooserList = 102;
constexpr int kPathChooserPath = 104;
constexpr int kPathChooserRebuild = 105;
constexpr int kPathChooserBrowse = 106;

constexpr int kOldestChooserDialog = 155;
constexpr int kOldestPath = 102;
constexpr int kOldestName = 104;
constexpr int kOldestDrives = 107;
constexpr int kOldestSearch = 108;
constexpr int kOldestFound = 110;
constexpr int kOldestSearching = 111;

constexpr int32_t kSearchCaption = 963;
constexpr int32_t kStopCaption = 964;
constexpr int32_t kNoPathText = 965;
constexpr int32_t kNoNameText = 966;
constexpr int32_t kNoSuchPathText = 967;
constexpr int32_t kNotOldestFolderText = 968;
constexpr int32_t kMarkerFileText = 970;
constexpr int32_t kSearchDoneText = 973;
constexpr int32_t kOfferPreviousText = 37205;
constexpr int32_t kOfferOldestText = 37206;
constexpr uint16_t kPathChooserHelp = 51206;
constexpr uint16_t kOldestChooserHelp = 51244;

// The data files a run can write: the twelve groups, the id counters and the
// change log.
const std::vector<DataFileNumber>& GuardedFiles() {
  static const std::vector<DataFileNumber> files = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  return files;
}

std::string WithoutSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Asks before a run that may not find room: what the old files hold, less the
// current files they replace, plus the copies kept of the current files.
bool CheckConversionSpace(const Run& run, char firstLetter, char lastLetter) {
  uint64_t need = 0;
  for (const FileGroup& group : FileGroups()) {
    if (group.letter < firstLetter || group.letter > lastLetter) continue;
    need += FileSize(run.OldPath(group.letter));
    const uint64_t current = FileSize(MainFileTable()[group.file].path);
    if (current > 0 && current < need) need -= current;
    need += current;  // the copy kept until the run ends
  }
  std::error_code error;
  const std::string directory = run.DirectoryOf('C');
  const fs::space_info space = fs::space(directory.empty() ? "." : directory, error);
  if (error) return true;
  if (space.available >= need + need / 20) return true;
  return AskOkCancel(kSpaceText, MB_ICONQUESTION | MB_DEFBUTTON2, static_cast<double>(space.available),
                     directory.c_str(), static_cast<double>(need + need / 10));
}

bool AnyOldFile(const Run& run) {
  for (const FileGroup& group : FileGroups())
    if (fs::exists(run.OldPath(group.letter))) return true;
  return false;
}

// Every old file the run reads must be there: a folder with one missing is not
// converted at all.
bool EveryOldFilePresent(const Run& run) {
  for (const FileGroup& group : FileGroups()) {
    if (run.generation() == Generation::kOldest && group.letter == 'S') continue;
    const std::string path = run.OldPath(group.letter);
    if (!fs::exists(path)) {
      ShowErrorMessage(kMissingOldFileText, path.c_str());
      return false;
    }
  }
  return true;
}

// The part both generations share: the folder made current, the checks, the
// copies of the current files, the steps, and the copies put back unless every
// step converted its file.
bool ConvertFolder(Run& run, const std::string& folderPath, bool checkSpace,
                   const std::function<std::vector<Step>(Run&)>& makeSteps) {
  SwitchHold builtIns(BuiltInDefinitionsEnabled, 0);
  AlarmCheckHold alarms;
  const std::string folder = WithoutSeparator(folderPath);
  WaitCursorOn();
  CloseAllDataFiles();
  SetDataDirectory(folder.c_str());
  run.TakeGroupDirectories();
  WaitCursorOff();
  bool converted = false;
  if (!AnyOldFile(run)) {
    ShowInfoMessage(kNoOldFilesText);
  } else if (EveryOldFilePresent(run) && (!checkSpace || CheckConversionSpace(run, 'A', 'X'))) {
    CurrentFilesGuard guard;
    if (guard.Save(GuardedFiles())) {
      SetChangeLogging(kEntryFile, 0);
      std::vector<Step> steps = makeSteps(run);
      const bool previous = run.generation() == Generation::kPrevious;
      bool ok = RunSteps(run, {steps.front()});
      SetChangeLogging(kEntryFile, 0);
      if (previous) SetReportShortReads(0);
      if (ok) ok = RunSteps(run, std::vector<Step>(steps.begin() + 1, steps.end()));
      run.EndBusyWindow();
      SetReportShortReads(1);
      CloseAllDataFiles();
      if (ok) {
        guard.Discard();
        converted = true;
      } else {
        guard.Restore();
        ShowInfoMessage(kRolledBackText, folder.c_str());
      }
    }
  }
  run.EndBusyWindow();
  CloseConversion();
  return converted;
}

ConvertedSearchWriter searchWriter = nullptr;

// The folder directory gets the converted folder under the user's name for it.
int AddConvertedFolderToDirectory(const std::string& name, std::string path) {
  if (path.size() < 3) path += '\\';
  if (OpenFolderDirectory(true) != 0) return -1;
  InitFolderDirectoryEntry(&FolderEntry);
  CopyTextField(FolderEntry.name, sizeof FolderEntry.name, name.c_str());
  CopyTextField(FolderEntry.path, sizeof FolderEntry.path, path.c_str());
  FolderEntry.flags = 0;
  const int status = AddFolderDirectoryEntry();
  CloseFolderDirectory();
  return status;
}

// Dialog 293: a folder of the directory or a typed path, and the rebuild-keys
// option. Empty when cancelled.
std::string RunFolderPathChooser(HWND owner, bool* rebuildKeys) {
  struct Entry {
    std::string name, path;
  };
  std::vector<Entry> folders;
  char location[kFilePathSize] = {};
  GetFolderDirectoryLocation(location);
  if (location[0] && OpenFolderDirectory(false) == 0) {
    ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
      folders.push_back({FieldText(entry.name), FieldText(entry.path)});
      return true;
    });
    CloseFolderDirectory();
  }
  std::string chosen;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    switch (message) {
      case WM_INITDIALOG:
        for (const Entry& entry : folders)
          SendMessage(GetDlgItem(dialog, kPathChooserList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
        SendMessage(GetDlgItem(dialog, kPathChooserPath), EM_LIMITTEXT, 242);
        CheckDlgButton(dialog, kPathChooserRebuild, *rebuildKeys ? BST_CHECKED : BST_UNCHECKED);
        return 1;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kPathChooserList: {
            int index = static_cast<int>(SendMessage(GetDlgItem(dialog, kPathChooserList), LB_GETCURSEL));
            if (index >= 0 && index < static_cast<int>(folders.size()))
              SetDlgItemText(dialog, kPathChooserPath, folders[index].path);
            if (HIWORD(wParam) != LBN_DBLCLK) return 1;
            [[fallthrough]];
          }
          case IDOK:
            chosen = GetDlgItemText(dialog, kPathChooserPath);
            if (chosen.empty()) return 1;
            *rebuildKeys = IsDlgButtonChecked(dialog, kPathChooserRebuild) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return 1;
          case kPathChooserBrowse: {
            FileDialogRequest request;
            request.owner = dialog;
            request.initialFolder = GetDlgItemText(dialog, kPathChooserPath);
            if (auto folder = GetExistingDirectory(request)) SetDlgItemText(dialog, kPathChooserPath, *folder);
            return 1;
          }
          case IDCANCEL:
            chosen.clear();
            EndDialog(dialog, IDCANCEL);
            return 1;
        }
        return 0;
    }
    return 0;
  };
  PushHelpContext(kPathChooserHelp);
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kPathChooserDialog), owner, procedure, 0);
  PopHelpContext();
  if (result != IDOK) return {};
  return chosen;
}

// Whether a folder holds the file that marks an oldest-generation folder, as a
// plain file.
bool HoldsOldestMarker(const std::string& folder) {
  const QFileInfo marker(QDir(AnsiToQString(folder)).filePath(AnsiToQString(GetText(kMarkerFileText))));
  return marker.exists() && marker.isFile() && !marker.isHidden() && !marker.isSymLink();
}

// Dialog 155: the user finds the old folder (a search of a drive lists the
// folders that hold the marker file) and names it.
bool ChooseOldestFolder(HWND owner, std::string* path, std::string* name) {
  bool searching = false, stop = false;
  std::vector<std::string> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) drives.push_back(QStringToAnsi(volume.rootPath()));
  std::function<void(HWND, const QString&)> search = [&](HWND dialog, const QString& folder) {
    if (stop) return;
    SetDlgItemText(dialog, kOldestSearching, QStringToAnsi(folder));
    if (HoldsOldestMarker(QStringToAnsi(folder)))
      SendMessage(GetDlgItem(dialog, kOldestFound), LB_ADDSTRING, 0,
                  reinterpret_cast<LPARAM>(QStringToAnsi(folder).c_str()));
    const QStringList children =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& child : children) {
      QCoreApplication::processEvents();
      if (stop) return;
      if (child.startsWith('.')) continue;
      search(dialog, QDir(folder).filePath(child));
    }
  };
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    switch (message) {
      case WM_INITDIALOG:
        for (const std::string& drive : drives)
          SendMessage(GetDlgItem(dialog, kOldestDrives), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
        SendMessage(GetDlgItem(dialog, kOldestDrives), LB_SETCURSEL, 0);
        SendMessage(GetDlgItem(dialog, kOldestPath), EM_LIMITTEXT, 254);
        return 1;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kOldestDrives:
            if (HIWORD(wParam) != LBN_DBLCLK) return 1;
            [[fallthrough]];
          case kOldestSearch: {
            if (searching) {
              stop = true;
              return 1;
            }
            const int index = static_cast<int>(SendMessage(GetDlgItem(dialog, kOldestDrives), LB_GETCURSEL));
            if (index < 0 || index >= static_cast<int>(drives.size())) return 1;
            searching = true;
            stop = false;
            SetDlgItemText(dialog, kOldestSearch, GetText(kStopCaption));
            SendMessage(GetDlgItem(dialog, kOldestFound), LB_RESETCONTENT);
            search(dialog, AnsiToQString(drives[index]));
            searching = false;
            SetDlgItemText(dialog, kOldestSearching, GetText(kSearchDoneText));
            SetDlgItemText(dialog, kOldestSearch, GetText(kSearchCaption));
            return 1;
          }
          case kOldestFound: {
            const int index = static_cast<int>(SendMessage(GetDlgItem(dialog, kOldestFound), LB_GETCURSEL));
            if (index >= 0) {
              std::vector<char> text(512, 0);
              SendMessage(GetDlgItem(dialog, kOldestFound), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
              SetDlgItemText(dialog, kOldestPath, text.data());
            }
            return 1;
          }
          case IDOK: {
            stop = true;
            const std::string typed = GetDlgItemText(dialog, kOldestPath);
            const std::string named = GetDlgItemText(dialog, kOldestName);
            if (typed.empty()) return ShowInfoMessage(kNoPathText), 1;
            if (!QFileInfo(AnsiToQString(typed)).isDir()) return ShowInfoMessage(kNoSuchPathText), 1;
            if (!HoldsOldestMarker(typed)) return ShowInfoMessage(kNotOldestFolderText), 1;
            if (named.empty()) return ShowInfoMessage(kNoNameText), 1;
            *path = typed;
            *name = named;
            EndDialog(dialog, IDOK);
            return 1;
          }
          case IDCANCEL:
            stop = true;
            EndDialog(dialog, IDCANCEL);
            return 1;
        }
        return 0;
    }
    return 0;
  };
  PushHelpContext(kOldestChooserHelp);
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kOldestChooserDialog), owner, procedure, 0);
  PopHelpContext();
  return result == IDOK;
}

}  // namespace

int ConvertPreviousFolder(HWND owner, const char* folder, bool rebuildKeys, bool* converted) {
  Run run(owner, Generation::kPrevious, rebuildKeys);
  const bool ok = ConvertFolder(run, folder ? folder : "", true, PreviousSteps);
  if (ok) ShowInfoMessage(kCompleteText);
  if (converted) *converted = ok;
  return 0;
}

int ConvertOldestFolderAt(HWND owner, const char* folder, const char* name, bool* converted) {
  Run run(owner, Generation::kOldest, false);
  const std::string path = WithoutSeparator(folder ? folder : "");
  RewriteOldestConfiguration(path);
  const bool ok = ConvertFolder(run, path, false, OldestSteps);
  if (ok) {
    AddConvertedFolderToDirectory(name ? name : "", path);
    ShowInfoMessage(kOldestCompleteText);
  }
  if (converted) *converted = ok;
  return 0;
}

bool RewriteOldestConfiguration(const std::string& folder) {
  const std::string base = WithoutSeparator(folder) + "/";
  std::ifstream in(base + "CONFIG.WQS", std::ios::binary);
  if (!in) return false;
  std::string out;
  std::string line;
  bool written = false;
  while (std::getline(in, line)) {
    if (line.size() > 264) line.resize(264);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3 || (line[0] != 'W' && line[0] != 'w') || (line[1] != 'Q' && line[1] != 'q')) continue;
    const char third = static_cast<char>(std::toupper(static_cast<unsigned char>(line[2])));
    if (third == 'T' || third == 'F') continue;
    written = true;
    out += "KVZ" + line.substr(2) + "\r\n";
  }
  return written && !in.bad() && ReplaceFileContents(base + "CONFIG.KVZ", out);
}

int OlderGenerationOf(const char* folder) {
  if (!folder || !folder[0]) return 0;
  const QDir dir(AnsiToQString(WithoutSeparator(folder)));
  if (!dir.exists()) return 0;
  if (!dir.entryList({"KVZ?.CRV"}, QDir::Files).isEmpty()) return 0;
  if (!dir.entryList({"KVZ?.DAT"}, QDir::Files).isEmpty()) return 1;
  if (dir.exists("CONFIG.WQS") || !dir.entryList({"WQ?.DAT"}, QDir::Files).isEmpty()) return 2;
  return 0;
}

int OfferFolderConversion(const char* folder) {
  const int generation = OlderGenerationOf(folder);
  if (generation == 0) return 0;
  const std::string path = WithoutSeparator(folder);
  if (AskYesNo(generation == 1 ? kOfferPreviousText : kOfferOldestText, MB_ICONQUESTION, path.c_str()) != 1)
    return 1;
  bool converted = false;
  if (generation == 1) {
    ConvertPreviousFolder(HWND(), path.c_str(), true, &converted);
  } else {
    const std::string name = QStringToAnsi(QFileInfo(AnsiToQString(path)).fileName());
    ConvertOldestFolderAt(HWND(), path.c_str(), name.c_str(), &converted);
  }
  return converted ? 0 : 1;
}

int RunConvertPreviousCommand(HWND frame, UINT, LPARAM) {
  bool rebuildKeys = true;
  const std::string folder = RunFolderPathChooser(frame, &rebuildKeys);
  if (folder.empty()) return 0;
  ConvertPreviousFolder(frame, folder.c_str(), rebuildKeys);
  return 0;
}

int RunConvertOldestCommand(HWND frame, UINT, LPARAM) {
  std::string path, name;
  if (ChooseOldestFolder(frame, &path, &name)) ConvertOldestFolderAt(frame, path.c_str(), name.c_str());
  return 1;
}

void SetConvertedSearchWriter(ConvertedSearchWriter writer) { searchWriter = writer; }

ConvertedSearchWriter GetConvertedSearchWriter() { return searchWriter; }

int WriteConvertedSearch(const ConvertedSearch& search) { return searchWriter ? searchWriter(search) : 0; }
