#pragma once
// The main frame's status bar: the message pane, the user pane (who is logged in,
// with the busy animation at its right end) and the optional date and time panes;
// a right click offers Show Date and Show Time, a double click on the user pane
// logs in again and anywhere else opens the help contents. Its settings live beside
// the tool bars' in the frame's bar state.

#include "platform/ui/control_bars.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

class BarProfile;
class CMainFrame;
class CStatusBarInfo;
class QLabel;

// Pane identifiers (each pane's width comes from the text of its identifier).
inline constexpr UINT kUserPaneId = 34219;
inline constexpr UINT kDatePaneId = 34182;
inline constexpr UINT kTimePaneId = 34183;
inline constexpr UINT kShowDateCommand = 34083;
inline constexpr UINT kShowTimeCommand = 34084;
inline constexpr int kBusyAnimationId = 1101;
inline constexpr int kStatusBarMenu = 207;
inline constexpr std::uint32_t kStatusBarInfoKind = 197;

// What the bar asks of the rest of the program; empty members answer "none".
struct StatusBarSources {
  // Users of the open folder besides its master: the user pane names who is in.
  std::function<int()> extraUserCount;
  std::function<bool()> macroActive;  // a keystroke macro is recorded or played
  std::function<bool()> printPreviewActive;
  std::function<bool()> frameBusy;
  std::function<bool()> embeddedEditing;
};
StatusBarSources& GetStatusBarSources();

class CKvzStatusBar : public CStatusBar {
  Q_OBJECT
 public:
  explicit CKvzStatusBar(CMainFrame* frame);

  // The panes by show-date and show-time; -1 when refused, else 0.
  int ApplyIndicators();
  // The periodic refresh: date once a day, time once a minute unless forced,
  // the user pane while nothing else stands there.
  void Refresh(int force);
  void SetShowDate(int show, int apply);
  void SetShowTime(int show, int apply);
  int IsDateShown() const { return showDate_; }
  int IsTimeShown() const { return showTime_; }

  // Counted: nested begins need as many ends before the animation stops.
  void CreateBusyAnimation();
  void BeginBusyAnimation();
  void EndBusyAnimation();
  void PauseBusyAnimation();
  void ResumeBusyAnimation();
  int BusyCount() const { return busyCount_; }
  bool IsAnimationPlaying() const { return playing_; }
  bool IsAnimationPaused() const { return paused_ != 0; }
  QWidget* BusyAnimation() const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int IsWantVisible() const;
  void SetWantVisible(int want) { wantVisible_ = want; }

  // A tool tip's prompt stands in the message pane while the pointer stays on
  // its window.
  void NoteHoverPrompt(QWidget* window);

  void GetInfo(CStatusBarInfo& info) const;
  void ApplyInfo(const CStatusBarInfo& info);
  // The bar's section of the saved bar state (prefix "-Bar%d" whose BarID is
  // this bar's); empty when the state lists no such bar.
  std::string FindStateSection(const BarProfile& profile, const std::string& prefix) const;
  void SaveSettings(BarProfile& profile, const std::string& prefix) const;
  // The tool bars write the bar state without this bar: its section is added
  // after theirs unless the state lists it already. The section.
  std::string AddToBarState(BarProfile& profile, const std::string& prefix) const;
  void LoadSettings(const BarProfile& profile, const std::string& prefix);

  // Commands 34083 and 34084 toggle their pane.
  bool OnBarCommand(UINT command);
  void ShowContextMenu(const QPoint& globalPoint);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceBusyAnimation();
  void SetPaneWidthFromText(int index, const char* text);
  std::string UserPaneText() const;

  CMainFrame* frame_;
  QPointer<QWidget> animation_;
  std::string name_;
  int wantVisible_ = 1;
  int showDate_ = 0;
  int showTime_ = 0;
  int tooltips_ = 1;
  std::int32_t lastDate_[3] = {0, 0, 0};
  int lastMinute_ = -1;
  bool hoverPrompt_ = false;
  QPointer<QWidget> hoverWindow_;
  int animationEnabled_ = 1;
  int busyCount_ = 0;
  int paused_ = 0;
  bool playing_ = false;
  int extraUsers_ = -1;  // counted on a forced refresh
};

// The frame's status bar; null before the frame made it.
CKvzStatusBar* FrameStatusBar(CMainFrame& frame);
// The bar's sources, its settings with the bar state and its pause with the
// bars' animations.
void InstallStatusBar();
