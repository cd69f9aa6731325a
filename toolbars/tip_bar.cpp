/*
 * Runs two tool bars. The first shows tip text in a read-only box beside a picture that answers
 * clicks: a click calls a callback for the next tip, and SetTipText puts text in the box,
 * remembers its kind and decides whether a general tip comes too soon after the last. Size changes
 * pass through SetButtonSize, which stores the new dimensions before PlaceTipBox fits the font and
 * the scroll bar to them. The second bar lists command buttons and translates an entry dropped on
 * a button into the command to send, after checking that the drop is allowed.
 */
#include "toolbars/tip_bar.h"

#include "platform/codepage/cp1252.h"
#include "toolbars/button_drawing.h"
#include "toolbars/standard_bars.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTipPictureResource = 408;
constexpr int kTipFontText = 34371;
constexpr int kPictureLeft = 4, kPictureTop = 2;
// The bulb answers clicks within this rectangle, whatever the picture's size.
const QRect kBulbArea(QPoint(4, 2), QPoint(26, 26));
constexpr int kSmallFontPixels = 10, kLargeFontPixels = 14, kLeastFontPixels = 7;
// 13 March 1970, 07:00: long before any tip, so the first general tip shows.
constexpr int64_t kLongAgo = 6159600;

// The size is in pixels, not points, because the box heights are pixels too and two lines must fit
// whatever the screen's resolution.
QFont TipFont(int pixels) {
  QFont font(AnsiToQString(BarText(kTipFontText, "MS Sans Serif")));
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

struct TipBarLayout {
  int pixels;
  QSize bar, box;
  bool large;
};

// Sizes other than 16 and 32 share the default: 24 gives a 350 by 40 bar with a 315 by 32 box.
TipBarLayout LayoutFor(int pixels) {
  switch (pixels) {
    case 16: return {16, {350, 32}, {315, 26}, false};
    case 32: return {32, {430, 40}, {395, 32}, true};
    default: return {pixels, {350, 40}, {315, 32}, true};
  }
}

}  // namespace

// The picture is loaded before PlaceTipBox runs, since its width sets the box's left edge. The
// first hint goes straight into the box, so it neither counts as a shown tip nor starts the
// waiting time for general tips.
MainToolBar::MainToolBar(QWidget* owner) : CCrvToolBar(kSmartTipBarId, owner), lastTipTime_(kLongAgo) {
  clock = [] { return static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()); };
  smallFont_ = TipFont(kSmallFontPixels);
  largeFont_ = TipFont(kLargeFontPixels);
  LoadPicture();
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("crvSmartTipPanel"));
  panel_->installEventFilter(this);
  addWidget(panel_);
  tipBox_ = new QTextEdit(panel_);
  tipBox_->setObjectName(QString::number(kTipBoxId));
  tipBox_->setReadOnly(true);
  // Two lines of the tip fit the box's height: no room is lost above and below them.
  tipBox_->document()->setDocumentMargin(0);
  // The scroll bar stays visible and is only enabled or disabled, so the text's width, and with it
  // the wrapping, does not change from tip to tip.
  tipBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tipBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tipBox_->setPlainText(AnsiToQString(BarText(kFirstHintText, "")));
  tipBox_->installEventFilter(this);
  PlaceTipBox();
}

void MainToolBar::LoadPicture() {
  picture_ = BitmapResource(kTipPictureResource);
  if (panel_) panel_->update();
}

void MainToolBar::PlaceTipBox() {
  panel_->setFixedSize(barSize_);
  if (tipBox_) {
    tipBox_->setGeometry(picture_.width() + 7, 3, tipBoxSize_.width(), tipBoxSize_.height());
    // The box is as high as two lines of the face it was drawn for; a face with
    // more leading shows a line and a half, the tip cut off mid-sentence, so the
    // size steps down until two whole lines fit.
    QFont font = ButtonPixels() == 16 ? smallFont_ : largeFont_;
    // With a box 26 high, a frame of 1 and no margin, 24 pixels remain; a line spacing of 12.3
    // rounds up to 13, two lines need 26, and the font steps down. At kLeastFontPixels it stops,
    // even if two lines still do not fit.
    const int room = tipBoxSize_.height() - 2 * tipBox_->frameWidth() -
                     2 * static_cast<int>(tipBox_->document()->documentMargin());
    while (font.pixelSize() > kLeastFontPixels && 2 * std::ceil(QFontMetricsF(font).lineSpacing()) > room)
      font.setPixelSize(font.pixelSize() - 1);
    tipBox_->setFont(font);
    tipBox_->show();
    UpdateTipScrollBar();
  }
  updateGeometry();
}

int MainToolBar::SetButtonSize(int pixels) {
  const int previous = CCrvToolBar::SetButtonSize(pixels);
  const TipBarLayout layout = LayoutFor(pixels);
  barSize_ = layout.bar;
  tipBoxSize_ = layout.box;
  // The box keeps its text: only its place and font change.
  PlaceTipBox();
  if (auto* frame = parentWidget()) frame->updateGeometry();
  repaint();
  return previous;
}

int MainToolBar::ApplySizeCode(int sizeCode) {
  SetSizeCode(sizeCode);
  return 0;
}

uint32_t MainToolBar::SetBackgroundColor(uint32_t colour) {
  // The bulb's grey follows the current 3-D colours.
  LoadPicture();
  return CCrvToolBar::SetBackgroundColor(colour);
}

// Lets the bar shrink along its length until little more than the bulb is left: the area's right
// edge is 26, so the limit is 34 pixels.
QSize MainToolBar::minimumSizeHint() const {
  const QSize full = CCrvToolBar::minimumSizeHint();
  const int bulb = kBulbArea.right() + 8;
  return orientation() == Qt::Horizontal ? QSize(std::min(full.width(), bulb), full.height())
                                         : QSize(full.width(), std::min(full.height(), bulb));
}

// Reads the font really in use, so a large font that PlaceTipBox stepped down from 14 to 10 counts
// as small.
bool MainToolBar::UsesLargeFont() const { return tipBox_ && tipBox_->font().pixelSize() > kSmallFontPixels; }

// An unforced general tip that comes too early is dropped, not kept for later. Forced tips and
// other kinds pass at once, yet they too restart the waiting time. Without a clock no time seems
// to pass.
void MainToolBar::SetTipText(const std::string& text, bool force, int kind) {
  if (text.empty()) return;
  const int64_t now = clock ? clock() : lastTipTime_;
  if (!force && kind == kGeneralTip && now - lastTipTime_ < kTipSpacingSeconds) return;
  if (!tipBox_) return;
  lastTipTime_ = now;
  tipBox_->setPlainText(AnsiToQString(text));
  tipKind_ = kind;
  ++tipsShown_;
  UpdateTipScrollBar();
}

std::string MainToolBar::TipText() const { return tipBox_ ? QStringToAnsi(tipBox_->toPlainText()) : std::string(); }

bool MainToolBar::TipScrollEnabled() const { return tipBox_ && tipBox_->verticalScrollBar()->isEnabled(); }

void MainToolBar::UpdateTipScrollBar() {
  if (!tipBox_) return;
  // Lines as the box wraps them: two fit, a third needs the scroll bar.
  // The width the text gets beside the scroll bar, whether or not the box is
  // shown yet.
  QTextDocument* document = tipBox_->document();
  const int frame = 2 * tipBox_->frameWidth();
  // A box 315 wide with a frame of 1 and a scroll bar of 16 leaves 297 pixels for the text.
  document->setTextWidth(std::max(1, tipBoxSize_.width() - frame - tipBox_->verticalScrollBar()->sizeHint().width()));
  // Asking for the size makes Qt finish the layout; before that the line counts below could be out
  // of date.
  document->documentLayout()->documentSize();
  int lines = 0;
  // A block is a paragraph, which may wrap: one of two lines and one of a single line make three,
  // and an empty one still takes a line.
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
  tipBox_->verticalScrollBar()->setEnabled(lines > 2);
}

// Ctrl asks for a general tip whatever is shown. Otherwise the next tip is of the kind last shown;
// with no kind yet, the view is asked first, and a general tip follows if it has none to give.
void MainToolBar::ClickAt(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  if (!kBulbArea.contains(point)) return;
  if (modifiers & Qt::ControlModifier) {
    if (showNextFrameTip) showNextFrameTip(kGeneralTip);
  } else if (tipKind_ != kNoTipKind) {
    if (showNextFrameTip) showNextFrameTip(tipKind_);
  } else if (!(showNextViewTip && showNextViewTip())) {
    if (showNextFrameTip) showNextFrameTip(kGeneralTip);
  }
}

bool MainToolBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_) {
    if (event->type() == QEvent::Paint) {
      QPainter painter(panel_);
      // The ground is filled first because the picture is drawn with a transparent colour;
      // returning true then keeps the panel's own painting from running.
      painter.fillRect(panel_->rect(), HasBackgroundColor() ? BarColour(BackgroundColor()) : palette().button().color());
      if (!picture_.isNull()) DrawTransparentBitmap(painter, picture_, kPictureLeft, kPictureTop, kCornerPixelColour);
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && kBulbArea.contains(mouse->position().toPoint())) {
        ClickAt(mouse->position().toPoint(), mouse->modifiers());
        return true;
      }
    }
  }
  // Escape is consumed here even when no focusMainWindow is set, so the text box does not see it.
  if (watched == tipBox_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (focusMainWindow) focusMainWindow();
    return true;
  }
  return CCrvToolBar::eventFilter(watched, event);
}

// ---- The Action bar -------------------------------------------------------------------------

namespace {

constexpr unsigned kPhoneButton = 32794, kTimerButton = 34146, kSendMailButton = 34147, kLetterButton = 33314,
                   kFaxButton = 33315, kNoteButton = 33403, kEnvelopeButton = 33311, kLabelButton = 33312;
// The E-mail window's view kind: nothing dropped on the bar reaches it.
constexpr int kEmailKind = 10;

}  // namespace

const std::vector<unsigned>& ActionBarCommands() {
  // The zeros stand between the groups of buttons and are no commands; ActionDropCommand answers 0
  // for them.
  static const std::vector<unsigned> commands = {kPhoneButton,  kTimerButton, 0,          kSendMailButton, kLetterButton,
                                                 kFaxButton,    kNoteButton,  0,          kEnvelopeButton, kLabelButton};
  return commands;
}

int ActionBarBitmapSet(int sizeCode) { return sizeCode == kSizeStandard ? 256 : sizeCode == kSizeLarge ? 257 : 258; }

// A result of 0 means that the button takes no drops, which CanDropOnCommand relies on.
unsigned ActionDropCommand(unsigned button) {
  // The phone and the timer are the older core's commands for a dropped entry.
  switch (button) {
    case kPhoneButton: return 10212;
    case kTimerButton: return 10237;
    case kSendMailButton:
    case kLetterButton:
    case kFaxButton:
    case kNoteButton:
    case kEnvelopeButton:
    case kLabelButton: return button;
    default: return 0;
  }
}

FrameToolBar::FrameToolBar(QWidget* owner) : CCrvToolBar(kActionBarId, owner) {}

int FrameToolBar::ApplySizeCode(int sizeCode) {
  const int pixels = CToolbarInfo::GetButtonPixels(sizeCode);
  SetBitmapButtons(ActionBarCommands(), BitmapSet(ActionBarBitmapSet(sizeCode), pixels), pixels);
  SetSizeCode(sizeCode);
  return 1;
}

// A missing callback counts differently by case: without activeViewKind the drop is not blocked,
// but without mailSystemsInstalled or userMayAddNotes the mail or note button refuses it.
bool FrameToolBar::CanDropOnCommand(unsigned command) {
  if (activeViewKind && activeViewKind() == kEmailKind) return false;
  if (ActionDropCommand(command) == 0) return false;
  if (command == kSendMailButton) return mailSystemsInstalled && mailSystemsInstalled();
  if (command == kNoteButton) return userMayAddNotes && userMayAddNotes();
  return true;
}

// Checks again by itself, so callers need not ask first. A drop on 32794 sends 10212, while one on
// 33315 sends 33315 itself; a refused drop sends nothing and returns 0.
int FrameToolBar::DropOnCommand(unsigned command) {
  if (!CanDropOnCommand(command)) return 0;
  if (sendCommand) sendCommand(ActionDropCommand(command));
  return 1;
}
