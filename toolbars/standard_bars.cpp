/*
 * Fills and paints two toolbars of the main window. A size code picks a bitmap set, and the set
 * picks both the command list and the picture strip of the Standard bar; its alert is a flag
 * flipped by outside ticks and turned into inverted pixels in the paint filter. The Status
 * Indicator bar counts starts not yet stopped, and its animation calls end in Play or Show, which
 * set the open clip, frame counter and timer that painting depends on. Its clip numbers stay 0
 * until SetButtonSize has run.
 */
#include "toolbars/standard_bars.h"

#include "platform/ui/drawing_context.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int kSmallSet = 360, kLargeSet = 227, kExtraLargeSet = 226;

// The Status Indicator's clips (animation resources) by size.
struct LogoClips {
  // In pixels: bar is the fixed size of the whole widget, animation the area of the picture inside
  // it.
  QSize bar, animation;
  int busy, firstStill, secondStill;
};
constexpr int kAnimationControlLeft = 7, kAnimationControlTop = 6;

// Only 16 has a row of its own; any other size, 24 as well as 32, gets the larger pictures.
LogoClips ClipsFor(int pixels) {
  if (pixels == 16) return {{36, 32}, {22, 22}, 421, 423, 424};
  return {{45, 40}, {32, 32}, 409, 422, 425};
}

}  // namespace

// A strip is as tall as one of its square pictures, so the height tells the size: a 24-pixel strip
// asked for as 16 gives an empty image instead of wrongly cut buttons.
QImage BitmapSet(int set, int pixels) {
  QImage strip = BitmapResource(set);
  return strip.height() == pixels ? strip : QImage();
}

QImage BitmapResource(int number) {
  HBITMAP bitmap = LoadBitmap(nullptr, ResourceId(static_cast<uint32_t>(number)));
  if (!bitmap) return {};
  QImage image = bitmap->image;
  DeleteObject(bitmap);
  return image;
}

// The largest set's list leaves out 34665 and has a separator between 34143 and 10338; set 227
// shares the list of 360.
const std::vector<unsigned>& StandardBarCommands(int bitmapSet) {
  static const std::vector<unsigned> smaller = {33047, 33048, 0,     34111, 33054, 32984, 0,     32795, 33306, 0,
                                                33227, 33256, 32798, 10009, 34665, 0,     34143, 10338, 34106};
  static const std::vector<unsigned> largest = {33047, 33048, 0,     34111, 33054, 32984, 0, 32795, 33306, 0,
                                                33227, 33256, 32798, 10009, 0,     34143, 0, 10338, 34106};
  return bitmapSet == kExtraLargeSet ? largest : smaller;
}

int StandardBarBitmapSet(int sizeCode) {
  return sizeCode == kSizeStandard ? kSmallSet : sizeCode == kSizeLarge ? kLargeSet : kExtraLargeSet;
}

PhoneLogBar::PhoneLogBar(QWidget* owner) : CCrvToolBar(kStandardBarId, owner) {}

int PhoneLogBar::ApplySizeCode(int sizeCode) {
  const int set = StandardBarBitmapSet(sizeCode);
  const int pixels = CToolbarInfo::GetButtonPixels(sizeCode);
  SetBitmapButtons(StandardBarCommands(set), BitmapSet(set, pixels), pixels);
  SetSizeCode(sizeCode);
  repaint();
  return 1;
}

// An unset hook does not block: without userMayUseWordProcessor or activeViewKind that test is
// skipped.
bool PhoneLogBar::CanDropOnCommand(unsigned command) {
  if (command != kWordProcessorButton) return false;
  if (userMayUseWordProcessor && !userMayUseWordProcessor()) return false;
  return !(activeViewKind && activeViewKind() == kEmailViewKind);
}

int PhoneLogBar::DropOnCommand(unsigned command) {
  if (!CanDropOnCommand(command)) return 0;
  if (postCommand) postCommand(kDroppedEntryToWordProcessor);
  return 1;
}

// Only the change from on to off repaints; after switching on, the first inversion waits for the
// next PaintAlert.
void PhoneLogBar::SetAlerting(bool on) {
  const bool was = alerting_;
  alerting_ = on;
  if (was && !on) {
    inverted_ = false;
    repaint();
  }
}

void PhoneLogBar::PaintAlert(int secondOfMinute) {
  if (!alerting_) return;
  inverted_ = !inverted_;
  // With two ticks a second, both ticks of second 20 leave the button plain, and the first tick of
  // second 21 inverts it again.
  if (secondOfMinute % 20 == 0) inverted_ = false;
  const int index = CommandToIndex(kPhoneLogButton);
  if (QWidget* button = index >= 0 ? widgetForAction(GetButtonAction(index)) : nullptr) button->repaint();
}

bool PhoneLogBar::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = CCrvToolBar::eventFilter(watched, event);
  auto* button = qobject_cast<QToolButton*>(watched);
  // The base class has painted the button by now, so the inversion lies over the finished picture:
  // XOR with white turns a channel of 200 into 55.
  if (handled && inverted_ && event->type() == QEvent::Paint && button && button->defaultAction() &&
      button->defaultAction()->data().toUInt() == kPhoneLogButton) {
    QPainter painter(button);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(button->rect(), Qt::white);
  }
  return handled;
}

LogoBar::LogoBar(QWidget* owner) : CCrvToolBar(kStatusIndicatorBarId, owner) {
  setMovable(true);
  frameTimer_.setInterval(100);
  connect(&frameTimer_, &QTimer::timeout, this, [this] {
    ++frame_;
    update();
  });
}

int LogoBar::SetButtonSize(int pixels) {
  const int previous = CCrvToolBar::SetButtonSize(pixels);
  const LogoClips clips = ClipsFor(pixels);
  barSize_ = clips.bar;
  animationSize_ = clips.animation;
  busyClip_ = clips.busy;
  firstStillClip_ = clips.firstStill;
  secondStillClip_ = clips.secondStill;
  // The clip numbers have just changed with the size. Without reopening, openClip_ would still
  // name a clip of the old size, and paintEvent would no longer recognise the first still.
  if (animating_) Play(busyClip_);
  else Show(firstStillShown_ ? firstStillClip_ : secondStillClip_);
  setFixedSize(barSize_);
  updateGeometry();
  repaint();
  return previous;
}

int LogoBar::ApplySizeCode(int sizeCode) {
  SetSizeCode(sizeCode);
  return 0;
}

int LogoBar::GetInfo(CToolbarInfo& info) const {
  CCrvToolBar::GetInfo(info);
  info.tooltipsChangeable = 0;
  return 1;
}

uint32_t LogoBar::SetBackgroundColor(uint32_t) {
  if (animating_) Play(busyClip_);
  // The pictures are drawn for a black ground, whatever colour is asked for.
  return CCrvToolBar::SetBackgroundColor(0);
}

// Starts nest, and each needs its own StopAnimation. The first still counts as shown from here on,
// because it is what the last stop puts up.
void LogoBar::StartAnimation() {
  ++busyCount_;
  animating_ = true;
  firstStillShown_ = true;
  Play(busyClip_);
}

void LogoBar::StopAnimation() {
  // After two starts the first stop lowers the count to 1 and the clip runs on; the second reaches
  // 0 and shows the still.
  if (--busyCount_ != 0) return;
  Show(firstStillClip_);
  animating_ = false;
  paused_ = false;
}

void LogoBar::PauseAnimation() {
  if (!animating_) return;
  // Show halts the timer but keeps the same clip number open, which is what ResumeAnimation plays
  // again, from frame 0.
  Show(openClip_);
  paused_ = true;
}

void LogoBar::ResumeAnimation() {
  if (!paused_) return;
  Play(openClip_);
  paused_ = false;
}

void LogoBar::OpenFirstClip() {
  if (firstStillShown_) return;
  Show(firstStillClip_);
  firstStillShown_ = true;
}

void LogoBar::OpenSecondClip() {
  Show(secondStillClip_);
  firstStillShown_ = false;
}

const char* LogoBar::MakerPage() { return "https://www.corvantix.example/"; }

void LogoBar::Play(int clip) {
  openClip_ = clip;
  playing_ = true;
  frame_ = 0;
  frameTimer_.start();
  update();
}

void LogoBar::Show(int clip) {
  openClip_ = clip;
  playing_ = false;
  frameTimer_.stop();
  frame_ = 0;
  update();
}

void LogoBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // No clip files ship with the program: the animation is drawn. A turning arc
  // while busy; a still globe otherwise, brighter for the first still.
  const QRect area(kAnimationControlLeft, kAnimationControlTop, animationSize_.width(), animationSize_.height());
  painter.setRenderHint(QPainter::Antialiasing);
  const bool bright = openClip_ == firstStillClip_ || playing_;
  painter.setPen(QPen(bright ? QColor(80, 160, 255) : QColor(60, 90, 140), 2));
  painter.drawEllipse(area.adjusted(2, 2, -2, -2));
  if (playing_) {
    painter.setPen(QPen(QColor(255, 200, 40), 3));
    // Qt takes angles in sixteenths of a degree. The quarter arc moves 30 degrees a frame, so
    // twelve frames of 100 ms make one turn: frame 13 gives 390 % 360 = 30.
    painter.drawArc(area.adjusted(2, 2, -2, -2), (frame_ * 30 % 360) * 16, 90 * 16);
  } else {
    painter.drawLine(area.center().x(), area.top() + 2, area.center().x(), area.bottom() - 2);
    painter.drawLine(area.left() + 2, area.center().y(), area.right() - 2, area.center().y());
  }
}

void LogoBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const auto& open = GetToolbarSeams().openWebAddress;
    if (open) open(MakerPage());
  }
  CCrvToolBar::mouseReleaseEvent(event);
}
