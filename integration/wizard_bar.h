#pragma once
// The wizard bar's list and its starts: the list of wizards the main frame
// keeps (it outlives any bar), read again when the open folder changed or a
// wizard file was renamed, added or removed, and the start of the wizard under
// one of the bar's buttons with the program's own objects.

#include "integration/wizard_plugin.h"
#include "platform/ui/window_handle.h"

#include <functional>
#include <string>
#include <vector>

// The list every wizard bar shows; read by WizardBar::LoadWizards.
WizardList& MainWizardList();
// Marks the list as no longer matching the files: the next load reads it again.
void InvalidateWizardList();

class WizardBar {
 public:
  // Reads the list again when it is not marked loaded or the open folder
  // changed: the program's Wizards folder, then the open folder's. True when the
  // list holds a wizard.
  bool LoadWizards();
  // Starts the wizard of button `button` (the list entry top index + button).
  // Without an open folder shows 34349 and starts nothing. A library of the
  // shared folder the user has not trusted asks first; nobody at the screen
  // means no. A library that no longer loads reads the list again. The bar is
  // hidden while the wizard runs. True when a wizard was started.
  bool StartSelectedWizard(int button);

  int TopIndex() const { return top_; }
  int PressedIndex() const { return pressed_; }
  void SetTopIndex(int top) { top_ = top; }
  bool Running() const { return running_; }

  // The bar's window shows and hides itself through this (null: no window).
  std::function<void(bool shown)> showWindow;

 private:
  void Show(bool shown) const {
    if (showWindow) showWindow(shown);
  }
  int top_ = 0;
  int pressed_ = 0;
  bool running_ = false;
};

// Wizard Options' OK: renames each wizard of list whose state differs from
// on[i] (".so" switched on, ".so_" off), marking the bar's list for reading
// again. The first rename that fails shows 34431 with the wizard's title and
// ends the renaming; those made stay. False after a failed rename.
bool ApplyWizardSwitches(WizardList& list, const std::vector<bool>& on, HWND owner);

// The folders the list is read from: the program folder's and the open
// folder's "Wizards" (empty while no folder is open).
std::string ProgramWizardsFolder();
std::string OpenFolderWizardsFolder();
