/*
 * Keeps a bar's name, size, colour and visibility wish in plain members and moves them to and from
 * two stores: a CToolbarInfo record through GetInfo and SetInfo, and a profile section found by
 * bar id. Button pictures are cut from one strip and cached by button index; a change of size or
 * buttons rebuilds the cache, and the event filter paints from it. Command rules, texts and the
 * refusal sound come through the shared ToolbarSeams, whose functions may be unset and are tested
 * before a call.
 */
#include "toolbars/crv_tool_bar.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "toolbars/bar_profile.h"
#include "toolbars/button_drawing.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QToolButton>
#include <cstdio>

int MainFrameStartupFlag = 0;

// The instance is made on first use and handed out by reference, so a function assigned to it
// later is seen by the next call.
ToolbarSeams& GetToolbarSeams() {
  static ToolbarSeams seams;
  return seams;
}

// An unset text function and an empty answer are treated alike: both give the fallback.
std::string BarText(int number, const char* fallback) {
  const auto& text = GetToolbarSeams().text;
  std::string found = text ? text(number) : std::string();
  return found.empty() ? std::string(fallback) : found;
}

int BarMessageBox(HWND owner, const std::string& text, UINT style) {
  const CWinApp* app = AfxGetApp();
  return ::MessageBox(owner, text, app ? app->m_pszAppName : std::string(), style);
}

namespace {

constexpr int kDefaultBarNameText = 34213;
constexpr const char* kDefaultBarName = "Crv Toolbar";
constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";

}  // namespace

// The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
QColor BarColour(uint32_t rgb) {
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

// "Open a file\nOpen" gives "Open"; a text without a line break counts as a prompt alone and gives
// an empty tip.
std::string TipOfCommand(unsigned command) {
  const auto& text = GetToolbarSeams().commandText;
  if (!text) return {};
  const std::string full = text(command);
  const auto brk = full.find('\n');
  return brk == std::string::npos ? std::string() : full.substr(brk + 1);
}

CCrvToolBar::CCrvToolBar(unsigned barId, QWidget* owner) : CToolBar(owner), barId_(barId), name_(BarText(kDefaultBarNameText, kDefaultBarName)) {
  setObjectName(QStringLiteral("Bar%1").arg(barId));
  SetDlgCtrlID(HWND(this), static_cast<int>(barId));
  setWindowTitle(AnsiToQString(name_));
}

CCrvToolBar::~CCrvToolBar() = default;

// The object name and the control id are both derived from the bar id, so the three must change
// together.
void CCrvToolBar::SetBarId(unsigned barId) {
  barId_ = barId;
  setObjectName(QStringLiteral("Bar%1").arg(barId));
  SetDlgCtrlID(HWND(this), static_cast<int>(barId));
}

void CCrvToolBar::SetSizeCode(int sizeCode) { SetButtonSize(CToolbarInfo::GetButtonPixels(sizeCode)); }

// The new size is stored before the pictures are rebuilt because RefreshButtonPictures reads
// pixels_.
int CCrvToolBar::SetButtonSize(int pixels) {
  const int previous = pixels_;
  pixels_ = pixels;
  setIconSize(QSize(pixels, pixels));
  RefreshButtonPictures();
  updateGeometry();
  return previous;
}

// Does nothing here. LoadSettings passes the saved size through this virtual call, so a derived
// bar decides whether to take it.
int CCrvToolBar::ApplySizeCode(int) { return 0; }

void CCrvToolBar::SetTooltips(bool on) { tooltips_ = on; }

int CCrvToolBar::GetSizeCode() const { return pixels_ == 16 ? kSizeStandard : pixels_ == 24 ? kSizeLarge : kSizeExtraLarge; }

// Records the size without rescaling pictures or buttons; SetButtonSize does that. Codes other
// than 0 and 1 store 32.
void CCrvToolBar::StoreSizeCode(int sizeCode) { pixels_ = sizeCode == 0 ? 16 : sizeCode == 1 ? 24 : 32; }

// While renaming is off the name stays as it is, and the returned text is then the current name.
std::string CCrvToolBar::SetName(const std::string& name) {
  std::string previous = name_;
  if (!nameTitle_) return previous;
  name_ = name;
  setWindowTitle(AnsiToQString(name_));
  return previous;
}

bool CCrvToolBar::SetNameTitle(bool on) {
  const bool previous = nameTitle_;
  nameTitle_ = on;
  return previous;
}

bool CCrvToolBar::EnableBackgroundColor(bool on) {
  const bool previous = backgroundEnabled_;
  backgroundEnabled_ = on;
  return previous;
}

// An unchanged colour returns early, which spares a repaint; the value returned is still the
// previous colour, as the two are equal.
uint32_t CCrvToolBar::SetBackgroundColor(uint32_t colour) {
  if (colour == background_) return colour;
  const uint32_t previous = background_;
  background_ = colour;
  update();
  return previous;
}

// During start-up the window's own state does not yet tell the wish, so the stored flag answers;
// afterwards the window does.
bool CCrvToolBar::IsWantVisible() const {
  if (MainFrameStartupFlag) return wantVisible_;
  return !isHidden();
}

void CCrvToolBar::setVisible(bool visible) {
  // Only a show or hide of the bar itself is the user's wish; a hidden parent
  // never reaches here.
  wantVisible_ = visible;
  CToolBar::setVisible(visible);
}

// With prefix "Main" the count is read from "Main-Summary", then "Main-Bar0", "Main-Bar1" and so
// on are searched for this bar's id. A missing count reads as 0 and gives an empty result.
std::string CCrvToolBar::FindStateSection(const BarProfile& profile, const std::string& prefix) const {
  const int count = profile.GetInt(prefix + kSummarySuffix, kBarCountValue, 0);
  for (int i = 0; i < count; ++i) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, kBarSectionFormat, i);
    const std::string section = prefix + suffix;
    const int id = profile.GetInt(section, kBarIdValue, 0);
    if (id != 0 && static_cast<unsigned>(id) == barId_) return section;
  }
  return {};
}

int CCrvToolBar::GetInfo(CToolbarInfo& info) const {
  info.Reset();
  info.name = name_;
  info.barId = barId_;
  // The record gets what the window shows now, not the wish in wantVisible_.
  info.visible = isHidden() ? 0 : 1;
  info.tooltips = HasTooltips() ? 1 : 0;
  info.sizeCode = GetSizeCode();
  info.buttonPixels = pixels_;
  info.docked = isFloating() ? 0 : 1;
  info.changed = 0;
  info.inWindow = inWindow_ ? 1 : 0;
  info.nameChangeable = nameTitle_ ? 1 : 0;
  info.custom = custom_ ? 1 : 0;
  info.backgroundColourEnabled = backgroundEnabled_ ? 1 : 0;
  info.backgroundColour = background_;
  return 1;
}

int CCrvToolBar::SetInfo(const CToolbarInfo& info) {
  // SetName runs before nameTitle_ is replaced, so the bar's old setting decides whether the
  // record's name is taken.
  SetName(info.name);
  StoreSizeCode(info.sizeCode);
  SetTooltips(info.tooltips != 0);
  nameTitle_ = info.nameChangeable != 0;
  custom_ = info.custom != 0;
  if (wantVisible_ != (info.visible != 0)) {
    // The view bar's visibility belongs to the view-bar placement, not to it.
    if (barId_ != kSharedViewBarId) setVisible(info.visible != 0);
    // Set again outside the condition above so that the shared view bar, whose window is left
    // alone, still records the wish.
    wantVisible_ = info.visible != 0;
  }
  if (inWindow_ != (info.inWindow != 0)) inWindow_ = info.inWindow != 0;
  if (backgroundEnabled_) SetBackgroundColor(info.backgroundColour);
  return 1;
}

int CCrvToolBar::SaveSettings(BarProfile& profile, const std::string& prefix) {
  const std::string section = FindStateSection(profile, prefix);
  // Values are added only to a section that already carries this bar's id. Without one nothing is
  // written, and the result is still 1.
  if (section.empty()) return 1;
  CToolbarInfo info;
  GetInfo(info);
  profile.WriteString(section, "Name", name_);
  profile.WriteString(section, "Tooltips", HasTooltips() ? kYes : kNo);
  profile.WriteString(section, "Size", CToolbarInfo::SizeText(info.sizeCode));
  profile.WriteString(section, "Position", info.PositionText());
  profile.WriteString(section, "Want Visible", IsWantVisible() ? kYes : kNo);
  if (backgroundEnabled_) profile.WriteInt(section, "Background Color", static_cast<int32_t>(background_));
  return 1;
}

int CCrvToolBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const std::string section = FindStateSection(profile, prefix);
  // A bar unknown to the saved state starts with tool tips on, the large size requested and the
  // wish to be visible.
  if (section.empty()) {
    SetTooltips(true);
    ApplySizeCode(kSizeLarge);
    inWindow_ = false;
    wantVisible_ = true;
    SetBackgroundColor(background_);
    return 1;
  }
  // The stored name applies to every bar, whether or not users may rename it.
  const bool nameTitle = SetNameTitle(true);
  SetName(profile.GetString(section, "Name", name_));
  // Puts back the rename setting that was lifted for the stored name.
  SetNameTitle(nameTitle);
  SetTooltips(SameTextIgnoringCase(profile.GetString(section, "Tooltips", kYes), kYes));
  const std::string size = profile.GetString(section, "Size", kSizeUnknownText);
  // A missing size reads as the unknown text and so falls back to large, the same as a stored
  // unknown.
  ApplySizeCode(SameTextIgnoringCase(size, kSizeUnknownText) ? kSizeLarge : CToolbarInfo::SizeFromText(size));
  inWindow_ = false;
  // Only the wish is restored here; the window is neither shown nor hidden.
  wantVisible_ = SameTextIgnoringCase(profile.GetString(section, "Want Visible", kYes), kYes);
  if (backgroundEnabled_)
    SetBackgroundColor(static_cast<uint32_t>(
        profile.GetInt(section, "Background Color", static_cast<int32_t>(background_))));
  return 1;
}

// The buttons must exist before the loop, which looks up their actions and widgets, and the strip
// must be stored before the pictures are cut from it.
void CCrvToolBar::SetBitmapButtons(const std::vector<unsigned>& commands, const QImage& strip, int stripPixels) {
  std::vector<UINT> ids(commands.begin(), commands.end());
  SetButtons(ids);
  strip_ = strip;
  stripPixels_ = stripPixels;
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id == 0) continue;
    QAction* action = GetButtonAction(i);
    const std::string tip = TipOfCommand(id);
    // A command without a tip is labelled with its number.
    action->setText(tip.empty() ? QString::number(id) : AnsiToQString(tip));
    action->setToolTip(action->text());
    // The filter is what lets eventFilter paint the button and hold back its tool tip.
    if (QWidget* button = widgetForAction(action)) button->installEventFilter(this);
  }
  RefreshButtonPictures();
}

void CCrvToolBar::RefreshButtonPictures() {
  // The cache has an entry for separators too, so a button's index can be used on it directly.
  pictures_.assign(static_cast<std::size_t>(GetCount()), QImage());
  int picture = 0;
  const int pixels = pixels_ > 0 ? pixels_ : 16;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemID(i) == 0) continue;
    // The strip holds no squares for separators, so its counter moves on for real buttons alone:
    // with commands 10, 0, 11 the button at index 2 gets square 1.
    pictures_[static_cast<std::size_t>(i)] = ScaleButtonBitmap(strip_, picture++, stripPixels_, pixels);
    if (QWidget* button = widgetForAction(GetButtonAction(i))) {
      // The margin leaves room for the edges around the picture: 16 pixels make a button of 23 by
      // 22.
      button->setFixedSize(pixels + 7, pixels + 6);
      button->update();
    }
  }
}

int CCrvToolBar::ButtonFromPoint(const QPoint& point) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemID(i) != 0 && actionGeometry(GetButtonAction(i)).contains(point)) return i;
  return -1;
}

// Answers 1 when the button under the point takes drops, otherwise 0; CanDropOnCommand is virtual
// and refuses unless a derived bar overrides it.
int CCrvToolBar::QueryDrop(const QPoint& point) {
  const int index = ButtonFromPoint(point);
  return index < 0 ? 0 : CanDropOnCommand(GetItemID(index)) ? 1 : 0;
}

int CCrvToolBar::Drop(const QPoint& point) {
  const int index = ButtonFromPoint(point);
  return index < 0 ? 0 : DropOnCommand(GetItemID(index));
}

void CCrvToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  // The base update goes first so that a refusal below has the last word. The loop disables
  // buttons but does not enable them.
  CToolBar::OnUpdateCmdUI(target, disableIfNoHandler);
  const auto& allowed = GetToolbarSeams().commandAllowed;
  if (!allowed) return;
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id != 0 && allowed(id) == 0) GetButtonAction(i)->setEnabled(false);
  }
}

bool CCrvToolBar::CommandMayRun(UINT command) {
  const ToolbarSeams& seams = GetToolbarSeams();
  // Only 0 refuses; -1, meaning no rule, lets the command run just as 1 does.
  if (seams.commandAllowed && seams.commandAllowed(command) == 0) {
    if (seams.refuse) seams.refuse();
    return false;
  }
  return true;
}

bool CCrvToolBar::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  if (!button) return CToolBar::eventFilter(watched, event);
  // Swallowing the event keeps the tip from appearing while the action keeps its text.
  if (event->type() == QEvent::ToolTip && !tooltips_) return true;
  if (event->type() != QEvent::Paint) return CToolBar::eventFilter(watched, event);
  // The action's data holds the command id, which leads back to the button index and so to the
  // cached picture.
  const int index = CommandToIndex(button->defaultAction() ? button->defaultAction()->data().toUInt() : 0);
  QPainter painter(button);
  const ButtonLook look = ButtonLookOf(*button);
  const QImage picture = index >= 0 && index < static_cast<int>(pictures_.size()) ? pictures_[static_cast<std::size_t>(index)] : QImage();
  DrawBitmapButton(painter, button->rect(), picture, look);
  // Reporting the paint as handled stops the button from drawing its own face over this one.
  return true;
}

void CCrvToolBar::paintEvent(QPaintEvent* event) {
  // The background is filled first because the base class paints over it.
  if (backgroundEnabled_) {
    QPainter painter(this);
    painter.fillRect(rect(), BarColour(background_));
  }
  CToolBar::paintEvent(event);
}
