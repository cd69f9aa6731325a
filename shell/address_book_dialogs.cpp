/*
 * Runs two radio-button dialogs that share one pattern: OnInitDialog shows the public choice
 * fields in the buttons, and OnOK reads the buttons back into the fields before the dialog ends. A
 * caller can therefore preset the fields before the run and read them after it.
 */
#include "shell/address_book_dialogs.h"

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "shell/main_app.h"

namespace {

constexpr int kAllEntriesButton = 1209;
constexpr int kLastListButton = 1210;
constexpr int kDontAskAgainBox = 1015;
constexpr int kFirstKindButton = 1147;
constexpr int kKindButtonCount = 3;

}  // namespace

ChooseListDialog::ChooseListDialog(QWidget* parent, int* resultFlag)
    : CDialog(kChooseListDialog, parent), resultFlag_(resultFlag) {
  if (TheApp) TheApp->SetStartupListChoice(resultFlag ? kStartupListLast : kStartupListAll);
}

bool ChooseListDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckDlgButton(GetSafeHwnd(), kAllEntriesButton, listChoice == 0 ? BST_CHECKED : 0);
  CheckDlgButton(GetSafeHwnd(), kLastListButton, listChoice == 1 ? BST_CHECKED : 0);
  CheckDlgButton(GetSafeHwnd(), kDontAskAgainBox, dontAskAgain ? BST_CHECKED : 0);
  return true;
}

void ChooseListDialog::OnOK() {
  dontAskAgain = IsDlgButtonChecked(GetSafeHwnd(), kDontAskAgainBox) == BST_CHECKED ? 1 : 0;
  listChoice = IsDlgButtonChecked(GetSafeHwnd(), kLastListButton) == BST_CHECKED ? 1 : 0;
  // The radio index is not the stored number: index 0 becomes 1 (all entries) and index 1 becomes
  // 2, since a stored 0 means ask.
  const int choice = listChoice == 1 ? kStartupListLast : kStartupListAll;
  if (resultFlag_) *resultFlag_ = listChoice == 1 ? 1 : 0;
  if (TheApp) {
    TheApp->SetStartupListChoice(choice);
    // Without the tick the profile is not touched, and the choice is only set on the application.
    if (dontAskAgain) TheApp->Profile().WriteInt("StartUp", "View List", choice);
  }
  CDialog::OnOK();
}

SaveEntryAsDialog::SaveEntryAsDialog(QWidget* parent) : CDialog(kSaveEntryAsDialog, parent) {}

bool SaveEntryAsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < kKindButtonCount; ++i)
    CheckDlgButton(GetSafeHwnd(), kFirstKindButton + i, i == kindChoice ? BST_CHECKED : 0);
  return true;
}

void SaveEntryAsDialog::OnOK() {
  // With no button checked, kindChoice keeps its earlier value.
  for (int i = 0; i < kKindButtonCount; ++i)
    if (IsDlgButtonChecked(GetSafeHwnd(), kFirstKindButton + i) == BST_CHECKED) kindChoice = i;
  EndDialog(kindChoice);
}

// IDCANCEL is 2, which Run's caller would take for a contact, so cancelling needs a number outside
// 0 to 2.
void SaveEntryAsDialog::OnCancel() { EndDialog(-1); }

int SaveEntryAsDialog::Run() { return static_cast<int>(DoModal()); }
