#pragma once
// Small dialogs of the Address Book that other windows open: the choice of the
// list the Address Book shows at start (dialog 400) and the kind of a new entry
// made from an e-mail sender.

#include "platform/ui/dialog.h"

inline constexpr UINT kChooseListDialog = 400;
// Its own template number: 318, which the kind choice had once, belongs to the
// Search Documents dialog of this resource module.
inline constexpr UINT kSaveEntryAsDialog = 36650;

// The start-up list choices ("StartUp" / "View List"): 0 ask, 1 all entries, 2
// the list of the last session.
inline constexpr int kStartupListAsk = 0;
inline constexpr int kStartupListAll = 1;
inline constexpr int kStartupListLast = 2;

class ChooseListDialog : public CDialog {
  Q_OBJECT
 public:
  // Sets the application's start-up list choice at once: 2 with a result flag, 1
  // without, so that Escape leaves that choice.
  ChooseListDialog(QWidget* parent, int* resultFlag);

  bool OnInitDialog() override;
  // The caller's flag becomes 1 for the last list, 0 for all entries; the choice
  // is the application's, and with the check box also the profile's.
  void OnOK() override;

  int dontAskAgain = 0;
  int listChoice = 0;  // radio index: 0 all entries, 1 the last list

 private:
  int* resultFlag_;
};

class SaveEntryAsDialog : public CDialog {
  Q_OBJECT
 public:
  explicit SaveEntryAsDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // 0 individual, 1 company, 2 contact for a new company, -1 cancelled.
  int Run();

  int kindChoice = 0;
};
