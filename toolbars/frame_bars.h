#pragma once
// The main frame's side of its tool bars: which bars exist, their first docking,
// their state saved to the user's profile at exit and read back at start, which
// of them are shown, and the menu toggles. The docking itself (sides, floating
// places, order) is Qt's saved window state, kept in the summary section beside
// one section per bar, in which every bar keeps its own values.

#include "toolbars/format_bar.h"
#include "toolbars/icon_bar.h"
#include "toolbars/standard_bars.h"
#include "toolbars/tip_bar.h"
#include "toolbars/user_bar.h"
#include "toolbars/view_bars.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class BarProfile;
class ToolbarsDialog;
class QMainWindow;

inline constexpr int kMaxCustomBars = 30;
inline constexpr unsigned kFirstCustomBarId = 320;  // custom bar n has id 319 + n
inline constexpr const char* kCustomBarCountValue = "Number Of Custom Bars";

// The number of custom bars a profile asks for, within 0 to kMaxCustomBars: more
// would give a custom bar the id of a built-in bar (the Standard bar's 360).
int ClampCustomBarCount(int stored);

class FrameBars {
 public:
  explicit FrameBars(QMainWindow& frame);
  ~FrameBars();

  // Makes the bars and the custom bars the profile names, docked at their first
  // places, hidden until the state is loaded; false when one cannot be made.
  bool CreateToolbars(const BarProfile& profile, const std::string& prefix);
  void DockToolbarsInitially();
  void LoadToolbarState(const BarProfile& profile, const std::string& prefix);
  void SaveToolbarState(BarProfile& profile, const std::string& prefix);
  // After the state is loaded (savedState: there was one): the buttons that earlier
  // versions and other programs left in the settings, each kind offered to the
  // user once and taken onto user bars only when accepted.
  void TakeOverOutsideButtons(BarProfile& profile, const std::string& prefix, bool savedState);
  // A new empty custom bar docked at the top; null when there are 30 already.
  CUserBar* AddCustomBar();
  void RemoveCustomBar(CCrvToolBar* bar);
  // A bar kept outside these (the status bar) that stores its values in a
  // section of the saved state: the state lists a section with its id too.
  void KeepStateSectionFor(unsigned id) { otherStateBars_.push_back(id); }
  // allow 0: every request to show a bar hides it.
  void ShowBarsAsWanted(bool allow);
  // The one way the frame shows or hides a bar: the bar keeps the wish. The shared
  // view bar shows only while the view bars sit in the tool-bar area.
  void ShowBar(CCrvToolBar* bar, bool show);

  // A start minimised: floating bars would show on their own over the desktop,
  // so they stay hidden, remembered, until the frame is restored.
  void SetHideFloatingBars(bool on) { hideFloating_ = on; }
  bool HidesFloatingBars() const { return hideFloating_; }
  void ShowHeldBackBars();

  // The Toolbars menu items: false when no bar has the id (the command goes on).
  bool OnBarToggle(unsigned id);
  // Whether the item of a bar is check-marked; false when no bar has the id.
  bool IsBarShown(unsigned id) const;
  CCrvToolBar* FindBar(unsigned id) const;

  // The Toolbars dialog: a record of every bar (the status bar's is the
  // caller's), and afterwards the records it changed given back to their bars,
  // deleted custom bars removed and the rest renumbered. True when anything
  // changed.
  void FillToolbarsDialog(ToolbarsDialog& dialog) const;
  bool ApplyToolbarsDialog(const ToolbarsDialog& dialog);
  // One bar takes its edited settings: name, tool tips, size, visibility, and
  // floating or docked.
  void ApplyToolbarInfo(CCrvToolBar& bar, const CToolbarInfo& info);
  // Floats a docked bar a little below where it was docked, or docks a floating
  // bar again on the side it was docked on last; as dragging would.
  void SetBarFloating(CCrvToolBar& bar, bool floating);

  PhoneLogBar* Standard() const { return standard_; }
  LogoBar* StatusIndicator() const { return statusIndicator_; }
  CCrvIconBar* IconBar() const { return iconBar_; }
  CMDIToolsBar* SharedViewBar() const { return viewBar_; }
  MainToolBar* SmartTipBar() const { return smartTip_; }
  FrameToolBar* ActionBar() const { return action_; }
  FormatBar* FormattingBar() const { return format_; }
  std::vector<CCrvToolBar*> CustomBars() const;
  // Every bar in the frame's order: the built-in ones, then the custom bars.
  std::vector<CCrvToolBar*> AllBars() const;

  // The bars of the top and bottom rows that no longer fit the frame's width go
  // on to a new row, and come back once there is room; breaks the user made stay.
  // Runs by itself whenever the frame or a bar changes its size.
  void WrapBarRows();

 private:
  CUserBar* NewCustomBar(int n);
  // Takes the wrapping breaks out (on = false) or puts them back.
  void SetWrapBreaks(bool on);

  QMainWindow& frame_;
  QPointer<PhoneLogBar> standard_;
  QPointer<LogoBar> statusIndicator_;
  QPointer<CCrvIconBar> iconBar_;
  QPointer<CMDIToolsBar> viewBar_;
  QPointer<MainToolBar> smartTip_;
  QPointer<FrameToolBar> action_;
  QPointer<FormatBar> format_;
  std::vector<QPointer<CCrvToolBar>> customBars_;
  bool showingAllowed_ = true;
  bool hideFloating_ = false;
  std::vector<unsigned> heldBack_;
  std::vector<unsigned> otherStateBars_;
  // The bars this wrapping started a row with.
  std::vector<QPointer<QToolBar>> wrapBreaks_;
  std::unique_ptr<QObject> wrapWatcher_;
};
