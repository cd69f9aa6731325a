#pragma once
// Two bars of the main window: the Standard bar (its Phone Log button blinks
// while calls wait to be looked at; an entry may be dropped on its word-processor
// button) and the Status Indicator bar (a small picture that moves while the
// program works in the background; a click opens the maker's web page).

#include "toolbars/crv_tool_bar.h"

#include <QTimer>
#include <functional>

inline constexpr unsigned kStandardBarId = 360;
inline constexpr unsigned kStatusIndicatorBarId = 200;
inline constexpr unsigned kPhoneLogButton = 32795;
inline constexpr unsigned kWordProcessorButton = 33227;
// The older core's command that a drop on the word-processor button posts.
inline constexpr unsigned kDroppedEntryToWordProcessor = 10213;
// The E-mail window's view kind: nothing dropped there reaches the word processor.
inline constexpr int kEmailViewKind = 10;

// The Standard bar's commands for a bitmap set (360 and 227 for 16 and 24
// pixels, 226 for 32); 0 a separator.
const std::vector<unsigned>& StandardBarCommands(int bitmapSet);
// The bitmap set of a size code.
int StandardBarBitmapSet(int sizeCode);
// The pictures of a bitmap set of the program: a strip of squares of the set's
// size; empty when the set is missing or of another size.
QImage BitmapSet(int set, int pixels);
// A bitmap of the program by number; empty when it has none.
QImage BitmapResource(int number);

class PhoneLogBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit PhoneLogBar(QWidget* owner = nullptr);

  int ApplySizeCode(int sizeCode) override;
  bool CanDropOnCommand(unsigned command) override;
  int DropOnCommand(unsigned command) override;

  // SetPhoneLogAlert's flag; clearing it puts an inverted button back at once.
  void SetAlerting(bool on);
  bool IsAlerting() const { return alerting_; }
  // One tick of the frame's 500 ms timer: inverts the Phone Log button; on a
  // second that is a multiple of 20 the bar is painted plainly again.
  void PaintAlert(int secondOfMinute);
  bool IsPhoneLogInverted() const { return inverted_; }

  // What a drop asks of the program: whether the user may use the word processor,
  // the active data view's kind, and where the command goes.
  std::function<bool()> userMayUseWordProcessor;
  std::function<int()> activeViewKind;
  std::function<void(unsigned command)> postCommand;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool alerting_ = false;
  bool inverted_ = false;
};

class LogoBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit LogoBar(QWidget* owner = nullptr);

  int SetButtonSize(int pixels) override;
  int ApplySizeCode(int sizeCode) override;
  int GetInfo(CToolbarInfo& info) const override;
  uint32_t SetBackgroundColor(uint32_t colour) override;

  void StartAnimation();
  void StopAnimation();
  void PauseAnimation();
  void ResumeAnimation();
  void OpenFirstClip();
  void OpenSecondClip();

  int BusyCount() const { return busyCount_; }
  bool IsAnimating() const { return animating_; }
  bool IsPaused() const { return paused_; }
  // The clip now open (an animation resource number) and whether it plays.
  int OpenClip() const { return openClip_; }
  bool IsPlaying() const { return playing_; }
  QSize BarSize() const { return barSize_; }

  // The maker's web page, opened by a click on the bar.
  static const char* MakerPage();

  QSize sizeHint() const override { return barSize_; }
  QSize minimumSizeHint() const override { return barSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Play(int clip);
  void Show(int clip);

  QSize barSize_{39, 32};
  QSize animationSize_{22, 22};
  int busyCount_ = 0;
  bool firstStillShown_ = false;
  int busyClip_ = 0, firstStillClip_ = 0, secondStillClip_ = 0;
  bool animating_ = false;
  bool paused_ = false;
  int openClip_ = 0;
  bool playing_ = false;
  int frame_ = 0;
  QTimer frameTimer_;
};
