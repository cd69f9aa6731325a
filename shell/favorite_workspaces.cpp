/*
 * Keeps named desktop snapshots in the registry and offers them in two dialogs.
 * RunFavoriteWorkspacesCommand opens the list dialog, which works on the entries from
 * ReadWorkspaces and writes its changes to the registry at once, so closing it with Cancel undoes
 * nothing. Choosing a workspace only hands back its layout path and split mode; UseWorkspace
 * applies them after the dialog has closed. An entry is identified by its key name, which stays
 * the same when the shown name changes and also forms the prefix of its layout values.
 */
#include "shell/favorite_workspaces.h"

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/window_layout.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kWorkspacesKey = "Favorite Workspaces";
constexpr const char* kNameValue = "WorkspaceName";
constexpr const char* kDoNotResizeValue = "DoNotResizeFrame";
constexpr const char* kSplitModeValue = "SplitMode";
constexpr UINT kSplitModeCommand = 10320;

// Dialog 451.
constexpr int kWorkspaceList = 1267;
// As IDOK this is also what the Enter key sends, just as the Close button's IDCANCEL is what
// Escape sends.
constexpr int kUseNowButton = IDOK;
constexpr int kAddButton = 1269;
constexpr int kSaveButton = 3;
constexpr int kDeleteButton = 4;
constexpr int kPropertiesButton = 5;
constexpr int kCloseButton = IDCANCEL;
// Dialog 452.
constexpr int kNameField = 1000;
constexpr int kModeText = 1281;
constexpr int kResizeBox = 1015;

// Texts of the dialogs.
constexpr int kAddTitleText = 42020;
constexpr int kPropertiesTitleText = 42021;
constexpr int kUpdateQuestionText = 36800;
constexpr int kDeleteQuestionText = 36801;
constexpr int kNameRequiredText = 36802;
constexpr int kNameTakenText = 36803;
constexpr int kModeFormatText = 36804;
constexpr int kTabbedText = 36805;
constexpr int kNonTabbedText = 36806;

std::string WorkspaceKeyPath(const std::string& keyName) { return std::string(kWorkspacesKey) + "\\" + keyName; }

// Reduced to 0 or 1 because the value is stored in the registry; it is 0 as well while there is no
// application object.
std::int32_t CurrentSplitMode() { return TheApp && TheApp->IsSplitterMode() ? 1 : 0; }

// Compares byte by byte. The unsigned char parameters matter: std::tolower is undefined for
// negative values, which accented characters would give as plain char.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// State of the list dialog while it runs. Row i of the list box has to be entries[i], since the
// handlers use the selected row directly as an index.
struct WorkspacesDialog {
  CMainFrame& frame;
  HWND dialog;
  std::vector<WorkspaceEntry> entries;  // in the list's (sorted) order
  std::string* layoutPath;
  std::int32_t* splitMode;

  HWND List() const { return GetDlgItem(dialog, kWorkspaceList); }
  // LB_GETCURSEL gives a negative value when nothing is selected. The check against the size keeps
  // a row without an entry from being used as an index.
  int Selection() const {
    const int index = static_cast<int>(SendMessage(List(), LB_GETCURSEL));
    return index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const WorkspaceEntry& e : entries) names.push_back(e.name);
    return names;
  }
  // Sorts the entries and rebuilds the list box from them. Indexes and references into entries
  // taken before this call may mean another workspace afterwards.
  void Fill(int select) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WorkspaceEntry& a, const WorkspaceEntry& b) { return LessIgnoringCase(a.name, b.name); });
    SendMessage(List(), LB_RESETCONTENT);
    for (const WorkspaceEntry& e : entries)
      SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
    // The row is forced into the list, so 5 with three entries selects row 2. The empty case is
    // split off because clamp needs an upper bound that is not below the lower one; -1 clears the
    // selection.
    SendMessage(List(), LB_SETCURSEL, entries.empty() ? -1 : std::clamp(select, 0, static_cast<int>(entries.size()) - 1));
    UpdateButtons();
  }
  // Finds an entry again after sorting. The key name is used because it does not change on a
  // rename; an unknown key falls back to the first row.
  int IndexOfKey(const std::string& keyName) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].keyName == keyName) return static_cast<int>(i);
    return 0;
  }
  void UpdateButtons() {
    const bool any = !entries.empty();
    for (const int id : {kUseNowButton, kSaveButton, kDeleteButton, kPropertiesButton}) Enable(dialog, id, any);
    // The focus may be on a button that was just disabled, where the keyboard would no longer
    // reach the dialog.
    if (!any) SetFocus(GetDlgItem(dialog, kCloseButton));
  }

  // Fills the caller's two results and closes the dialog with IDOK. Without a selection the dialog
  // stays open and the results stay untouched.
  void UseNow() {
    const int index = Selection();
    if (index < 0) return;
    WaitCursorOn();
    *layoutPath = WorkspaceLayoutPath(entries[index].keyName);
    *splitMode = entries[index].splitMode;
    WaitCursorOff();
    EndDialog(dialog, IDOK);
  }
  void Add() {
    std::string name;
    std::int32_t doNotResize = 0;
    if (!RunWorkspaceNameDialog(dialog, false, Names(), CurrentSplitMode(), &name, &doNotResize)) return;
    // The name dialog compares names exactly, while key names ignore case. With "Home" stored,
    // "home" is accepted as a name, but its key is found to exist and becomes "home0".
    WorkspaceEntry entry{MakeWorkspaceKeyName(name, &WorkspaceKeyExists), name, doNotResize, CurrentSplitMode()};
    entries.push_back(entry);
    SaveWorkspace(frame, entry.name, entry.keyName, entry.doNotResizeFrame);
    Fill(0);
    // Fill has sorted the new entry into its place, so its row must be looked up before it can be
    // selected.
    SendMessage(List(), LB_SETCURSEL, IndexOfKey(entry.keyName));
  }
  void Save() {
    const int index = Selection();
    // MB_DEFBUTTON2 makes Cancel the default, so a hasty Enter does not overwrite the snapshot.
    if (index < 0 || !AskOkCancel(kUpdateQuestionText, MB_DEFBUTTON2)) return;
    WorkspaceEntry& entry = entries[index];
    // The old key goes first so that values the new snapshot does not write, such as those of a
    // window no longer open, do not linger. The name and the key are reused, so the list needs no
    // refill.
    DeleteWorkspace(entry.keyName);
    entry.splitMode = CurrentSplitMode();
    SaveWorkspace(frame, entry.name, entry.keyName, entry.doNotResizeFrame);
  }
  void Delete() {
    const int index = Selection();
    if (index < 0 || !AskOkCancel(kDeleteQuestionText, MB_DEFBUTTON2)) return;
    // When the key does not open, the entry stays in the list too.
    if (!DeleteWorkspace(entries[index].keyName)) return;
    entries.erase(entries.begin() + index);
    Fill(0);
  }
  void Properties() {
    const int index = Selection();
    if (index < 0) return;
    WorkspaceEntry& entry = entries[index];
    std::string name = entry.name;
    std::int32_t doNotResize = entry.doNotResizeFrame;
    // Names() includes this entry's own name, which the name dialog accepts as long as it is left
    // unchanged.
    if (!RunWorkspaceNameDialog(dialog, true, Names(), entry.splitMode, &name, &doNotResize)) return;
    if (name == entry.name && doNotResize == entry.doNotResizeFrame) return;
    entry.name = name;
    entry.doNotResizeFrame = doNotResize;
    // Only the name and the resize flag are written. The key keeps its name after a rename, so the
    // stored layout and split mode still belong to the entry.
    WriteWorkspaceProperties(entry.keyName, name, doNotResize);
    // A copy is needed because entry refers to an element of entries, and the sort in Fill may put
    // another workspace there.
    const std::string keyName = entry.keyName;
    Fill(0);
    SendMessage(List(), LB_SETCURSEL, IndexOfKey(keyName));
  }
};

}  // namespace

std::string MakeWorkspaceKeyName(const std::string& typed, const std::function<bool(const std::string&)>& taken) {
  std::string name = typed;
  // A backslash separates levels in a registry path, so "Work\Home" would otherwise become a key
  // Home inside a key Work.
  std::replace(name.begin(), name.end(), '\\', '@');
  // An empty `taken` function skips the test for existing keys.
  for (int suffix = 0; taken && taken(name); ++suffix) name += std::to_string(suffix);
  return name;
}

bool WorkspaceKeyExists(const std::string& keyName) {
  HKEY program = OpenUserProgramKey();
  if (!program) return false;
  RegistryKey key;
  // Open rather than Create, so that asking does not bring the key into being.
  const bool exists = key.Open(program, WorkspaceKeyPath(keyName).c_str()) == ERROR_SUCCESS;
  if (exists) key.Close();
  RegCloseKey(program);
  return exists;
}

std::string WorkspaceLayoutPath(const std::string& keyName) { return WorkspaceKeyPath(keyName) + "\\"; }

std::vector<WorkspaceEntry> ReadWorkspaces() {
  std::vector<WorkspaceEntry> entries;
  HKEY program = OpenUserProgramKey();
  if (!program) return entries;
  RegistryKey workspaces;
  // Create also makes the parent key on first use, which then simply has no sub-keys to list.
  if (workspaces.Create(program, kWorkspacesKey) == ERROR_SUCCESS) {
    std::string keyName;
    // Sub-keys are numbered from 0 and the first failing index ends the list. Adding or deleting
    // workspaces inside this loop would shift the numbers.
    for (std::uint32_t i = 0; workspaces.EnumSubKey(i, &keyName) == ERROR_SUCCESS; ++i) {
      WorkspaceEntry entry;
      entry.keyName = keyName;
      RegistryKey key;
      if (key.Open(workspaces.key(), keyName.c_str()) == ERROR_SUCCESS) {
        std::uint32_t value = 0;
        key.GetString(kNameValue, &entry.name);
        if (key.GetDword(kDoNotResizeValue, &value) == ERROR_SUCCESS) entry.doNotResizeFrame = static_cast<std::int32_t>(value);
        if (key.GetDword(kSplitModeValue, &value) == ERROR_SUCCESS) entry.splitMode = static_cast<std::int32_t>(value);
        key.Close();
      }
      // A sub-key that does not open is still listed, with its key name and the default values.
      entries.push_back(entry);
    }
    workspaces.Close();
  }
  RegCloseKey(program);
  return entries;
}

void WriteWorkspaceProperties(const std::string& keyName, const std::string& name, std::int32_t doNotResizeFrame) {
  HKEY program = OpenUserProgramKey();
  if (!program) return;
  RegistryKey key;
  if (key.Create(program, WorkspaceKeyPath(keyName).c_str()) == ERROR_SUCCESS) {
    key.SetString(kNameValue, name.c_str());
    key.SetDword(kDoNotResizeValue, static_cast<std::uint32_t>(doNotResizeFrame));
    key.Close();
  }
  RegCloseKey(program);
}

void SaveWorkspace(CMainFrame& frame, const std::string& name, const std::string& keyName,
                   std::int32_t doNotResizeFrame) {
  WriteWorkspaceProperties(keyName, name, doNotResizeFrame);
  HKEY program = OpenUserProgramKey();
  if (program) {
    RegistryKey key;
    if (key.Create(program, WorkspaceKeyPath(keyName).c_str()) == ERROR_SUCCESS) {
      // Written here and not in WriteWorkspaceProperties, so that editing the properties leaves
      // the recorded split mode alone.
      key.SetDword(kSplitModeValue, static_cast<std::uint32_t>(CurrentSplitMode()));
      key.Close();
    }
    RegCloseKey(program);
  }
  SaveWindowLayout(frame, WorkspaceLayoutPath(keyName));
}

bool DeleteWorkspace(const std::string& keyName) {
  HKEY program = OpenUserProgramKey();
  if (!program) return false;
  RegistryKey key;
  const bool opened = key.Open(program, WorkspaceKeyPath(keyName).c_str()) == ERROR_SUCCESS;
  if (opened) {
    key.Close();
    key.DeleteTree();
  }
  RegCloseKey(program);
  return opened;
}

void UseWorkspace(CMainFrame& frame, const std::string& layoutPath, int mainWindowFlag, std::int32_t splitMode) {
  // The same command is sent for either direction, so it may go out only when the two modes
  // differ. Comparing with 0 treats each non-zero stored mode alike.
  if ((splitMode != 0) != (CurrentSplitMode() != 0) && CMainFrame::HasCommandHandler(kSplitModeCommand)) {
    frame.SendMessage(WM_COMMAND, kSplitModeCommand);
    // Lets events queued by the mode switch run before the layout is restored on top of it.
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
  }
  RestoreWindowLayout(frame, mainWindowFlag == 1 ? 1 : 0, layoutPath);
}

int RunWorkspaceNameDialog(HWND owner, bool properties, const std::vector<std::string>& names, std::int32_t splitMode,
                           std::string* name, std::int32_t* doNotResizeFrame) {
  // The name on entry is kept apart, because an unchanged name must pass the check for duplicates
  // in Properties mode.
  const std::string current = properties ? *name : std::string();
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SetWindowText(dialog, Text(properties ? kPropertiesTitleText : kAddTitleText));
      std::string mode = Text(kModeFormatText);
      const std::size_t at = mode.find("%1");
      if (at != std::string::npos) mode.replace(at, 2, Text(splitMode == 1 ? kTabbedText : kNonTabbedText));
      SetDlgItemText(dialog, kModeText, mode);
      SendMessage(GetDlgItem(dialog, kNameField), EM_LIMITTEXT, kWorkspaceNameLength);
      if (properties) SetDlgItemText(dialog, kNameField, *name);
      // The box has the opposite sense of the stored flag: checked means 0. A new workspace starts
      // checked.
      CheckDlgButton(dialog, kResizeBox, !properties || *doNotResizeFrame == 0 ? BST_CHECKED : BST_UNCHECKED);
      // The hidden box still carries the flag: OK reads it back, so adding yields 0 and an entry
      // with 1 keeps its 1.
      ShowWindow(GetDlgItem(dialog, kResizeBox), false);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    if (LOWORD(wParam) != IDOK) return 0;
    const std::string typed = GetDlgItemText(dialog, kNameField).substr(0, kWorkspaceNameLength);
    const std::int32_t doNotResize = IsDlgButtonChecked(dialog, kResizeBox) == BST_CHECKED ? 0 : 1;
    if (typed.empty()) {
      ShowInfoMessage(kNameRequiredText);
      SetFocus(GetDlgItem(dialog, kNameField));
      // Returning without EndDialog keeps the dialog open for another try, with the caller's
      // values unchanged.
      return 1;
    }
    if ((!properties || typed != current) && std::find(names.begin(), names.end(), typed) != names.end()) {
      ShowInfoMessage(kNameTakenText);
      SetFocus(GetDlgItem(dialog, kNameField));
      return 1;
    }
    *name = typed;
    *doNotResizeFrame = doNotResize;
    EndDialog(dialog, IDOK);
    return 1;
  };
  return DialogBoxParam(nullptr, ResourceId(kWorkspaceNameDialog), owner, procedure, 0) == IDOK ? 1 : 0;
}

int RunFavoriteWorkspacesDialog(CMainFrame& frame, std::string* layoutPath, std::int32_t* splitMode) {
  WorkspacesDialog state{frame, HWND(), ReadWorkspaces(), layoutPath, splitMode};
  auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    // Set on each message, since the handle is unknown until the dialog exists and Fill needs it
    // during WM_INITDIALOG.
    state.dialog = dialog;
    if (message == WM_INITDIALOG) {
      state.Fill(0);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kWorkspaceList:
        if (HIWORD(wParam) == LBN_DBLCLK) state.UseNow();
        return 1;
      case kUseNowButton: state.UseNow(); return 1;
      case kAddButton: state.Add(); return 1;
      case kSaveButton: state.Save(); return 1;
      case kDeleteButton: state.Delete(); return 1;
      case kPropertiesButton: state.Properties(); return 1;
      case kCloseButton: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  return DialogBoxParam(nullptr, ResourceId(kFavoriteWorkspacesDialog), HWND(&frame), procedure, 0) == IDOK ? 1 : 0;
}

int RunFavoriteWorkspacesCommand(CMainFrame& frame) {
  const int saving = LayoutSavingEnabled;
  // Saving and restoring inside the dialog run with the switch at 1, whatever the user's setting.
  // The previous value comes back below, also after a cancel.
  LayoutSavingEnabled = 1;
  std::string layoutPath;
  std::int32_t splitMode = 0;
  const int chosen = RunFavoriteWorkspacesDialog(frame, &layoutPath, &splitMode);
  if (chosen) UseWorkspace(frame, layoutPath, 0, splitMode);
  LayoutSavingEnabled = saving;
  return chosen;
}
