#pragma once
// Two bars of the main window: the Smart Tip bar (a light bulb and a read-only
// box in which the frame shows its tips; a click on the bulb brings the next tip)
// and the Action bar (the actions on the current Address Book entry, which also
// take an entry dropped from a list).

#include "toolbars/crv_tool_bar.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTextEdit;

inline constexpr unsigned kSmartTipBarId = 202;
inline constexpr unsigned kActionBarId = 256;
inline constexpr int kTipBoxId = 203;
// The text the tip box starts with.
inline constexpr int kFirstHintText = 40696;
// The least seconds between two general tips that are not forced.
inline constexpr int kTipSpacingSeconds = 120;
// The tip kinds the bar tells apart; -1 is a tip without a kind.
inline constexpr int kGeneralTip = 1;
inline constexpr int kNoTipKind = -1;

class MainToolBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit MainToolBar(QWidget* owner = nullptr);

  int SetButtonSize(int pixels) override;
  int ApplySizeCode(int sizeCode) override;
  uint32_t SetBackgroundColor(uint32_t colour) override;
  // The bar keeps its own fixed layout: no command states to update.
  void OnUpdateCmdUI(CCmdTarget*, bool) override {}
  // The frame may be narrower than the tip box: the bar then shows what fits.
  QSize minimumSizeHint() const override;

  // Shows a tip (Windows-1252). An empty text changes nothing; a general tip
  // that is not forced is skipped when the last tip is less than two minutes old.
  void SetTipText(const std::string& text, bool force, int kind);
  std::string TipText() const;
  int TipKind() const { return tipKind_; }
  // How many tips the bar has shown.
  int TipsShown() const { return tipsShown_; }
  bool TipScrollEnabled() const;
  QTextEdit* TipBox() const { return tipBox_; }
  QSize BarSize() const { return barSize_; }
  QSize TipBoxSize() const { return tipBoxSize_; }
  bool UsesLargeFont() const;

  // A click on the bulb: with Ctrl the next general tip, else the next tip of the
  // kind shown, else the active view's own tip or, without one, a general tip;
  // all forced. A point outside the bulb does nothing here.
  void ClickAt(const QPoint& point, Qt::KeyboardModifiers modifiers);

  // The clock in seconds (tests set their own).
  std::function<int64_t()> clock;
  // The frame's next tip of a kind, forced.
  std::function<void(int kind)> showNextFrameTip;
  // The active data view's next tip, forced: false when there is no active view.
  std::function<bool()> showNextViewTip;
  // Where Escape sends the focus.
  std::function<void()> focusMainWindow;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadPicture();
  void PlaceTipBox();
  void UpdateTipScrollBar();

  QWidget* panel_ = nullptr;
  QTextEdit* tipBox_ = nullptr;  // a child of the bar
  QSize barSize_{139, 32};
  QSize tipBoxSize_{120, 26};
  int64_t lastTipTime_;
  int tipKind_ = kNoTipKind;
  int tipsShown_ = 0;
  QFont smallFont_, largeFont_;
  QImage picture_;
};

// The Action bar's commands for every size (0 a separator), and its bitmap set
// for a size code: 256, 257 and 258 for 16, 24 and 32 pixels.
const std::vector<unsigned>& ActionBarCommands();
int ActionBarBitmapSet(int sizeCode);
// The commands a drop on an Action bar button sends; 0 where it sends none.
unsigned ActionDropCommand(unsigned button);

class FrameToolBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit FrameToolBar(QWidget* owner = nullptr);

  int ApplySizeCode(int sizeCode) override;
  bool CanDropOnCommand(unsigned command) override;
  int DropOnCommand(unsigned command) override;

  // What a drop asks of the program; unset, it is refused where it needs one.
  std::function<int()> activeViewKind;
  std::function<bool()> mailSystemsInstalled;
  std::function<bool()> userMayAddNotes;
  std::function<void(unsigned command)> sendCommand;
};
