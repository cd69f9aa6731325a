#include "toolbars/frame_bars.h"

#include "core/checked_format.h"
#include "toolbars/bar_profile.h"
#include "toolbars/custom_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <QEvent>
#include <QMainWindow>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int kStandardNameText = 34215;
constexpr int kStatusIndicatorNameText = 34497;
constexpr int kCustomNameText = 34218;
constexpr int kIconBarNameText = 34214;
constexpr int kActionNameText = 34216;
constexpr int kSmartTipNameText = 34498;
constexpr int kFormattingNameText = 34240;

// Qt's window state is kept as hexadecimal text in parts short enough for a
// profile value.
constexpr const char* kLayoutPartsValue = "Layout Parts";
constexpr const char* kLayoutPartValue = "Layout %d";
constexpr int kLayoutPartLength = 1000;

std::string SideText(Qt::ToolBarArea area) {
  switch (area) {
    case Qt::LeftToolBarArea: return "Left";
    case Qt::RightToolBarArea: return "Right";
    case Qt::BottomToolBarArea: return "Bottom";
    default: return "Top";
  }
}

// Wraps the bar rows once the frame's events are handled, after any change of
// the frame's size or of its bars' layout.
class BarRowWatcher : public QObject {
 public:
  BarRowWatcher(QMainWindow& frame, FrameBars& bars) : bars_(bars) { frame.installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if ((e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        bars_.WrapBarRows();
      });
    }
    return false;
  }

 private:
  FrameBars& bars_;
  bool pending_ = false;
};

}  // namespace

int ClampCustomBarCount(int stored) { return std::clamp(stored, 0, kMaxCustomBars); }

FrameBars::FrameBars(QMainWindow& frame) : frame_(frame), wrapWatcher_(new BarRowWatcher(frame, *this)) {}

FrameBars::~FrameBars() = default;

void FrameBars::WrapBarRows() {
  std::vector<QToolBar*> wanted;
  const int spacing = std::max(0, frame_.style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent));
  for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea}) {
    // The area's shown bars in their order: row by row, left to right.
    std::vector<QToolBar*> bars;
    for (QToolBar* bar : frame_.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      if (frame_.toolBarArea(bar) == area && !bar->isFloating() && bar->isVisibleTo(&frame_)) bars.push_back(bar);
    std::stable_sort(bars.begin(), bars.end(), [](const QToolBar* a, const QToolBar* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    int used = 0;
    for (QToolBar* bar : bars) {
      const bool ownBreak =
          frame_.toolBarBreak(bar) && std::find(wrapBreaks_.begin(), wrapBreaks_.end(), bar) == wrapBreaks_.end();
      const int width = bar->sizeHint().width() + spacing;
      if (ownBreak) {
        used = 0;
      } else if (used > 0 && used + width > frame_.width()) {
        wanted.push_back(bar);
        used = 0;
      }
      used += width;
    }
  }
  std::erase_if(wrapBreaks_, [](const QPointer<QToolBar>& bar) { return !bar; });
  std::vector<QToolBar*> held(wrapBreaks_.begin(), wrapBreaks_.end());
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  if (held == wanted) return;
  SetWrapBreaks(false);
  wrapBreaks_.assign(wanted.begin(), wanted.end());
  SetWrapBreaks(true);
}

void FrameBars::SetWrapBreaks(bool on) {
  for (QToolBar* bar : wrapBreaks_) {
    if (!bar || frame_.toolBarBreak(bar) == on) continue;
    if (on) frame_.insertToolBarBreak(bar);
    else frame_.removeToolBarBreak(bar);
  }
}

bool FrameBars::CreateToolbars(const BarProfile& profile, const std::string& prefix) {
  MainFrameStartupFlag = 1;
  standard_ = new PhoneLogBar(&frame_);
  standard_->SetName(BarText(kStandardNameText, "Standard"));
  standard_->SetNameTitle(false);
  standard_->setAllowedAreas(Qt::AllToolBarAreas);

  statusIndicator_ = new LogoBar(&frame_);
  statusIndicator_->SetName(BarText(kStatusIndicatorNameText, "Status Indicator"));
  statusIndicator_->SetNameTitle(false);
  statusIndicator_->setAllowedAreas(Qt::AllToolBarAreas);

  iconBar_ = new CCrvIconBar(&frame_);
  iconBar_->SetSizeCode(kSizeExtraLarge);
  iconBar_->SetName(BarText(kIconBarNameText, "Icon Bar"));
  iconBar_->SetNameTitle(false);
  iconBar_->setAllowedAreas(Qt::AllToolBarAreas);

  viewBar_ = new CMDIToolsBar(&frame_);

  action_ = new FrameToolBar(&frame_);
  action_->SetName(BarText(kActionNameText, "Action"));
  action_->SetNameTitle(false);
  action_->setAllowedAreas(Qt::AllToolBarAreas);

  format_ = new FormatBar(&frame_);
  format_->SetName(BarText(kFormattingNameText, "Formatting"));
  format_->SetNameTitle(false);
  format_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  format_->ApplySizeCode(kSizeStandard);
  if (!format_->InitControls()) return false;

  smartTip_ = new MainToolBar(&frame_);
  smartTip_->SetName(BarText(kSmartTipNameText, "Smart Tip"));
  smartTip_->SetNameTitle(false);
  smartTip_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);

  const int count = ClampCustomBarCount(profile.GetInt(prefix + kSummarySuffix, kCustomBarCountValue, 0));
  for (int n = 1; n <= count; ++n) customBars_.emplace_back(NewCustomBar(n));
  DockToolbarsInitially();
  return true;
}

CUserBar* FrameBars::NewCustomBar(int n) {
  auto* bar = new CUserBar(kFirstCustomBarId + static_cast<unsigned>(n) - 1, &frame_);
  bar->SetButtonSize(24);
  bar->Reload();
  bar->SetName(FormatText(BarText(kCustomNameText, "Custom %d").c_str(), n));
  bar->SetNameTitle(true);
  bar->setAllowedAreas(Qt::AllToolBarAreas);
  return bar;
}

CUserBar* FrameBars::AddCustomBar() {
  if (CustomBars().size() >= static_cast<std::size_t>(kMaxCustomBars)) return nullptr;
  CUserBar* bar = NewCustomBar(static_cast<int>(CustomBars().size()) + 1);
  customBars_.emplace_back(bar);
  frame_.addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

void FrameBars::RemoveCustomBar(CCrvToolBar* bar) {
  std::erase_if(customBars_, [bar](const QPointer<CCrvToolBar>& held) { return !held || held == bar; });
  frame_.removeToolBar(bar);
  delete bar;
}

void FrameBars::TakeOverOutsideButtons(BarProfile& profile, const std::string& prefix, bool savedState) {
  const UserBarSeams& seams = GetUserBarSeams();
  const std::string summary = prefix + kSummarySuffix;
  // The single-value buttons of earlier versions, offered once where no bar
  // state was saved yet.
  if (!savedState && seams.oldButtonValue && !seams.oldButtonValue(1).empty() &&
      profile.GetInt(summary, kOldButtonsOfferedValue, 0) == 0) {
    std::vector<std::string> lines;
    for (int n = 1;; ++n) {
      const std::string text = seams.oldButtonValue(n);
      if (text.empty()) break;
      CustomButton button;
      if (ParseOldButton(text.substr(0, 150), button)) lines.push_back(DescribeButton(button));
    }
    profile.WriteInt(summary, kOldButtonsOfferedValue, 1);
    if (!lines.empty() && seams.acceptPlantedButtons && seams.acceptPlantedButtons(lines)) {
      int counter = 0;
      CUserBar* bar = nullptr;
      while ((bar = AddCustomBar()) && !bar->MigrateIniButtons(counter, true)) {
      }
      if (bar && bar->Buttons().empty()) RemoveCustomBar(bar);
      for (CCrvToolBar* custom : CustomBars())
        if (auto* user = qobject_cast<CUserBar*>(custom)) ShowBar(user, true);
    }
  }
  if (profile.SubSections(kThirdPartySection).empty()) return;
  const std::vector<CCrvToolBar*> custom = CustomBars();
  CUserBar* first = custom.empty() ? AddCustomBar() : qobject_cast<CUserBar*>(custom.front());
  if (!first) return;
  first->LoadThirdPartyButtons(profile);
  if (first->Buttons().empty()) RemoveCustomBar(first);
  else ShowBar(first, true);
}

void FrameBars::DockToolbarsInitially() {
  frame_.addToolBar(Qt::TopToolBarArea, standard_);
  for (CCrvToolBar* bar : CustomBars()) {
    frame_.addToolBar(Qt::TopToolBarArea, bar);
    bar->QToolBar::setVisible(false);
  }
  frame_.addToolBar(Qt::TopToolBarArea, action_);
  frame_.addToolBar(Qt::TopToolBarArea, format_);
  frame_.addToolBar(Qt::TopToolBarArea, smartTip_);
  frame_.addToolBar(Qt::TopToolBarArea, statusIndicator_);
  frame_.addToolBar(Qt::TopToolBarArea, viewBar_);
  viewBar_->QToolBar::setVisible(false);
  frame_.addToolBar(Qt::LeftToolBarArea, iconBar_);
}

std::vector<CCrvToolBar*> FrameBars::CustomBars() const {
  std::vector<CCrvToolBar*> bars;
  for (const auto& bar : customBars_)
    if (bar) bars.push_back(bar);
  return bars;
}

std::vector<CCrvToolBar*> FrameBars::AllBars() const {
  std::vector<CCrvToolBar*> bars;
  if (standard_) bars.push_back(standard_);
  if (statusIndicator_) bars.push_back(statusIndicator_);
  if (iconBar_) bars.push_back(iconBar_);
  if (viewBar_) bars.push_back(viewBar_);
  if (action_) bars.push_back(action_);
  if (format_) bars.push_back(format_);
  if (smartTip_) bars.push_back(smartTip_);
  for (CCrvToolBar* bar : CustomBars()) bars.push_back(bar);
  return bars;
}

CCrvToolBar* FrameBars::FindBar(unsigned id) const {
  for (CCrvToolBar* bar : AllBars())
    if (bar->BarId() == id) return bar;
  return nullptr;
}

void FrameBars::ShowBar(CCrvToolBar* bar, bool show) {
  if (!bar) return;
  bar->SetWantVisible(show);
  if (!showingAllowed_) show = false;
  if (bar == viewBar_ && GetViewBarInWindows() == 1) show = false;
  if (show && hideFloating_ && bar->isFloating()) {
    if (std::find(heldBack_.begin(), heldBack_.end(), bar->BarId()) == heldBack_.end())
      heldBack_.push_back(bar->BarId());
    show = false;
  }
  // The base's own show: the wish was recorded above and stays as asked.
  bar->QToolBar::setVisible(show);
}

void FrameBars::ShowHeldBackBars() {
  if (!hideFloating_) return;
  hideFloating_ = false;
  const std::vector<unsigned> ids = std::exchange(heldBack_, {});
  for (unsigned id : ids)
    if (CCrvToolBar* bar = FindBar(id)) ShowBar(bar, true);
}

void FrameBars::ShowBarsAsWanted(bool allow) {
  showingAllowed_ = allow;
  for (CCrvToolBar* bar : AllBars()) {
    // A custom bar without buttons would show as an empty strip.
    if (bar->IsCustomBar() && bar->GetButtonCount() == 0) continue;
    // A bar held back until the frame is restored is hidden, not unwanted.
    const bool heldBack = std::find(heldBack_.begin(), heldBack_.end(), bar->BarId()) != heldBack_.end();
    ShowBar(bar, heldBack || bar->IsWantVisible());
  }
}

void FrameBars::LoadToolbarState(const BarProfile& profile, const std::string& prefix) {
  // Until the bars are shown below, their wishes are their own values, not what
  // restoring Qt's state (which records every bar hidden) did to their windows.
  MainFrameStartupFlag = 1;
  const std::string summary = prefix + kSummarySuffix;
  const int parts = profile.GetInt(summary, kLayoutPartsValue, 0);
  std::string hex;
  for (int i = 0; i < parts; ++i) hex += profile.GetString(summary, FormatText(kLayoutPartValue, i), "");
  const QByteArray state = QByteArray::fromHex(QByteArray::fromStdString(hex));
  // A damaged state is refused by Qt as a whole: the first docking stays.
  if (!state.isEmpty()) frame_.restoreState(state);
  for (CCrvToolBar* bar : AllBars()) bar->LoadSettings(profile, prefix);
  // The indicator shows no title, whatever the state gave it.
  if (statusIndicator_) statusIndicator_->setWindowTitle(QString());
  for (CCrvToolBar* bar : AllBars()) {
    if (bar->IsCustomBar() && bar->GetButtonCount() == 0) continue;
    ShowBar(bar, bar->IsWantVisible());
  }
  // From here on a bar's visibility is the user's wish.
  MainFrameStartupFlag = 0;
  ShowBarsAsWanted(true);
}

void FrameBars::SaveToolbarState(BarProfile& profile, const std::string& prefix) {
  const std::vector<CCrvToolBar*> bars = AllBars();
  // Qt's state records every bar hidden, so that at the next start each bar's own
  // want-visible value decides; the bars are shown again before they write it.
  std::vector<bool> shown;
  // Rows wrapped for this frame's width are no part of the user's layout.
  SetWrapBreaks(false);
  for (CCrvToolBar* bar : bars) {
    shown.push_back(!bar->isHidden());
    bar->QToolBar::setVisible(false);
  }
  const std::string hex = frame_.saveState().toHex().toStdString();
  for (std::size_t i = 0; i < bars.size(); ++i)
    if (shown[i]) bars[i]->QToolBar::setVisible(true);
  SetWrapBreaks(true);

  const std::string summary = prefix + kSummarySuffix;
  // Sections past the bars there are now belong to deleted custom bars: they go
  // with their buttons.
  const int before = profile.GetInt(summary, kBarCountValue, 0);
  for (int i = static_cast<int>(bars.size()); i < before; ++i)
    profile.DeleteSection(prefix + FormatText(kBarSectionFormat, i));
  int parts = 0;
  for (std::size_t at = 0; at < hex.size(); at += kLayoutPartLength, ++parts)
    profile.WriteString(summary, FormatText(kLayoutPartValue, parts), hex.substr(at, kLayoutPartLength));
  profile.WriteInt(summary, kLayoutPartsValue, parts);
  profile.WriteInt(summary, kBarCountValue, static_cast<int>(bars.size() + otherStateBars_.size()));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::string section = prefix + FormatText(kBarSectionFormat, static_cast<int>(i));
    profile.WriteInt(section, kBarIdValue, static_cast<int>(bars[i]->BarId()));
    profile.WriteString(section, "Docking Side", SideText(frame_.toolBarArea(bars[i])));
    profile.WriteString(section, "Floating", bars[i]->isFloating() ? "Yes" : "No");
  }
  for (std::size_t i = 0; i < otherStateBars_.size(); ++i)
    profile.WriteInt(prefix + FormatText(kBarSectionFormat, static_cast<int>(bars.size() + i)), kBarIdValue,
                     static_cast<int>(otherStateBars_[i]));
  profile.WriteInt(summary, kCustomBarCountValue, static_cast<int>(CustomBars().size()));
  // While floating bars are held back for a minimised start, a bar's wish is its
  // own value, not its hidden window.
  const int startup = std::exchange(MainFrameStartupFlag, hideFloating_ ? 1 : MainFrameStartupFlag);
  for (CCrvToolBar* bar : bars) bar->SaveSettings(profile, prefix);
  MainFrameStartupFlag = startup;
}

bool FrameBars::OnBarToggle(unsigned id) {
  CCrvToolBar* bar = FindBar(id);
  if (!bar) return false;
  // While the view bars sit in each window the View bar cannot show: choosing it
  // brings the view bars into the tool-bar area, where it shows them.
  if (bar == viewBar_ && GetViewBarInWindows() == 1) {
    viewBar_->SetPlacement(false);
    ShowBar(bar, true);
    return true;
  }
  ShowBar(bar, bar->isHidden());
  return true;
}

bool FrameBars::IsBarShown(unsigned id) const {
  const CCrvToolBar* bar = FindBar(id);
  return bar && !bar->isHidden();
}

void FrameBars::FillToolbarsDialog(ToolbarsDialog& dialog) const {
  for (CCrvToolBar* bar : AllBars()) {
    auto info = std::make_unique<CToolbarInfo>();
    bar->GetInfo(*info);
    dialog.AddInfo(std::move(info));
  }
  dialog.SetCustomBarCount(static_cast<int>(CustomBars().size()));
}

void FrameBars::ApplyToolbarInfo(CCrvToolBar& bar, const CToolbarInfo& info) {
  const bool viewBarInWindows = &bar == viewBar_ && GetViewBarInWindows() == 1;
  if (info.sizeCode != bar.GetSizeCode()) bar.ApplySizeCode(info.sizeCode);
  bar.SetInfo(info);
  // A view bar that stays in each window neither shows nor hides here.
  const bool stillInWindows = &bar == viewBar_ && GetViewBarInWindows() == 1;
  if ((info.docked == 0) != bar.isFloating() && !stillInWindows) {
    // The tool tips stay as they were across the move.
    const bool tooltips = bar.HasTooltips();
    SetBarFloating(bar, info.docked == 0);
    bar.SetTooltips(tooltips);
  }
  if (!(viewBarInWindows && stillInWindows)) ShowBar(&bar, info.visible != 0);
  if (iconBar_) iconBar_->UpdateScrollArrows();
}

void FrameBars::SetBarFloating(CCrvToolBar& bar, bool floating) {
  if (bar.isFloating() == floating || frame_.toolBarArea(&bar) == Qt::NoToolBarArea) return;
  const bool shown = !bar.isHidden();
  if (floating) {
    // The bar stays in the frame's layout, as a bar dragged off it does, so that
    // the saved state records it floating and docking finds its side again.
    const QPoint at = bar.mapToGlobal(QPoint(0, 0)) + QPoint(0, bar.height() + 8);
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar.adjustSize();
    bar.move(at);
  } else {
    const Qt::ToolBarArea side = frame_.toolBarArea(&bar);
    bar.setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    frame_.addToolBar(side, &bar);
  }
  emit bar.topLevelChanged(floating);
  // Changing the window flags hides a widget: it shows as it was.
  bar.QToolBar::setVisible(shown);
}

bool FrameBars::ApplyToolbarsDialog(const ToolbarsDialog& dialog) {
  bool changed = false;
  for (CCrvToolBar* bar : AllBars()) {
    if (bar->IsCustomBar()) continue;
    if (const CToolbarInfo* info = dialog.GetChangedInfo(bar->BarId())) {
      ApplyToolbarInfo(*bar, *info);
      changed = true;
    }
  }
  if (!dialog.IsCustomChanged()) return changed;
  std::vector<unsigned> hadIds;
  for (CCrvToolBar* bar : CustomBars()) hadIds.push_back(bar->BarId());
  std::vector<QPointer<CCrvToolBar>> kept;
  for (const auto& bar : customBars_) {
    if (!bar) continue;
    if (dialog.IsDeletedBar(bar->BarId())) {
      frame_.removeToolBar(bar);
      delete bar.data();
      changed = true;
      continue;
    }
    if (const CToolbarInfo* info = dialog.GetChangedInfo(bar->BarId())) {
      ApplyToolbarInfo(*bar, *info);
      changed = true;
    }
    kept.push_back(bar);
  }
  customBars_ = kept;
  // Custom bar k keeps id 320 + k, so that the saved state finds it again.
  for (std::size_t k = 0; k < customBars_.size(); ++k)
    customBars_[k]->SetBarId(kFirstCustomBarId + static_cast<unsigned>(k));
  if (CreateAddedCustomBars(*this, dialog, hadIds) > 0) changed = true;
  return changed;
}
