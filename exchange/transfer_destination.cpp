/*
 * Lets the user or a command choose the folder a transfer writes to, checks that the folder can
 * take the entries, and collects the transfer's options. Screen and command both pass a chosen
 * folder through PrepareTransferPath, then the caller's own check, then the compatibility check,
 * so those checks see a path ending in a separator. Each screen keeps its state in one file-level
 * object, which the run function fills before it loads the screen and the dialog procedure uses
 * while the screen is up. Edited options go back to the caller's variables when the screen is
 * accepted.
 */
#include "exchange/transfer_destination.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/record_heads.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kDestinationScreen = 156;
constexpr int kFolderRadio = 102;
constexpr int kMailRadio = 103;
// These belong to the folder choice and are disabled while e-mail is chosen; the list and the path
// field are among them.
constexpr int kFolderControls[] = {105, 106, 107, 108};
constexpr int kFolderList = 106;
constexpr int kPathField = 108;
constexpr int kPathLength = 254;
constexpr int kDestinationHelp = 51327;
constexpr int kEntryUnreadableText = 45;
constexpr int kOpenFolderText = 1373;
constexpr int kNotAFolderText = 1380;
constexpr int kPathTooLongText = 1386;
constexpr int kNoTemporaryDirectoryText = 3613;
constexpr int kIncompatibleText = 34180;
constexpr int kCaptionText = 41;
constexpr int kUnknownFolderText = 4472;
constexpr int kPathLimit = 264;

constexpr int kDuplicateOptionsScreen = 163;
constexpr int kNoteLength = 39;
// The five table switches and the bit of the tables mask each stands for.
constexpr struct {
  // The fields do not follow the order of the bits: 103 carries bit 8, after 104 and 105. A mask
  // of 9 therefore switches on fields 102 and 103.
  int field;
  uint32_t bit;
} kTableSwitches[] = {{102, 1}, {104, 2}, {105, 4}, {103, 8}, {106, 16}};
constexpr int kRecordChangesField = 110;

// The two option screens: a new target (a new folder or an e-mail package) takes
// the entries as they are, so only the direct one records changes and lets
// duplicates be replaced or synchronised.
struct OptionsLayout {
  int screen, noteField, duplicatesButton, help;
  bool direct;
};
constexpr OptionsLayout kNewTargetOptions{161, 108, 109, 51324, false};
constexpr OptionsLayout kDirectOptions{162, 109, 111, 51325, true};

std::string WithSeparator(std::string path) {
  // An empty path stays empty, since a lone "/" would name the root directory. "a/b" becomes
  // "a/b/", and a path ending in either kind of slash is left as it is.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path;
}

bool HoldsEntries(const std::string& folder) {
  char path[kFilePathSize] = {};
  const std::string name = GetFixedFileName(kEntryFile);
  JoinFolderPath(path, folder.c_str(), name.c_str());
  return FileExists(path);
}

bool IsEmptyDirectory(const std::string& path) {
  // A missing directory has no entries either, so existence is tested as well. Hidden and system
  // entries count, so a directory with one hidden file is not empty.
  const QDir dir(NativePath(path.c_str()));
  return dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// ---- Screen 156 ---------------------------------------------------------------------

struct DestinationScreen {
  // path and email point at variables of the running call, so they are good only until
  // RunTransferDestinationDialog resets this object. pathText is the buffer bound to the path
  // field and must stay in place while the screen runs.
  PVSCREEN screen = 0;
  DestinationCheck check = nullptr;
  std::string* path = nullptr;
  int* email = nullptr;
  char pathText[kPathLength + 1] = {};
};
DestinationScreen destination;

void EnableFolderControls(HWND window, bool enable) {
  for (int id : kFolderControls) EnableWindow(GetDlgItem(window, id), enable);
}

void ShowSelectedFolder(HWND window) {
  const LRESULT index = SendMessage(GetDlgItem(window, kFolderList), LB_GETCURSEL, 0, 0);
  // A negative index means that no line is selected; the path field then keeps its text.
  if (index < 0) return;
  // The folder's number comes from the item data, because a line's position in the list need not
  // match the number in the folder directory.
  const int number = static_cast<int>(SendMessage(GetDlgItem(window, kFolderList), LB_GETITEMDATA, index, 0));
  FolderDirectoryEntry entry{};
  if (ReadFolderEntry(number, 0, &entry) != 0) {
    ShowInfoMessage(kEntryUnreadableText, GetDlgItemText(window, kFolderList));
    return;
  }
  // The bound variable too: the screen shows it again when it starts.
  CopyTextField(destination.pathText, sizeof destination.pathText, FieldText(entry.path).c_str());
  SetDlgItemText(window, kPathField, destination.pathText);
}

// OK and a double click: the destination is taken when it is a folder that can
// receive the entries; otherwise the screen says why and stays.
bool AcceptDestination(HWND window) {
  // The fields are validated and read first, so that pathText below holds what the user sees
  // rather than an older value.
  if (PvValidateScreen(destination.screen) != 0) return false;
  PvGetAllFields(destination.screen);
  if (IsDlgButtonChecked(window, kMailRadio)) {
    // E-mail: the records go into a new private directory, which is packed and
    // mailed after the transfer and then deleted.
    std::string directory;
    if (!PrepareTransferPath(&directory, 1)) {
      ShowInfoMessage(kNoTemporaryDirectoryText, QDir::tempPath().toLocal8Bit().constData());
      return false;
    }
    *destination.path = directory;
    *destination.email = 1;
    return true;
  }
  std::string path = destination.pathText;
  if (!PrepareTransferPath(&path, 0)) return false;
  // The prepared path is shown before the checks, so a refusal that follows refers to the path now
  // in the field.
  SetDlgItemText(window, kPathField, path);
  // A nonzero answer from the caller's check refuses the folder. It is asked before the
  // compatibility check, which may open the folder in the second users slot.
  if (destination.check && destination.check(path.c_str())) {
    ShowInfoMessage(kOpenFolderText);
    return false;
  }
  // IsCompatibleFolder has already told the user why it refuses, so no message is added here.
  if (!IsCompatibleFolder(path.c_str())) return false;
  // An empty directory becomes a new folder; any other directory without the
  // Address Book is no place to write a folder into.
  if (!HoldsEntries(path) && !IsEmptyDirectory(path)) {
    ShowInfoMessage(kNotAFolderText, path.c_str());
    return false;
  }
  *destination.path = path;
  *destination.email = 0;
  return true;
}

LRESULT DestinationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    HWND list = GetDlgItem(window, kFolderList);
    ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
      const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FieldText(entry.name).c_str()));
      // Each line carries its folder's number for ShowSelectedFolder; a line that could not be
      // added gets none.
      if (index >= 0) SendMessage(list, LB_SETITEMDATA, index, entry.number);
      return true;
    });
    if (SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
      // The first folder is selected and its path shown at once, so the path field does not start
      // empty when the directory has folders.
      SendMessage(list, LB_SETCURSEL, 0, 0);
      ShowSelectedFolder(window);
    }
    const auto& installed = GetFrameworkSeams().mailSystemsInstalled;
    // Without the seam, or when it reports no mail system, e-mail cannot be chosen.
    if (!installed || !installed()) EnableWindow(GetDlgItem(window, kMailRadio), false);
    CheckDlgButton(window, *destination.email ? kMailRadio : kFolderRadio, 1);
    EnableFolderControls(window, *destination.email == 0);
    PushHelpContext(kDestinationHelp);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == kFolderRadio || id == kMailRadio) && code == BN_CLICKED) {
      EnableFolderControls(window, id == kFolderRadio);
    } else if (id == kFolderList && code == LBN_SELCHANGE) {
      ShowSelectedFolder(window);
      PvGetField(destination.screen, kPathField);
    } else if ((id == kFolderList && code == LBN_DBLCLK) || (id == IDOK && code == BN_CLICKED)) {
      // A double click accepts the path field just as OK does, so the field is fetched again
      // before the checks.
      if (id == kFolderList) PvGetField(destination.screen, kPathField);
      if (AcceptDestination(window)) PvEndScreen(destination.screen, 1);
      // The message ends here whether or not the destination was accepted. After a refusal the
      // screen stays open for another choice.
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- Screens 161 to 163 -----------------------------------------------------------------

struct OptionsScreen {
  const OptionsLayout* layout = &kDirectOptions;
  TransferOptionValues* values = nullptr;
  // Screen 163 edits this copy, so what it changes is lost when the options screen itself is
  // cancelled.
  TransferOptionValues working;
  char note[kNoteLength + 1] = {};
  // Parallel to kTableSwitches: element i holds 0 or 1 for the bit in row i.
  int32_t switches[5] = {};
  int32_t recordChanges = 0;
};
OptionsScreen options;

struct DuplicatesScreen {
  // Set for a new target, where replacing and synchronising duplicates do not apply and just the
  // stamp can be changed.
  bool firstTwoDisabled = false;
  int32_t values[3] = {};
};
DuplicatesScreen duplicates;

LRESULT DuplicatesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(51326);
    if (duplicates.firstTwoDisabled) {
      PVSCREEN screen = PvGetScreen(window);
      PvDisableField(screen, 102);
      PvDisableField(screen, 103);
      // The focus is placed after the two fields are disabled, so that it goes to one that can
      // still be used.
      PvFocusFirstField(screen);
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT OptionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(options.layout->help);
    SetFocus(GetDlgItem(window, IDOK));
  } else if (message == WM_COMMAND && LOWORD(wParam) == options.layout->duplicatesButton &&
             HIWORD(wParam) == BN_CLICKED) {
    // For a new target the first two fields are disabled. The values go to the working copy, not
    // to the caller's values.
    RunDuplicateOptionsDialog(window, !options.layout->direct, &options.working.replaceDuplicates,
                              &options.working.synchroniseByStamps, &options.working.stampTransferredEntries);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

bool IsSameFolderPath(const char* path, const char* openFolder) {
  if (!path || !openFolder || !path[0] || !openFolder[0]) return false;
  const QString a = QFileInfo(NativePath(path)).canonicalFilePath();
  const QString b = QFileInfo(NativePath(openFolder)).canonicalFilePath();
  // A path that does not exist has an empty canonical form. Without this test two different
  // missing folders would compare as equal.
  return !a.isEmpty() && a == b;
}

int PrepareTransferPath(std::string* path, int email) {
  // The directory name is written into *path by MakeTransferDirectory; what *path held before is
  // not used for e-mail.
  if (email) return MakeTransferDirectory(path) ? (*path = WithSeparator(*path), 1) : 0;
  if (path->empty()) return 0;
  QFileInfo info(NativePath(path->c_str()));
  // Qt gives an empty canonical path for something that does not exist, so a missing folder is
  // made absolute and cleaned of ".." by its text alone.
  const QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  *path = WithSeparator(ProgramPath(canonical));
  return 1;
}

int CheckCompatibleFolder(const char* path) {
  // A null path gets the same answer as one that is too long. 264 characters still pass, 265 do
  // not.
  if (!path || std::strlen(path) > kPathLimit) return kPathTooLongText;
  char users[kFilePathSize] = {};
  const std::string name = GetFixedFileName(kUsersFile);
  JoinFolderPath(users, path, name.c_str());
  // A folder without a users file has no format to conflict with, so it counts as compatible. This
  // is how an empty directory gets through.
  if (!FileExists(users)) return 0;
  // The folder is opened in the second users slot for the test. If that slot is already in use, or
  // the folder opens in another one, the answer is "incompatible" and nothing is read.
  if (MainFileTable()[kSecondUsersSlot].openCount > 0 || OpenFolderByPath(path) != kSecondUsersSlot)
    return kIncompatibleText;
  // A users file of this generation opens with the users file's owner name and
  // carries compatibility level 1 in its settings record.
  int level = 0, subLevel = 0;
  int32_t created = 0;
  // The conditions run in order: the settings record is read only when the format is current, and
  // its level must then be exactly 1.
  const bool current = IsCurrentFormatFolder(kSecondUsersSlot) &&
                       ReadFolderCompatibility(kSecondUsersSlot, &created, &level, &subLevel, 1) && level == 1;
  // The slot is released whatever the result, because a slot left open would make the next check
  // fail at the openCount test.
  FreeDynamicFile(kSecondUsersSlot);
  return current ? 0 : kIncompatibleText;
}

int IsCompatibleFolder(const char* path) {
  const int refusal = CheckCompatibleFolder(path);
  // The incompatible text is shown in a warning box with its own caption; other refusals use the
  // ordinary information box.
  if (refusal == kIncompatibleText) {
    const std::string text = GetText(kIncompatibleText);
    const std::string caption = GetText(kCaptionText);
    MessageBox(HWND(), text, caption, MB_OK | MB_ICONEXCLAMATION);
  } else if (refusal) {
    ShowInfoMessage(refusal);
  }
  return refusal == 0;
}

int GetCommandDestination(const FolderCommand& command, std::string* path, DestinationCheck check) {
  std::string name, given, canonical;
  if (!command.Argument(2, kFolderNameMax, &name) || !command.Argument(3, kFolderLocationSize, &given)) return 0;
  // The name is tried first and the path only when the name finds nothing. A hit leaves the entry
  // in the global FolderEntry, which is read below.
  bool found = !name.empty() && FindFolderEntry(1, name.c_str()) == 1;
  if (!found && !given.empty() && CanonicalCommandPath(command, given, kFolderPathMax, &canonical))
    found = FindFolderEntry(0, canonical.c_str()) == 1;
  if (!found) {
    // An error already set on the command is kept, as it says more than "unknown folder".
    if (command.Error().empty()) command.SetError(GetText(kUnknownFolderText));
    return 0;
  }
  std::string folder = FieldText(FolderEntry.path);
  // Stricter than the screen: the folder must already hold the entry file, so an empty directory
  // is refused here.
  if (!IsUsableDirectory(folder.c_str()) || !HoldsEntries(folder)) {
    command.SetError(FormatText(GetText(kNotAFolderText), folder.c_str()));
    return 0;
  }
  PrepareTransferPath(&folder, 0);
  if (check && check(folder.c_str())) {
    command.SetError(GetText(kOpenFolderText));
    return 0;
  }
  // CheckCompatibleFolder is used instead of IsCompatibleFolder so that a command gets its refusal
  // as an error text and no box appears.
  if (const int refusal = CheckCompatibleFolder(folder.c_str())) {
    command.SetError(GetText(refusal));
    return 0;
  }
  *path = folder;
  return 1;
}

int RunTransferDestinationDialog(HWND owner, std::string* path, DestinationCheck check, int* email) {
  // A local flag stands in for *email, so the screen has something to write to even when the
  // caller passes null.
  int flag = email ? *email : 0;
  destination = DestinationScreen{};
  destination.check = check;
  destination.path = path;
  destination.email = &flag;
  destination.screen = PvLoadScreen(nullptr, kDestinationScreen, owner, &DestinationProc);
  if (!destination.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  // The buffer is bound before the screen runs, since WM_INITDIALOG already fills it with the
  // first folder's path.
  PvBindField(destination.screen, kPathField, destination.pathText, sizeof destination.pathText);
  const INT_PTR result = PvRunModal(destination.screen);
  // Clears the pointers to this call's variables; flag is a local and keeps its value for the
  // caller.
  destination = DestinationScreen{};
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (email) *email = flag;
  return result == 1 ? 1 : 0;
}

int RunDuplicateOptionsDialog(HWND owner, bool firstTwoDisabled, int32_t* replace, int32_t* synchronise,
                              int32_t* stamp) {
  // Any nonzero value becomes 1, the form the bound switches work with: a replace value of 5
  // starts as 1.
  duplicates = DuplicatesScreen{firstTwoDisabled, {*replace != 0, *synchronise != 0, *stamp != 0}};
  PVSCREEN screen = PvLoadScreen(nullptr, kDuplicateOptionsScreen, owner, &DuplicatesProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  // Fields 102, 103 and 104 are replace, synchronise and stamp, in the order of the values array.
  for (int i = 0; i < 3; ++i) PvBindField(screen, 102 + i, &duplicates.values[i], sizeof duplicates.values[i]);
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (result) {
    *replace = duplicates.values[0];
    *synchronise = duplicates.values[1];
    *stamp = duplicates.values[2];
  }
  return static_cast<int>(result);
}

namespace {

int RunOptionsScreen(HWND owner, TransferOptionValues* values, const OptionsLayout& layout) {
  options = OptionsScreen{};
  options.layout = &layout;
  options.values = values;
  options.working = *values;
  CopyTextField(options.note, sizeof options.note, values->noteText.c_str());
  // Spreads the mask over the switches: a mask of 5 sets elements 0 and 2, fields 102 and 105.
  for (int i = 0; i < 5; ++i) options.switches[i] = (values->tablesMask & kTableSwitches[i].bit) != 0;
  options.recordChanges = values->recordChangesInNotes != 0;
  PVSCREEN screen = PvLoadScreen(nullptr, layout.screen, owner, &OptionsProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvBindField(screen, layout.noteField, options.note, sizeof options.note);
  for (int i = 0; i < 5; ++i)
    PvBindField(screen, kTableSwitches[i].field, &options.switches[i], sizeof options.switches[i]);
  // The field for recording changes is bound for the direct layout alone, so the switch stays at
  // its starting value on the other screen.
  if (layout.direct) PvBindField(screen, kRecordChangesField, &options.recordChanges, sizeof options.recordChanges);
  const INT_PTR result = PvRunModal(screen);
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (result == 1) {
    // Starts from the working copy, which carries the choices made in screen 163; the note and the
    // switches are then added from their bound buffers.
    TransferOptionValues chosen = options.working;
    chosen.noteText = FieldText(options.note);
    // The mask is built anew from the five switches, so a bit outside the table does not survive
    // OK. Fields 102 and 103 on give 1 + 8 = 9.
    chosen.tablesMask = 0;
    for (int i = 0; i < 5; ++i)
      if (options.switches[i]) chosen.tablesMask |= kTableSwitches[i].bit;
    // For a new target the caller's setting is passed through unchanged.
    if (layout.direct) chosen.recordChangesInNotes = options.recordChanges != 0;
    *values = chosen;
  }
  return result == 1 ? 1 : 0;
}

}  // namespace

int RunNewFolderOptionsDialog(HWND owner, TransferOptionValues* values) {
  return RunOptionsScreen(owner, values, kNewTargetOptions);
}

int RunDirectOptionsDialog(HWND owner, TransferOptionValues* values) {
  return RunOptionsScreen(owner, values, kDirectOptions);
}

void InstallTransferDestinations() {
  // The folders library reaches the screen and the command lookup through these two pointers, so
  // it need not depend on this code.
  TransferDestinationSeams seams;
  seams.runDialog = &RunTransferDestinationDialog;
  seams.chooseByCommand = &GetCommandDestination;
  SetTransferDestinationSeams(seams);
}
