/*
 * Shows choice on two buttons when the dialog opens and reads it back on OK, so the caller sets
 * choice and both allowed flags before running it.
 */
#include "shell/open_list_choice_dialog.h"

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace {
constexpr int kAddressBookButton = 1094;
constexpr int kHotlistButton = 1095;
}  // namespace

OpenListChoiceDialog::OpenListChoiceDialog(QWidget* parent) : CDialog(kOpenListChoiceDialog, parent) {}

bool OpenListChoiceDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckDlgButton(GetSafeHwnd(), kAddressBookButton, choice == 0 ? BST_CHECKED : 0);
  CheckDlgButton(GetSafeHwnd(), kHotlistButton, choice == 1 ? BST_CHECKED : 0);
  EnableWindow(GetDlgItem(kAddressBookButton), addressBookAllowed);
  EnableWindow(GetDlgItem(kHotlistButton), hotlistAllowed);
  return true;
}

void OpenListChoiceDialog::OnOK() {
  // With neither button checked, choice keeps its earlier value, so -1 still means nothing was
  // chosen.
  if (IsDlgButtonChecked(GetSafeHwnd(), kAddressBookButton) == BST_CHECKED) choice = 0;
  else if (IsDlgButtonChecked(GetSafeHwnd(), kHotlistButton) == BST_CHECKED) choice = 1;
  CDialog::OnOK();
}
