#pragma once
// Dialog 202: the windows that follow the current entry need the Address Book or
// the Hotlist open first; the user chooses which, among those the user may open.

#include "platform/ui/dialog.h"

inline constexpr UINT kOpenListChoiceDialog = 202;

class OpenListChoiceDialog : public CDialog {
  Q_OBJECT
 public:
  explicit OpenListChoiceDialog(QWidget* parent);

  // 0 Address Book, 1 Hotlist; -1 until chosen or preset.
  int choice = -1;
  bool addressBookAllowed = false;
  bool hotlistAllowed = false;

  bool OnInitDialog() override;
  void OnOK() override;
};
