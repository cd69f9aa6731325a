#pragma once
// The main frame's side of its tool bars: which bars exist, their first docking,
// their state saved to the user's profile at exit and read back at start, which
// of them are shown, and the menu toggles. The docking itself (sides, floating
// places, order) is Qt's saved window state, kept in the summary section beside
// one section per bar, in which every bar keeps its own values.

#include "toolbars/standard_bars.h"

#include <QPointer>
#include <string>
#include <vector>

class BarProfile;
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

  // Makes the bars and the custom bars the profile names, docked at their first
  // places, hidden until the state is loaded; false when one cannot be made.
  bool CreateToolbars(const BarProfile& profile, const std::string& prefix);
  void DockToolbarsInitially();
  void LoadToolbarState(const BarProfile& profile, const std::string& prefix);
  void SaveToolbarState(BarProfile& profile, const std::string& prefix);
  // allow 0: every request to show a bar hides it.
  void ShowBarsAsWanted(bool allow);
  // The one way the frame shows or hides a bar: the bar keeps the wish.
  void ShowBar(CCrvToolBar* bar, bool show);

  // The Toolbars menu items: false when no bar has the id (the command goes on).
  bool OnBarToggle(unsigned id);
  // Whether the item of a bar is check-marked; false when no bar has the id.
  bool IsBarShown(unsigned id) const;
  CCrvToolBar* FindBar(unsigned id) const;

  PhoneLogBar* Standard() const { return standard_; }
  LogoBar* StatusIndicator() const { return statusIndicator_; }
  std::vector<CCrvToolBar*> CustomBars() const;
  // Every bar in the frame's order: the built-in ones, then the custom bars.
  std::vector<CCrvToolBar*> AllBars() const;

 private:
  QMainWindow& frame_;
  QPointer<PhoneLogBar> standard_;
  QPointer<LogoBar> statusIndicator_;
  std::vector<QPointer<CCrvToolBar>> customBars_;
  bool showingAllowed_ = true;
};
