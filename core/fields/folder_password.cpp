/*
 * Asks for a folder password in a modal screen and hands the typed text back only after OK.
 * AskFolderPasswordDialog loads the screen, binds a private buffer to the password field, fills in
 * the texts and runs it; the dialog procedure centres the window and sets the help context, which
 * is taken back after the run.
 */
#include "core/fields/folder_password.h"

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"

#include <QApplication>
#include <QScreen>
#include <cstring>
#include <string>
#include <vector>

namespace {

inline constexpr int kPasswordField = 102;
inline constexpr std::uint16_t kHelpFolderPassword = 51285;

INT_PTR FolderPasswordDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (QWidget* w = window.widget()) {
      if (const QScreen* s = w->screen() ? w->screen() : QApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
    }
    PushHelpContext(kHelpFolderPassword);
    SetCursor(nullptr);
    return 1;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT PasswordFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) ShowFieldHelpText(field);
  return PvCallFieldDefault(field, message, wParam, lParam);
}

}  // namespace

int AskFolderPasswordDialog(HWND owner, char* password, std::size_t size, int32_t text1, int32_t text2,
                            int32_t text3) {
  // A size of 0 must be turned away here, because size - 1 is used as a count and an index below.
  if (!password || size == 0) return 0;
  std::memset(password, 0, size);
  SetCursor(LoadStandardCursor(IDC_WAIT));
  const PVSCREEN screen = PvLoadScreen(nullptr, kFolderPasswordDialog, owner, &FolderPasswordDialogProc);
  SetCursor(nullptr);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  // The run time works on a buffer of its own; the caller's gets the text only
  // when the user confirms, and the copy is wiped either way.
  std::vector<char> typed(size, '\0');
  PvBindField(screen, kPasswordField, typed.data(), size);
  PvSetFieldCallback(screen, kPasswordField, &PasswordFieldCallback);
  const HWND window = PvGetScreenWindow(screen);
  const int32_t texts[] = {text1, text2, text3};
  // Text i goes to control 104 + i, so text3 lands in 106.
  for (int i = 0; i < 3; ++i)
    if (texts[i] != -1) SetDlgItemText(window, 104 + i, std::string(GetText(texts[i])));
  const INT_PTR result = PvRunModal(screen);
  if (result == -1) {
    ReportDialogCreateFailure();
    std::memset(typed.data(), 0, typed.size());
    return 0;
  }
  // Balances the PushHelpContext made in WM_INITDIALOG.
  PopHelpContext();
  const bool confirmed = result == IDOK;
  // With a size of 13 this copies 12 characters, and the NUL follows at index 12. After a cancel
  // the buffer keeps the zeros from the start.
  if (confirmed) std::memcpy(password, typed.data(), size - 1);
  password[size - 1] = '\0';
  // Writing through a volatile pointer keeps the compiler from dropping these stores as useless
  // just before the vector is freed.
  volatile char* wipe = typed.data();
  for (std::size_t i = 0; i < typed.size(); ++i) wipe[i] = '\0';
  return confirmed ? 1 : 0;
}
