/*
 * Builds the panes of the frame's status bar, refreshes their text, turns a busy wheel over the
 * user pane and keeps the bar's settings in the bar state. Applied changes of the show flags go
 * through ApplyIndicators, which rebuilds the panes, empties the user pane and forces a Refresh.
 * Panes are addressed by position, so showing the date shifts the time's index. InstallStatusBar
 * ties the bar to the program: it fills the shared sources and wraps the restore, save and pause
 * seams. Saving needs the bar's section to exist before its values are written.
 */
#include "shell/status_bar.h"
#include "shell/frame_toolbars.h"

#include "core/date_time.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/file_table.h"
#include "platform/resources/menu_template.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "folders/open_folder.h"
#include "framework/data_window_operations.h"
#include "printing/print_job.h"
#include "shell/app_profile.h"
#include "shell/command_owners.h"
#include "shell/frame_menu.h"
#include "shell/main_app.h"
#include "shell/shell_seams.h"
#include "shell/main_frame.h"
#include "shell/menu_prompts.h"
#include "toolbars/bar_profile.h"
#include "toolbars/crv_tool_bar.h"
#include "toolbars/toolbars_records.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameText = 34217;
// Measured, not displayed: ApplyIndicators makes the user pane as wide as this text, whatever the
// user's name is.
constexpr const char* kUserPaneWidthText = "Searching Address Book..........";
constexpr const char* kUserFormat = "User: %s";
constexpr UINT kLoginCommand = 32829;
constexpr UINT kHelpContentsCommand = 10030;
constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
constexpr int kAnimationFrames = 8;
// Eight frames of 120 ms make one turn of the wheel in 960 ms.
constexpr int kAnimationFrameMs = 120;

// The match is exact, so "yes" or "1" does not count as Yes.
bool IsYes(const std::string& text) { return text == kYes; }

// The busy animation: a turning wheel of eight spokes.
class BusyWheel : public QWidget {
 public:
  explicit BusyWheel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setInterval(kAnimationFrameMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      frame_ = (frame_ + 1) % kAnimationFrames;
      update();
    });
  }
  // Each start begins at frame 0, also after a pause.
  void Play() {
    frame_ = 0;
    timer_.start();
  }
  void Stop() { timer_.stop(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The pixel taken off leaves room for the pen of width 2. At the 16 by 12 size given by
    // PlaceBusyAnimation the radius is 12 / 2 - 1 = 5, so spokes run from 2.5 to 5 pixels off the
    // centre.
    const double radius = std::min(width(), height()) / 2.0 - 1;
    for (int i = 0; i < kAnimationFrames; ++i) {
      // Steps since spoke i was the brightest; adding the frame count keeps the remainder from
      // going negative. With frame_ 2, spoke 2 has age 0 and full opacity, spoke 1 age 1 and
      // 0.875, spoke 3 age (2 - 3 + 8) % 8 = 7 and 0.125, so a fading tail follows the bright
      // spoke.
      const int age = (frame_ - i + kAnimationFrames) % kAnimationFrames;
      QColor colour = palette().color(QPalette::WindowText);
      colour.setAlphaF(1.0 - age / static_cast<double>(kAnimationFrames));
      painter.setPen(QPen(colour, 2));
      painter.save();
      painter.translate(centre);
      painter.rotate(i * 360.0 / kAnimationFrames);
      painter.drawLine(QPointF(0, -radius / 2), QPointF(0, -radius));
      painter.restore();
    }
  }

 private:
  QTimer timer_;
  int frame_ = 0;
};

// The labels of the panes, in pane order (the bar's only direct label children).
QLabel* PaneLabel(const QWidget* bar, int index) {
  int n = 0;
  for (QObject* child : bar->children())
    if (auto* label = qobject_cast<QLabel*>(child)) {
      if (n == index) return label;
      ++n;
    }
  // Fewer labels than the index asks for; callers test for null.
  return nullptr;
}

}  // namespace

StatusBarSources& GetStatusBarSources() {
  static StatusBarSources sources;
  return sources;
}

CKvzStatusBar::CKvzStatusBar(CMainFrame* frame) : CStatusBar(frame), frame_(frame) {
  const char* name = GetText(kNameText);
  // A missing or empty resource text falls back to a fixed name, so the name never starts out
  // empty.
  name_ = name && name[0] ? name : "Status Bar";
  ApplyIndicators();
}

void CKvzStatusBar::SetPaneWidthFromText(int index, const char* text) {
  SetPaneWidth(index, fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
}

// The vector's order fixes the pane indexes: message 0, user 1, then date and time as far as they
// are shown. Refresh relies on this order when it picks the index of the time.
int CKvzStatusBar::ApplyIndicators() {
  std::vector<UINT> ids = {0, kUserPaneId};
  if (showDate_) ids.push_back(kDatePaneId);
  if (showTime_) ids.push_back(kTimePaneId);
  SetIndicators(ids);
  SetPaneWidthFromText(1, kUserPaneWidthText);
  // The date and time take the room their text needs while there is room; they
  // never make the main window wider than its stored placement.
  for (int i = 2; i < GetCount(); ++i)
    if (QLabel* label = PaneLabel(this, i)) label->setMinimumWidth(1);
  // Refresh leaves a user pane that has text alone, so the pane must be emptied first for the
  // forced pass below to count the users and fill it again.
  SetPaneText(1, "");
  Refresh(0);
  Refresh(1);
  // The wheel is placed by the geometry of the panes, which have just been set up anew. During
  // construction there is no wheel yet and this does nothing.
  PlaceBusyAnimation();
  return 0;
}

// Handles the hover prompt, date, time and user pane in that order. The user pane comes last
// because its checks leave the method early, which must not hold back the others.
void CKvzStatusBar::Refresh(int force) {
  // A prompt stays while its window has grabbed the mouse or lies under the pointer.
  if (hoverPrompt_ && QWidget::mouseGrabber() != hoverWindow_ &&
      (!hoverWindow_ || !hoverWindow_->underMouse())) {
    if (frame_) frame_->ShowDefaultStatusText();
    hoverPrompt_ = false;
  }
  if (showDate_) {
    const CalendarDate today = GetTodayDate();
    if (force || today.year != lastDate_[0] || today.month != lastDate_[1] || today.day != lastDate_[2]) {
      lastDate_[0] = today.year;
      lastDate_[1] = today.month;
      lastDate_[2] = today.day;
      char text[kDateTextSize] = {};
      FormatDateText(text, today.year, today.month, today.day, kDateLongForm | kDateWeekday);
      SetPaneText(2, text);
    }
  }
  if (showTime_) {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    GetTimeOfDay(&hour, &minute, &second, &hundredths);
    // lastMinute_ starts at -1, which no minute equals, so the first pass writes the time even
    // unforced.
    if (force || minute != lastMinute_) {
      lastMinute_ = minute;
      char text[kDateTextSize] = {};
      FormatTimeText(text, hour, minute, 0, 0);
      // Without a date pane the time moves up from index 3 to 2.
      SetPaneText(showDate_ ? 3 : 2, text);
    }
  }
  const auto& sources = GetStatusBarSources();
  // While a macro is recorded or played the user pane is left as it stands.
  if (sources.macroActive && sources.macroActive()) return;
  if (!FolderIsOpen) {
    // -1 means not counted yet, so the first pass after a folder opens counts the users even when
    // it is not forced.
    extraUsers_ = -1;
    SetPaneText(1, "");
    return;
  }
  // Text in the pane ends the pass even when forced; a new count needs the pane emptied first, as
  // ApplyIndicators does.
  if (!GetPaneText(1).empty()) return;
  // Counting the users reads the folder: once per forced refresh (a folder opened,
  // a login), not on every idle pass.
  if (force || extraUsers_ < 0) extraUsers_ = sources.extraUserCount ? sources.extraUserCount() : 0;
  // With no extra users the pane stays empty and later passes get here again, but the stored 0 is
  // not negative, so they do not count again.
  SetPaneText(1, extraUsers_ ? UserPaneText() : std::string());
}

std::string CKvzStatusBar::UserPaneText() const {
  char text[64] = {};
  // The id is read up to its first zero byte or the end of its array, so it need not be
  // terminated; text beyond the 63 characters that fit is cut off.
  std::snprintf(text, sizeof text, kUserFormat, std::string(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId)).c_str());
  return text;
}

// With apply other than 1 just the flag changes, and the panes follow at the next ApplyIndicators.
// Clearing the last date makes the next refresh write the date again, as no real date is 0, 0, 0.
void CKvzStatusBar::SetShowDate(int show, int apply) {
  showDate_ = show ? 1 : 0;
  lastDate_[0] = lastDate_[1] = lastDate_[2] = 0;
  if (apply == 1) ApplyIndicators();
}

void CKvzStatusBar::SetShowTime(int show, int apply) {
  showTime_ = show ? 1 : 0;
  lastDate_[0] = lastDate_[1] = lastDate_[2] = 0;
  if (apply == 1) ApplyIndicators();
}

// Makes the wheel at most once and hidden. The bar is its parent and owns it; animation_ is a
// guarded pointer that turns null if the wheel is destroyed.
void CKvzStatusBar::CreateBusyAnimation() {
  if (!animationEnabled_ || animation_) return;
  auto* wheel = new BusyWheel(this);
  SetDlgCtrlID(HWND(wheel), kBusyAnimationId);
  wheel->hide();
  animation_ = wheel;
  PlaceBusyAnimation();
}

QWidget* CKvzStatusBar::BusyAnimation() const { return animation_.data(); }

// Puts the wheel at the right end of the user pane, or hides it where it would come too close to
// the message pane. It is called again whenever the panes or the bar's size change.
void CKvzStatusBar::PlaceBusyAnimation() {
  QWidget* wheel = BusyAnimation();
  if (!wheel) return;
  QLabel* message = PaneLabel(this, 0);
  QLabel* user = PaneLabel(this, 1);
  if (!message || !user) return;
  const QRect pane0 = message->geometry();
  const QRect pane1 = user->geometry();
  // Left plus width is the edge just past the pane; QRect::right() would be one less.
  const int right = pane1.left() + pane1.width();
  // With the message pane ending at 300, the user pane must end at 323 or beyond. If it ends at
  // 452, the wheel starts at 432 and, 16 wide, ends at 448, leaving 4 pixels free.
  if (right < pane0.left() + pane0.width() + 23) {
    wheel->hide();
    return;
  }
  wheel->setGeometry(right - 20, pane1.top() + 2, 16, 12);
  wheel->raise();
  // Brings back a wheel hidden for lack of room once there is room again, provided work is still
  // going on.
  if (busyCount_ > 0) wheel->show();
}

void CKvzStatusBar::BeginBusyAnimation() {
  if (!animationEnabled_) return;
  PlaceBusyAnimation();
  if (busyCount_ == 0 && BusyAnimation()) {
    BusyAnimation()->show();
    // The cast holds because animation_ is set in CreateBusyAnimation alone, to a BusyWheel.
    static_cast<BusyWheel*>(BusyAnimation())->Play();
    playing_ = true;
  }
  // Counted even without a wheel, so that begins and ends stay paired.
  ++busyCount_;
}

void CKvzStatusBar::EndBusyAnimation() {
  if (!animationEnabled_) return;
  // A surplus end leaves the count at 0. After two begins, the first end gives 1 and the wheel
  // turns on; the second gives 0 and stops it.
  if (busyCount_ > 0) --busyCount_;
  if (busyCount_ != 0) return;
  if (QWidget* wheel = BusyAnimation()) {
    wheel->hide();
    static_cast<BusyWheel*>(wheel)->Stop();
  }
  playing_ = false;
  // A pause does not outlast the work it interrupted, so the next begin starts unpaused.
  paused_ = 0;
}

// Pauses are a flag, not a count: a second pause does nothing, and one resume ends them all. The
// wheel stays visible but stands still.
void CKvzStatusBar::PauseBusyAnimation() {
  if (!animationEnabled_ || busyCount_ <= 0 || paused_) return;
  if (QWidget* wheel = BusyAnimation()) static_cast<BusyWheel*>(wheel)->Stop();
  playing_ = false;
  paused_ = 1;
}

void CKvzStatusBar::ResumeBusyAnimation() {
  if (!animationEnabled_ || busyCount_ <= 0 || !paused_) return;
  if (QWidget* wheel = BusyAnimation()) static_cast<BusyWheel*>(wheel)->Play();
  playing_ = BusyAnimation() != nullptr;
  paused_ = 0;
}

int CKvzStatusBar::IsWantVisible() const {
  // While the start-up flag is set the stored wish answers; afterwards the bar's own hidden state
  // does, which a hidden parent does not alter.
  if (MainFrameStartupFlag) return wantVisible_;
  return isHidden() ? 0 : 1;
}

void CKvzStatusBar::NoteHoverPrompt(QWidget* window) {
  hoverPrompt_ = true;
  hoverWindow_ = window;
}

void CKvzStatusBar::GetInfo(CStatusBarInfo& info) const {
  info.Reset();
  info.name = name_;
  info.barId = kStatusBarInfoKind;
  info.visible = isHidden() ? 0 : 1;
  info.tooltips = tooltips_;
  info.showDate = showDate_;
  info.showTime = showTime_;
}

// Acts on differences alone, since each applied change of a show flag rebuilds all the panes.
void CKvzStatusBar::ApplyInfo(const CStatusBarInfo& info) {
  name_ = info.name;
  tooltips_ = info.tooltips ? 1 : 0;
  if ((info.visible != 0) != !isHidden()) {
    setVisible(info.visible != 0);
    wantVisible_ = info.visible ? 1 : 0;
  }
  if ((info.showDate != 0) != (showDate_ != 0)) SetShowDate(info.showDate, 1);
  if ((info.showTime != 0) != (showTime_ != 0)) SetShowTime(info.showTime, 1);
}

std::string CKvzStatusBar::FindStateSection(const BarProfile& profile, const std::string& prefix) const {
  const int count = profile.GetInt(prefix + kSummarySuffix, kBarCountValue, 0);
  const int id = GetDlgCtrlID(HWND(const_cast<CKvzStatusBar*>(this)));
  for (int i = 0; i < count; ++i) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, kBarSectionFormat, i);
    const std::string section = prefix + suffix;
    // A section without an id reads as 0, so a bar whose own id is 0 must not match one.
    if (profile.GetInt(section, kBarIdValue, 0) == id && id != 0) return section;
  }
  return {};
}

void CKvzStatusBar::SaveSettings(BarProfile& profile, const std::string& prefix) const {
  const std::string section = FindStateSection(profile, prefix);
  // Without a section nothing is saved; AddToBarState has to run first.
  if (section.empty()) return;
  profile.WriteString(section, "Name", name_);
  profile.WriteString(section, "Tooltips", kYes);
  profile.WriteString(section, "Show Date", showDate_ ? kYes : kNo);
  profile.WriteString(section, "Show Time", showTime_ ? kYes : kNo);
  profile.WriteString(section, "Want Visible", IsWantVisible() ? kYes : kNo);
}

std::string CKvzStatusBar::AddToBarState(BarProfile& profile, const std::string& prefix) const {
  std::string section = FindStateSection(profile, prefix);
  const int id = GetDlgCtrlID(HWND(const_cast<CKvzStatusBar*>(this)));
  if (!section.empty() || id == 0) return section;
  const std::string summary = prefix + kSummarySuffix;
  // The old count is the new bar's index: with 3 bars listed, the section gets number 3 and the
  // count becomes 4. A negative count is taken as 0.
  const int count = std::max(0, profile.GetInt(summary, kBarCountValue, 0));
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, kBarSectionFormat, count);
  section = prefix + suffix;
  profile.WriteInt(section, kBarIdValue, id);
  profile.WriteInt(summary, kBarCountValue, count + 1);
  return section;
}

void CKvzStatusBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const std::string section = FindStateSection(profile, prefix);
  // A state that does not list this bar turns everything on, whereas a listed section with missing
  // values reads them as No.
  if (section.empty()) {
    tooltips_ = 1;
    showDate_ = 1;
    showTime_ = 1;
    wantVisible_ = 1;
  } else {
    name_ = profile.GetString(section, "Name", name_);
    tooltips_ = IsYes(profile.GetString(section, "Tooltips", kNo)) ? 1 : 0;
    // The date and time show for any value but "No", while the tool tips and the wish to be
    // visible need exactly "Yes". A stored "1" thus shows the date but turns the tool tips off.
    showDate_ = profile.GetString(section, "Show Date", kNo) != kNo ? 1 : 0;
    showTime_ = profile.GetString(section, "Show Time", kNo) != kNo ? 1 : 0;
    wantVisible_ = IsYes(profile.GetString(section, "Want Visible", kNo)) ? 1 : 0;
  }
  lastDate_[0] = lastDate_[1] = lastDate_[2] = 0;
  ApplyIndicators();
}

// True when the command was one of the bar's two toggles; any other value changes nothing, so the
// menu's result can be passed in unchecked.
bool CKvzStatusBar::OnBarCommand(UINT command) {
  if (command == kShowDateCommand) SetShowDate(!showDate_, 1);
  else if (command == kShowTimeCommand) SetShowTime(!showTime_, 1);
  else return false;
  return true;
}

void CKvzStatusBar::ShowContextMenu(const QPoint& globalPoint) {
  const auto& sources = GetStatusBarSources();
  if (sources.macroActive && sources.macroActive()) return;
  const ResourceModule* module = GetResourceModule();
  const auto bytes = module ? module->Find(RT_MENU, ResourceId(kStatusBarMenu)) : std::nullopt;
  const auto menu = bytes ? ParseMenuTemplate(*bytes) : std::nullopt;
  // A missing module, resource or unparsable template all end here, and no menu appears.
  if (!menu || menu->items.empty()) return;
  QMenu* shown = BuildPopupMenu(menu->items.front(), HWND(this));
  if (!shown) return;
  CheckMenuItem(shown, kShowDateCommand, showDate_ != 0);
  CheckMenuItem(shown, kShowTimeCommand, showTime_ != 0);
  static const MenuPromptTable prompts;
  // The menu is the context object of the connection, so the handler goes when the menu is
  // deleted. Submenus and separators have no prompt and leave the pane as it is.
  QObject::connect(shown, &QMenu::hovered, shown, [this](QAction* action) {
    if (!frame_ || !action || action->menu() || action->isSeparator()) return;
    frame_->SetStatusPaneText(0, CommandPrompt(prompts, CommandOfAction(action), DefaultMenuPromptSources()));
  });
  const UINT command = TrackPopupMenu(shown, globalPoint.x(), globalPoint.y(), HWND(this), false);
  delete shown;
  // The last hovered item's prompt still stands in the message pane and has to be replaced, also
  // when nothing was chosen.
  if (frame_) frame_->ShowDefaultStatusText();
  OnBarCommand(command);
}

void CKvzStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto& sources = GetStatusBarSources();
  if ((sources.printPreviewActive && sources.printPreviewActive()) || (sources.frameBusy && sources.frameBusy())) return;
  QLabel* user = PaneLabel(this, 1);
  const bool onUser = user && user->geometry().contains(event->position().toPoint());
  // Login needs an open folder with extra users and the user's own text in the pane; a double
  // click on other text there falls through to the help contents. An unset embeddedEditing source
  // counts as not editing.
  if (frame_ && FolderIsOpen && extraUsers_ > 0 && GetPaneText(1) == UserPaneText() && onUser &&
      !(sources.embeddedEditing && sources.embeddedEditing())) {
    frame_->PostMessage(WM_COMMAND, kLoginCommand);
    return;
  }
  if (frame_) frame_->PostMessage(WM_COMMAND, kHelpContentsCommand);
  CStatusBar::mouseDoubleClickEvent(event);
}

void CKvzStatusBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) ShowContextMenu(event->globalPosition().toPoint());
  CStatusBar::mousePressEvent(event);
}

void CKvzStatusBar::resizeEvent(QResizeEvent* event) {
  CStatusBar::resizeEvent(event);
  PlaceBusyAnimation();
}

namespace {


constexpr const char* kBarStateSection = "Toolbars";

}  // namespace

// Null also when the frame's bar is of another class.
CKvzStatusBar* FrameStatusBar(CMainFrame& frame) { return dynamic_cast<CKvzStatusBar*>(frame.StatusBar()); }

// Each seam keeps its earlier handler and calls it first. A second call would wrap the handlers
// again, so the bar would be loaded and saved twice; a later plain assignment to a seam would drop
// the bar's part.
void InstallStatusBar() {
  StatusBarSources& sources = GetStatusBarSources();
  sources.extraUserCount = [] { return MultiUserFolder; };
  sources.macroActive = [] {
    const MacroRecorderState state = CurrentMacroRecorderState();
    return state.playing || state.recording;
  };
  sources.printPreviewActive = &PrintPreviewActive;
  sources.frameBusy = [] { return IsMainFrameBusy() != 0; };

  // The bar's settings go with the bar state of the tool bars.
  auto restoreBarState = Seams().restoreBarState;
  Seams().restoreBarState = [restoreBarState](CMainFrame& frame, const char* section) {
    if (restoreBarState) restoreBarState(frame, section);
    CKvzStatusBar* bar = FrameStatusBar(frame);
    if (!bar) return;
    // A null or empty section name means the default one, the same that saving uses.
    const std::string prefix = section && section[0] ? section : kBarStateSection;
    if (TheApp) bar->LoadSettings(AppBarProfile(TheApp->Profile()), prefix);
    else bar->LoadSettings(MemoryBarProfile(), prefix);
  };
  auto saveBars = Seams().saveBars;
  Seams().saveBars = [saveBars](CMainFrame& frame) {
    if (saveBars) saveBars(frame);
    CKvzStatusBar* bar = FrameStatusBar(frame);
    if (!bar || !TheApp) return;
    AppBarProfile profile(TheApp->Profile());
    // Order matters: the tool bars have written their list above, this adds the bar's section
    // after theirs, and SaveSettings then finds it.
    bar->AddToBarState(profile, kBarStateSection);
    bar->SaveSettings(profile, kBarStateSection);
  };
  // Modal work pauses the busy animation with the bars' own.
  auto pauseAnimations = Seams().pauseAnimations;
  Seams().pauseAnimations = [pauseAnimations](bool pause) {
    if (pauseAnimations) pauseAnimations(pause);
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    if (CKvzStatusBar* bar = frame ? FrameStatusBar(*frame) : nullptr) {
      if (pause) bar->PauseBusyAnimation();
      else bar->ResumeBusyAnimation();
    }
  };
}
