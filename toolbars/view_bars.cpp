#include "toolbars/view_bars.h"

#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/menu_template.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/menus.h"
#include "framework/base_documents.h"
#include "toolbars/bar_profile.h"
#include "toolbars/button_drawing.h"
#include "toolbars/standard_bars.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <utility>

namespace {

constexpr int kViewBarNameText = 34304;
constexpr const char* kToolbarPosition = "Toolbar";
// The requests a view sends its bar, as a tool-bar control numbers them.
constexpr UINT kEnableButton = 1025;
constexpr UINT kPressButton = 1027;
constexpr UINT kLayoutBar = 1057;
constexpr UINT kSetStyle = 1080;
constexpr UINT kGetStyle = 1081;
// The shared bar without a data window: Column Setup and Search All Fields, the
// pictures of the Address Book's bitmap.
const std::vector<std::int32_t> kIdleCommands = {0, 33202, 33404};
constexpr int kIdleBitmap = 204;

QAbstractButton* ButtonOf(QWidget* bar, WPARAM command) {
  return bar->findChild<QAbstractButton*>(QString::number(static_cast<unsigned>(command)));
}

// The placement menu: the program's menu 264, or the same two items where the
// resource module is not loaded.
std::optional<MenuItem> PlacementMenu() {
  const ResourceModule* module = GetResourceModule();
  const auto bytes = module ? module->Find(RT_MENU, ResourceId(kViewBarMenu)) : std::nullopt;
  const auto menu = bytes ? ParseMenuTemplate(*bytes) : std::nullopt;
  if (menu && !menu->items.empty()) return menu->items.front();
  MenuItem popup;
  popup.kind = MenuItem::Kind::kPopup;
  MenuItem inWindows, inToolbar;
  inWindows.id = kViewBarInWindowsCommand;
  inWindows.text = "Show View Bar in Each &Window";
  inToolbar.id = kViewBarInToolbarCommand;
  inToolbar.text = "Show View Bar in a &Toolbar";
  popup.items = {inWindows, inToolbar};
  return popup;
}

}  // namespace

unsigned ShowViewBarMenu(QPoint screen, bool inWindows, HWND target) {
  const auto popup = PlacementMenu();
  if (!popup) return 0;
  QMenu* shown = BuildPopupMenu(*popup, target);
  if (!shown) return 0;
  CheckMenuItem(shown, kViewBarInWindowsCommand, inWindows);
  CheckMenuItem(shown, kViewBarInToolbarCommand, !inWindows);
  const UINT command = TrackPopupMenu(shown, screen.x(), screen.y(), target, true);
  delete shown;
  return command;
}

// ---- ViewBarHost -------------------------------------------------------------------------

namespace {

// Where the row's first shown widget begins (the row's own right end if none).
int FirstWidgetLeft(const QHBoxLayout* row) {
  for (int i = 0; i < row->count(); ++i)
    if (QWidget* widget = row->itemAt(i)->widget(); widget && !widget->isHidden()) return widget->x();
  return row->geometry().right();
}

}  // namespace

ViewBarHost::ViewBarHost(QWidget* view) : QWidget(view), view_(view), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(4, 2, 4, 2);
  row_->setSpacing(4);
  setObjectName(QStringLiteral("ViewBar"));
  // The views paint no background of their own: without this the bar's free part
  // keeps whatever a window moved over it left there.
  setAutoFillBackground(true);
  // Held by the shared bar, the bar still goes with its view.
  if (view)
    connect(view, &QObject::destroyed, this, [this, view] {
      if (parentWidget() != view) deleteLater();
    });
}

LRESULT ViewBarHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kLayoutBar:
      FitIndent();
      if (auto* view = dynamic_cast<CBaseView*>(view_.data()); view && parentWidget() == view) {
        setGeometry(0, 0, view->width(), view->GetViewBarHeight());
        raise();
      }
      return 0;
    case kEnableButton:
      if (QAbstractButton* button = ButtonOf(this, wParam)) {
        button->setEnabled(lParam != 0);
        return 1;
      }
      return 0;
    case kPressButton:
      if (QAbstractButton* button = ButtonOf(this, wParam)) {
        button->setDown(lParam != 0);
        return 1;
      }
      return 0;
    case kSetStyle:
      tooltips_ = (static_cast<unsigned>(lParam) & kViewBarTooltipStyle) != 0;
      return 0;
    case kGetStyle: return tooltips_ ? kViewBarTooltipStyle : 0;
    default: return DefWindowProc(HWND(this), message, wParam, lParam);
  }
}

void ViewBarHost::setVisible(bool visible) {
  QWidget::setVisible(visible && (shared_ || GetViewBarInWindows() == 1));
}

void ViewBarHost::SetButtonPictures(const std::vector<std::int32_t>& commands, const QImage& strip, int pixels) {
  picturesTried_ = true;
  pixels_ = pixels > 0 ? pixels : 16;
  pictures_.clear();
  const int stripPixels = strip.height();
  int index = 0;
  for (const std::int32_t command : commands) {
    if (command == 0) continue;
    const QImage picture = ScaleButtonBitmap(strip, index++, stripPixels, pixels_);
    if (!picture.isNull()) pictures_[command] = picture;
  }
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) FitButton(button);
  update();
}

bool ViewBarHost::LoadDocumentPictures(int pixels) {
  pixels_ = pixels > 0 ? pixels : 16;
  auto* view = dynamic_cast<CBaseView*>(view_.data());
  CBaseOleDocument* document = view ? view->GetBaseDocument() : nullptr;
  const int id = document ? document->GetViewBarBitmap(pixels) : 0;
  const QImage strip = id ? BitmapResource(id) : QImage();
  if (strip.isNull()) return false;
  picturesTried_ = true;
  SetButtonPictures(document->GetViewBarButtons(), strip, pixels);
  return true;
}

void ViewBarHost::SetButtonPixels(int pixels) {
  if (pixels <= 0 || pixels == pixels_) return;
  pixels_ = pixels;
  if (picturesTried_) LoadDocumentPictures(pixels);
}

QImage ViewBarHost::PictureOf(std::int32_t command) const {
  const auto found = pictures_.find(command);
  return found == pictures_.end() ? QImage() : found->second;
}

bool ViewBarHost::SetActiveLook(bool allowed) {
  const bool previous = std::exchange(activeLook_, allowed);
  if (previous != allowed) update();
  return previous;
}

void ViewBarHost::FitButton(QAbstractButton* button) const {
  bool numbered = false;
  const std::int32_t command = button->objectName().toInt(&numbered);
  if (!numbered || !pictures_.count(command)) return;
  if (button->toolTip().isEmpty()) button->setToolTip(button->text());
  button->setFixedSize(pixels_ + 7, pixels_ + 6);
}

std::function<bool(const ViewBarHost&)>& ViewBarHost::ActiveLookApplies() {
  static std::function<bool(const ViewBarHost&)> applies;
  return applies;
}

std::function<bool(const ViewBarHost&)>& ViewBarHost::IconApplies() {
  static std::function<bool(const ViewBarHost&)> applies;
  return applies;
}

void ViewBarHost::ShowLook(bool active) {
  if (active == lookShown_) return;
  if (active) {
    plainPalette_ = palette();
    QPalette caption = plainPalette_;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      caption.setColor(group, QPalette::Window, plainPalette_.color(QPalette::Active, QPalette::Highlight));
      caption.setColor(group, QPalette::WindowText, plainPalette_.color(QPalette::Active, QPalette::HighlightedText));
    }
    lookShown_ = true;
    setPalette(caption);
  } else {
    lookShown_ = false;
    setPalette(plainPalette_);
  }
}

std::vector<QRect> ViewBarHost::ButtonRuns() const {
  std::vector<QRect> runs;
  QRect run;
  auto close = [&] {
    if (!run.isNull()) runs.push_back(run);
    run = QRect();
  };
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* widget = row_->itemAt(i)->widget();
    if (!widget || widget->isHidden()) continue;
    bool numbered = false;
    widget->objectName().toInt(&numbered);
    if (qobject_cast<QAbstractButton*>(widget) && numbered) run = run.united(widget->geometry());
    else close();
  }
  close();
  return runs;
}

void ViewBarHost::DrawRunFrames(QPainter& painter) const {
  // Each run of buttons sits on a raised plate of the button face, so that the
  // buttons read as buttons on the caption colour.
  const QPalette& colours = plainPalette_;
  for (const QRect& run : ButtonRuns()) {
    const QRect plate = run.adjusted(-3, -2, 3, 2);
    painter.fillRect(plate, colours.color(QPalette::Active, QPalette::Button));
    painter.setPen(colours.color(QPalette::Active, QPalette::Light));
    painter.drawLine(plate.topRight(), plate.topLeft());
    painter.drawLine(plate.topLeft(), plate.bottomLeft());
    painter.setPen(colours.color(QPalette::Active, QPalette::Dark));
    painter.drawLine(plate.bottomLeft(), plate.bottomRight());
    painter.drawLine(plate.bottomRight(), plate.topRight());
  }
}

void ViewBarHost::DrawViewIcon(QPainter& painter, bool active) const {
  auto* view = dynamic_cast<CBaseView*>(view_.data());
  const CBaseOleDocument* document = view ? view->GetBaseDocument() : nullptr;
  if (!document) return;
  constexpr long kMagenta = 0x00FF00FF;
  const int normal = document->GetViewBitmap(0);
  const QImage icon = normal > 0 ? BitmapResource(normal) : QImage();
  // The view in use shows its icon in the frame of the alternate picture.
  if (active) {
    const int framed = document->GetViewBitmap(1);
    const QImage frame = framed > 0 ? BitmapResource(framed) : QImage();
    if (!frame.isNull()) DrawTransparentBitmap(painter, frame, 0, 0, kMagenta);
  }
  if (!icon.isNull()) DrawTransparentBitmap(painter, icon, 4, 4, kMagenta);
}

void ViewBarHost::FitIndent() {
  const int left = IconApplies() && IconApplies()(*this) ? kIconIndent + 4 : 4;
  QMargins margins = row_->contentsMargins();
  if (margins.left() == left) return;
  margins.setLeft(left);
  row_->setContentsMargins(margins);
}

void ViewBarHost::paintEvent(QPaintEvent* event) {
  // Among the panes of one window the bar of the view in use wears the caption
  // colour; a bar whose view no longer owns the view bar is drawn plainly.
  const bool active = activeLook_ && ActiveLookApplies() && ActiveLookApplies()(*this);
  ShowLook(active);
  // The background was filled before the look changed: fill it again in the
  // colour of the look now in force.
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
  if (active) DrawRunFrames(painter);
  // Whether the pane's icon applies can change after the bar was last laid out
  // (its view goes into the split window when a folder is opened again): the row
  // makes room for the icon before the icon is drawn over its first label.
  FitIndent();
  if (IconApplies() && IconApplies()(*this) && FirstWidgetLeft(row_) >= kIconIndent) DrawViewIcon(painter, active);
}

bool ViewBarHost::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded)
    if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  if (event->type() == QEvent::ToolTip && !tooltips_) return true;
  return QWidget::event(event);
}

bool ViewBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && !tooltips_) return true;
  if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
    // The pictures are the document's, read once the view has its document.
    if (!picturesTried_ && (event->type() == QEvent::Polish || event->type() == QEvent::Show))
      LoadDocumentPictures(pixels_);
    if (event->type() == QEvent::Polish) FitButton(button);
    if (event->type() == QEvent::Paint) {
      bool numbered = false;
      const QImage picture = PictureOf(button->objectName().toInt(&numbered));
      if (numbered && !picture.isNull()) {
        QPainter painter(button);
        const ButtonLook look = ButtonLookOf(*button);
        DrawBitmapButton(painter, button->rect(), picture, look);
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Escape leaves the bar, shared or a window's own, for the main window: a
    // combo or button of the bar would otherwise keep the keyboard.
    if (QWidget* frame = window()) frame->setFocus();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ViewBarHost::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  const HWND target = menuTarget ? menuTarget() : HWND(view_ ? view_->window() : window());
  ShowViewBarMenu(event->globalPosition().toPoint(), GetViewBarInWindows() == 1, target);
}

// ---- CMDIToolsBar ------------------------------------------------------------------------

CMDIToolsBar::CMDIToolsBar(QWidget* owner) : CCrvToolBar(kSharedViewBarId, owner) {
  SetName(BarText(kViewBarNameText, "View"));
  SetNameTitle(false);
  setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  slot_ = new QWidget(this);
  slot_->setObjectName(QStringLiteral("ViewBarSlot"));
  auto* layout = new QHBoxLayout(slot_);
  layout->setContentsMargins(0, 0, 0, 0);
  addWidget(slot_);
  MakeIdleBar();
}

void CMDIToolsBar::MakeIdleBar() {
  constexpr int kColumnsLabelText = 34305;
  auto* idle = new ViewBarHost(nullptr);
  idle->setParent(slot_);
  idle->setObjectName(QStringLiteral("IdleViewBar"));
  idle->SetShared(true);
  auto* label = new QLabel(AnsiToQString(BarText(kColumnsLabelText, "Columns:")), idle);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setEnabled(false);
  idle->Row()->addWidget(label);
  auto* combo = new QComboBox(idle);
  combo->setMinimumWidth(192);
  combo->setEnabled(false);
  idle->Row()->addWidget(combo);
  for (const std::int32_t command : kIdleCommands) {
    if (command == 0) continue;
    auto* button = new QToolButton(idle);
    button->setObjectName(QString::number(command));
    // The prompt's short form, after its line break, as the other view bars show.
    button->setText(AnsiToQString(ProgramString(command)).section('\n', -1));
    // Greyed, as a bar's button is whose command no window is there to run.
    button->setEnabled(false);
    idle->Row()->addWidget(button);
  }
  idle->Row()->addStretch(1);
  slot_->layout()->addWidget(idle);
  idle_ = idle;
  ShowIdlePictures();
}

void CMDIToolsBar::ShowIdlePictures() {
  const QImage strip = BitmapResource(kIdleBitmap);
  if (auto* idle = qobject_cast<ViewBarHost*>(idle_); idle && !strip.isNull())
    idle->SetButtonPictures(kIdleCommands, strip, ButtonPixels());
}

CMDIToolsBar::~CMDIToolsBar() {
  // The bar held belongs to its view, which may outlive this bar.
  GiveBack();
}

void CMDIToolsBar::GiveBack() {
  if (idle_) idle_->show();
  if (!held_) return;
  ViewBarHost* host = held_;
  held_ = nullptr;
  slot_->layout()->removeWidget(host);
  host->SetShared(false);
  QWidget* view = host->OwnerView();
  if (!view) {
    host->deleteLater();
    return;
  }
  host->setParent(view);
  host->setVisible(GetViewBarInWindows() == 1);
  if (auto* base = dynamic_cast<CBaseView*>(view)) base->LayoutViewBar();
}

void CMDIToolsBar::SetView(CBaseView* view) {
  if (view && view == bound_ && (held_ || GetViewBarInWindows() == 1)) return;
  GiveBack();
  bound_ = view;
  if (!view || GetViewBarInWindows() == 1) return;
  auto* host = qobject_cast<ViewBarHost*>(view->GetViewBar().widget());
  if (!host) return;
  idle_->hide();
  host->setParent(slot_);
  slot_->layout()->addWidget(host);
  host->SetShared(true);
  host->SetTooltips(HasTooltips());
  host->SetButtonPixels(ButtonPixels());
  host->show();
  held_ = host;
  view->LayoutView(view->width(), view->height());
}

CBaseView* CMDIToolsBar::ForgetView() {
  GiveBack();
  CBaseView* previous = bound_;
  bound_ = nullptr;
  return previous;
}

void CMDIToolsBar::SetPlacement(bool inWindows) {
  SetViewBarInWindows(inWindows ? 1 : 0);
  SetInWindow(inWindows);
  ForgetView();
  if (broadcast) broadcast(inWindows ? kViewBarsInWindows : kViewBarsInToolArea);
  if (!inWindows && activeView) SetView(activeView());
  QToolBar::setVisible(!inWindows && WantsVisible());
}

int CMDIToolsBar::ApplySizeCode(int sizeCode) {
  SetSizeCode(sizeCode);
  if (held_) held_->SetButtonPixels(ButtonPixels());
  ShowIdlePictures();
  return 1;
}

int CMDIToolsBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const int result = CCrvToolBar::LoadSettings(profile, prefix);
  const std::string section = FindStateSection(profile, prefix);
  // A first start keeps the view bars in each window.
  const bool inWindows = section.empty() || profile.GetString(section, "Position", kToolbarPosition) != kToolbarPosition;
  SetViewBarInWindows(inWindows ? 1 : 0);
  SetInWindow(inWindows);
  return result;
}

int CMDIToolsBar::GetInfo(CToolbarInfo& info) const {
  const int result = CCrvToolBar::GetInfo(info);
  info.inWindow = GetViewBarInWindows() == 1 ? 1 : 0;
  return result;
}

int CMDIToolsBar::SetInfo(const CToolbarInfo& info) {
  const bool inWindows = GetViewBarInWindows() == 1;
  const int result = CCrvToolBar::SetInfo(info);
  if ((info.inWindow != 0) != inWindows) SetPlacement(info.inWindow != 0);
  if (broadcast) {
    if (GetViewBarInWindows() == 1) broadcast(kViewBarsInWindows);
    broadcast(HasTooltips() ? kToolTipsOn : kToolTipsOff);
  }
  return result;
}

bool CMDIToolsBar::IsWantVisible() const {
  return GetViewBarInWindows() == 1 ? WantsVisible() : CCrvToolBar::IsWantVisible();
}

void CMDIToolsBar::SetTooltips(bool on) {
  CCrvToolBar::SetTooltips(on);
  if (held_) held_->SetTooltips(on);
}

void CMDIToolsBar::contextMenuEvent(QContextMenuEvent* event) {
  ShowViewBarMenu(event->globalPos(), GetViewBarInWindows() == 1, HWND(parentWidget() ? parentWidget() : window()));
}
