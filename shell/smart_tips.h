#pragma once
// Smart tips: one-line hints in the frame's tip bar. Four groups of texts, each
// with a cursor that moves on after every tip shown and wraps to the group's first
// text after its last, so that a group passes every text once before repeating.

#include <array>
#include <functional>
#include <string>

class CMainFrame;

// The kinds of tip a caller asks for; any other kind asks for a general tip.
inline constexpr int kGeneralTipKind = 1;
inline constexpr int kListSelectionTipKind = 2;
inline constexpr int kDragAndDropTipKind = 3;
// The tool-bar menu's tips have no kind of their own.
inline constexpr int kToolbarTipKind = -1;

struct SmartTipGroup {
  int first, last;
};
// General, list selection, drag and drop, tool bars.
inline constexpr std::array<SmartTipGroup, 4> kSmartTipGroups = {
    {{40450, 40549}, {40550, 40557}, {40600, 40605}, {40650, 40661}}};

class SmartTipCursors {
 public:
  // Each group starts at first + (a number of `random` modulo the group's size
  // less one), taken in the order of the groups, so a group's last text is never
  // the first one shown.
  explicit SmartTipCursors(const std::function<int()>& random);

  // The text number at the cursor of the kind's group; the cursor moves on.
  int Next(int kind);
  int Peek(int kind) const { return cursors_[GroupOfKind(kind)]; }

  static int GroupOfKind(int kind);

 private:
  std::array<int, 4> cursors_{};
};

// The frame's cursors (started from the clock when the frame is made).
SmartTipCursors& FrameSmartTips();
void StartFrameSmartTips();

// Shows the next tip of a kind in the tip bar; a forced tip shows even right
// after another one.
void ShowNextSmartTip(int kind, bool forced);
// The hint to open a folder, once none is open.
void ShowOpenFolderHint();
// The next tool-bar tip, as the tool-bar menu opens.
void ShowToolbarSmartTip(CMainFrame& frame);
