#pragma once
// The wizard bar: a small tool window (dialog 3150) listing the wizards on six
// buttons with scroll arrows, a detail panel that "More >>" opens (the wizard's
// picture, title and description, shown after its button held the focus for
// half a second), Wizard Options, and Close. It docks at the bottom right of the
// main window's workspace (docking 0) or of the screen beside its panels
// (docking 1). At most one bar exists.

#include "integration/wizard_bar.h"
#include "platform/ui/window_handle.h"

#include "platform/ui/gdi_types.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

class OwnerDrawControl;

inline constexpr int kWizardBarDialog = 3150;
inline constexpr int kWizardButtonCount = 6;
inline constexpr int kFirstWizardButton = 1047;
inline constexpr int kWizardUpArrow = 1009;
inline constexpr int kWizardDownArrow = 1013;
inline constexpr int kWizardMoreButton = 1010;
inline constexpr int kWizardOptionsButton = 1266;
inline constexpr int kWizardTitleText = 1137;
inline constexpr int kWizardDescriptionText = 1015;
inline constexpr int kWizardPicture = 1201;
inline constexpr int kWizardDivider = 1005;

// Whether either Wizards folder holds a wizard file, switched on or off.
bool WizardFilesPresent();

class WizardBarWindow {
 public:
  // Command 34106: without any wizard file (switched on or off) in either
  // Wizards folder says so (34353) and opens nothing; an open bar stays as it is.
  static WizardBarWindow* Open(HWND frame);
  static WizardBarWindow* Current();
  // Closes the bar (Close, Escape, or a folder without wizards).
  static void CloseCurrent();
  // A folder opened, or Wizard Options changed the files: the list is read again.
  void Reload();

  HWND Handle() const { return window_; }
  WizardBar& Logic() { return bar_; }
  // The title a wizard button shows; empty for a hidden button.
  std::string ButtonTitle(int button) const;
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  // Down (+1) or Up (-1); false when the list did not move.
  bool Scroll(int step);
  // The detail panel for a focused control: a wizard button shows its wizard,
  // the Wizard Options button the general texts. Only while expanded.
  void ShowFocusedDescription(int control);
  int Docking() const { return docking_; }
  void SetDocking(int docking);
  // Places the bar at the bottom right of its docking area.
  void Reposition();
  // The owner-drawn button of a control id (wizard buttons, the scroll arrows,
  // Close, More, Wizard Options); null for any other.
  OwnerDrawControl* Button(int id) const;
  // The bar's colour, by the screen's depth.
  COLORREF Background() const { return background_; }

  ~WizardBarWindow();

 private:
  explicit WizardBarWindow(HWND frame);
  void Init(HWND dialog);
  void ShowButtons();
  void UpdateArrows();
  // The wizard's picture file in the picture button; the bar's own without one.
  void ShowPicture(const std::string& picture);
  void ShowDetail(const std::string& picture, const std::string& title, const std::string& description);
  int Command(int id);
  void Options();

  HWND frame_;
  HWND window_;
  WizardBar bar_;
  bool expanded_ = true;
  int docking_ = 0;
  int collapsedWidth_ = 0;
  int expandedWidth_ = 0;
  QPointer<QObject> focusWatch_;
  QPointer<QObject> frameWatch_;
  // The program's active-state hook; its widget outlives the bar by a round of
  // events, so the bar ends the connection itself.
  QMetaObject::Connection applicationState_;
  COLORREF background_ = 0;
  std::map<int, std::unique_ptr<OwnerDrawControl>> buttons_;
};

// Wizard Options (dialog 3297): every wizard of both folders, switched on or
// off, with its description in a balloon (3298) for the selected one; "Start the
// wizard bar when Corvantix starts"; the docking. OK renames the switched files
// (34431 on a failed rename, still OK) and stores the choices. True on OK.
bool RunWizardOptions(HWND owner, int* docking);
