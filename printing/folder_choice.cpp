/*
 * Runs the dialog in which the user picks a folder from the folder directory or types a path, and
 * hands the path and one check box back to the caller. The chooser fills a file-wide state before
 * it loads the screen; the screen procedure lists the folders from it and writes through the
 * caller's pointers kept there, so only one such screen can run at a time.
 */
#include "printing/folder_choice.h"

#include "printing/report_dialogs.h"

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "folders/folder_directory.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFolderList = 102, kPathField = 104, kKeepBox = 105;
constexpr int kPathTagText = 4037;
constexpr uint16_t kHelpContext = 51364;

struct Folder {
  std::string name;
  std::string path;
};

struct Screen {
  PVSCREEN screen = 0;
  char* path = nullptr;
  int* option = nullptr;
  bool directoryOpen = false;
  std::vector<Folder> folders;
} state;

void ShowSelectedPath(HWND window) {
  const LRESULT selected = SendDlgItemMessage(window, kFolderList, LB_GETCURSEL);
  // No selection gives a negative index, and the path field then stays as it is. The list must
  // keep its rows in the order they were added, since a row's index is used directly in folders.
  if (selected < 0 || selected >= static_cast<LRESULT>(state.folders.size())) return;
  SetDlgItemText(window, kPathField, state.folders[static_cast<size_t>(selected)].path);
}

void TakeFields(HWND window) {
  // Cut to 242 characters, so that the copy with its closing zero fits the 243 bytes of the
  // caller's buffer.
  const std::string typed = GetDlgItemText(window, kPathField).substr(0, kFolderConversionPathSize - 1);
  std::memcpy(state.path, typed.c_str(), typed.size() + 1);
  *state.option = IsDlgButtonChecked(window, kKeepBox) ? 1 : 0;
}

LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    if (state.directoryOpen) {
      for (const Folder& folder : state.folders)
        SendDlgItemMessage(window, kFolderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.name.c_str()));
      if (!state.folders.empty()) {
        // Selecting by message sends no LBN_SELCHANGE, so the path is shown by a call. It also
        // goes into the caller's buffer at once and stays there on Cancel, so only the return
        // value tells whether to use it.
        SendDlgItemMessage(window, kFolderList, LB_SETCURSEL, 0);
        ShowSelectedPath(window);
        TakeFields(window);
      }
    }
    PushHelpContext(kHelpContext);
    PVSCREEN screen = PvGetScreen(window);
    PvSetFieldTag(screen, kPathField, PvGetFieldTag(screen, kPathField) + GetText(kPathTagText));
  } else if (message == WM_COMMAND && LOWORD(wParam) == kFolderList && state.directoryOpen) {
    if (HIWORD(wParam) == LBN_SELCHANGE) ShowSelectedPath(window);
    if (HIWORD(wParam) == LBN_DBLCLK) {
      ShowSelectedPath(window);
      TakeFields(window);
      PvEndScreen(state.screen, IDOK);
      return 0;
    }
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    TakeFields(window);
    PvEndScreen(state.screen, IDOK);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunFolderConversionChooser(HWND owner, char* path, int* option, bool directoryOpen) {
  path[0] = '\0';
  *option = 0;
  state = Screen{};
  state.path = path;
  state.option = option;
  state.directoryOpen = directoryOpen;
  if (directoryOpen)
    ForEachFolderEntry([](const FolderDirectoryEntry& entry) {
      // Names and paths are fixed-size fields, so each is cut at its zero or, without one, at the
      // field's size.
      state.folders.push_back({std::string(entry.name, strnlen(entry.name, sizeof entry.name)),
                               std::string(entry.path, strnlen(entry.path, sizeof entry.path))});
      return true;
    });
  state.screen = PvLoadScreen(nullptr, kFolderConversionScreen, owner, &ScreenProc);
  return RunReportScreen(&state.screen) == IDOK ? 1 : 0;
}
