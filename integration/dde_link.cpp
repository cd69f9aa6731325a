/*
 * Runs a modal dialog that lists merge fields and copies the chosen one to the clipboard as text
 * and as a DDE link. ShowDdeLinkDialog opens the address book files before the dialog is loaded
 * and closes them once it ends, so the entry can be read while the user picks. DdeLinkProc sends
 * both the copy button and a double-click through CopySelected to CopyDdeLinkToClipboard, which
 * resolves the field for the selected entry. The link needs only the field's name, so it is
 * offered even when no value can be had.
 */
#include "integration/dde_link.h"

#include "addressbook/list/address_book_files.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/base_view.h"
#include "framework/window_operations.h"
#include "integration/dde_server.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/merge_fields.h"

#include <cstring>

namespace {

constexpr std::uint16_t kDdeLinkHelp = 51203;

// LB_GETCURSEL answers a negative number when no row is selected, so the button works only with a
// selection.
void EnableCopy(HWND dialog) {
  const LRESULT row = SendDlgItemMessage(dialog, kDdeLinkFieldList, LB_GETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(dialog, kDdeLinkCopyButton), row >= 0);
}

void CopySelected(HWND dialog) {
  const LRESULT row = SendDlgItemMessage(dialog, kDdeLinkFieldList, LB_GETCURSEL, 0, 0);
  if (row < 0) return;
  char name[256] = {};
  SendDlgItemMessage(dialog, kDdeLinkFieldList, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
  CopyDdeLinkToClipboard(name);
}

INT_PTR DdeLinkProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillMergeFieldList(GetDlgItem(dialog, kDdeLinkFieldList), false);
      EnableCopy(dialog);
      CenterWindowOnScreen(dialog);
      // The matching PopHelpContext is in ShowDdeLinkDialog, after the modal run.
      PushHelpContext(kDdeLinkHelp);
      // Takes down the wait cursor that ShowDdeLinkDialog set before loading the dialog.
      SetCursor(nullptr);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kDdeLinkFieldList && HIWORD(wParam) == LBN_SELCHANGE) EnableCopy(dialog);
      if (LOWORD(wParam) == kDdeLinkCopyButton ||
          (LOWORD(wParam) == kDdeLinkFieldList && HIWORD(wParam) == LBN_DBLCLK))
        CopySelected(dialog);
      break;
    default:
      break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

std::vector<std::uint8_t> MakeDdeLinkData(const std::string& fieldName) {
  std::vector<std::uint8_t> data;
  for (const std::string& part : {std::string(kDdeApplicationName), std::string(GetText(958)), fieldName}) {
    data.insert(data.end(), part.begin(), part.end());
    data.push_back(0);
  }
  // The extra zero ends the whole list, so the block is as long as its three parts plus four
  // bytes.
  data.push_back(0);
  return data;
}

bool CopyDdeLinkToClipboard(const std::string& fieldName) {
  if (fieldName.empty()) return false;
  const unsigned linkFormat = RegisterClipboardFormat(kLinkClipboardFormat);
  std::string value;
  bool hasValue = false;
  std::string id;
  int contact = 0;
  MergeEntry entry;
  // With no selected entry or a failed read hasValue stays false, and the link goes out alone.
  if (DefaultSelectedEntry(&id, &contact) && ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &entry) == 0) {
    char buffer[kMergeFieldValueSize] = {};
    hasValue = MergeFieldResolver(MergeFieldOptions{}, &entry, fieldName.c_str(), buffer) == 1;
    value = buffer;
  }
  // The value is resolved before this, so the old clipboard contents are dropped only when the new
  // ones are ready.
  if (!EmptyClipboard()) return false;
  bool copied = false;
  if (hasValue) copied = SetClipboardText(value);
  // The link call stands left of the || so that it runs even when the text has already been taken.
  return SetClipboardData(linkFormat, MakeDdeLinkData(fieldName)) || copied;
}

int ShowDdeLinkDialog(HWND owner) {
  if (OpenAddressBookFiles() != 0) return 0;
  SetCursor(LoadStandardCursor(IDC_WAIT));
  const PVSCREEN screen = PvLoadScreen(nullptr, kDdeLinkDialog, owner, &DdeLinkProc);
  if (!screen) {
    SetCursor(nullptr);
    CloseAddressBookFiles();
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(screen);
  CloseAddressBookFiles();
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return 1;
}
