/*
 * Lays out, draws and scrolls a column or row of picture buttons that open the program's windows
 * and take dragged rows. A canvas inside the tool bar holds the buttons and two scroll arrows, and
 * asks the bar for its size through a function. Changes of size, titles, mode or orientation run
 * the same path: pictures and titles if they differ, then the metrics, then the button positions,
 * then the arrows, each step reading what the one before it stored. A click or drop goes through
 * the bar's openWindow, which by default sends the command to the frame. Free functions hold the
 * tables and drop rules, apart from any widget.
 */
#include "toolbars/icon_bar.h"

#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "toolbars/bar_profile.h"
#include "toolbars/button_drawing.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace {

constexpr unsigned kAddressBook = 32814, kContacts = 34148, kFields = 34149, kNotes = 34150, kDocuments = 34151,
                   kOpportunities = 32825, kHotlist = 32815, kCalendar = 32816, kEmail = 34605, kJournal = 32817,
                   kExpenses = 32818, kPersonal = 32833;
constexpr int kEmailKind = 10, kAddressBookKind = 1, kContactsKind = 2, kRelatedEntriesKind = 11;
// Indexed by SizeIndex like each button's own pictures, so the order is 16, 24 and 32 pixels in
// both.
constexpr std::array<int, 3> kFrameBitmaps = {314, 315, 316};
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr const char* kShowTitleValue = "Show Title";
constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
// Every screen narrower than this shows the floating bar at one fixed height.
constexpr int kNarrowScreen = 800, kNarrowScreenHeight = 335;
// Serves as the arrow's size when its picture cannot be loaded; half of it is also part of the
// column's width.
constexpr int kArrowSize = 12;

// A size other than 16 or 24 takes the last set, so the result is always a valid index into the
// three-entry picture arrays.
int SizeIndex(int pixels) { return pixels == 16 ? 0 : pixels == 24 ? 1 : 2; }

// Gives a null image when the bitmap cannot be loaded, which the painting code tests for. The
// QImage shares its pixels by reference count, so the copy taken here outlives the deleted handle.
QImage LoadPicture(const ResourceId& id) {
  HBITMAP bitmap = LoadBitmap(nullptr, id);
  if (!bitmap) return {};
  QImage image = bitmap->image;
  DeleteObject(bitmap);
  return image;
}

QString TitleText(const IconTitle& title) { return AnsiToQString(BarText(title.id, title.fallback)); }


// True only when every bit asked for is set: with bits 0x3, a word of 0x1 or 0x2 fails and 0x7
// passes.
bool Has(unsigned word, unsigned bits) { return (word & bits) == bits; }

// A dragged row that an E-mail list may take: the user may read or file it in
// the window the button opens.
bool MailTest(const IconDropFacts& f, bool contacts) {
  if (f.activeViewKind != kEmailKind) return false;
  if (contacts && !(f.addressBookHasItems || f.contactsHasCurrent)) return false;
  // One bit from any of the three words opens the test, but the address book's 0x1 decides it. An
  // address book word of 0x1 with fields 0x4 passes; an address book word of 0x2 alone gets into
  // the branch and still fails.
  if ((f.addressBook & 0x2) || (f.fields & 0x6) || (f.documents & 0x2)) return (f.addressBook & 0x1) != 0;
  return false;
}

bool EntryTest(const IconDropFacts& f) {
  return (f.addressBookHasItems || f.contactsHasCurrent) && f.relatedEntriesTab;
}

// Where the buttons live: it paints the bar's colour and tells the bar's docking
// the size the buttons need.
class IconBarCanvas : public QWidget {
 public:
  // The hint is a function rather than a size, so each query reflects the bar's present mode,
  // titles and orientation.
  IconBarCanvas(CCrvIconBar& bar, std::function<QSize()> hint)
      : QWidget(&bar), bar_(bar), hint_(std::move(hint)) {
    // Expanding vertically lets the canvas take the whole height of a docked column; the down
    // arrow is placed from the canvas's bottom edge.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return hint_(); }
  // A row may not shrink below its full size. A column may shrink to one button, two arrows and 16
  // pixels: with 60-pixel buttons that is 60 + 24 + 16 = 100.
  QSize minimumSizeHint() const override {
    const QSize full = hint_();
    if (bar_.IsHorizontal()) return full;
    // Docked in a short frame, the column scrolls rather than losing buttons.
    return {full.width(), std::min(full.height(), bar_.Metrics().height + 2 * kArrowSize + 16)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BarColour(bar_.BackgroundColor()));
  }
  // A new height can cut off the last button or uncover it, so the arrows are judged again. The
  // call returns early while the bar is still being built.
  void resizeEvent(QResizeEvent*) override { bar_.UpdateScrollArrows(); }

 private:
  CCrvIconBar& bar_;
  std::function<QSize()> hint_;
};

// A scroll arrow: its normal, pressed and disabled pictures are named bitmaps.
class ArrowButton : public QAbstractButton {
 public:
  ArrowButton(const char* name, QWidget* parent) : QAbstractButton(parent) {
    // The text is not painted: it keeps the name, whose ending tells paintEvent which way to draw
    // the arrow when there is no picture.
    setText(QString::fromLatin1(name));
    const std::string base = name;
    normal_ = LoadPicture(ResourceId::Named(base + "U"));
    pressed_ = LoadPicture(ResourceId::Named(base + "D"));
    disabled_ = LoadPicture(ResourceId::Named(base + "X"));
    setFixedSize(normal_.isNull() ? QSize(kArrowSize, kArrowSize) : normal_.size());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QImage& picture = !isEnabled() ? disabled_ : isDown() ? pressed_ : normal_;
    if (!picture.isNull()) {
      painter.drawImage(0, 0, picture);
      return;
    }
    // Without its pictures the arrow still shows which way it goes.
    painter.setBrush(isEnabled() ? Qt::black : Qt::gray);
    const bool up = text().endsWith(QLatin1String("UP"));
    const int w = width(), h = height();
    const QPoint tip(w / 2, up ? 1 : h - 2);
    // The tip is one pixel from the edge the arrow points to, and the base two pixels from the
    // opposite edge. At 12 by 12 the up arrow has its tip at (6, 1) and its base from (1, 9) to
    // (10, 9).
    const QPoint points[] = {tip, QPoint(1, up ? h - 3 : 2), QPoint(w - 2, up ? h - 3 : 2)};
    painter.drawPolygon(points, 3);
  }

 private:
  QImage normal_, pressed_, disabled_;
};

}  // namespace

// The bar makes its buttons in this order and ApplyButtonSet pairs the two lists by index, so an
// entry's place here must match its button's. The order on screen comes from IconBarLayoutOrder
// instead.
const std::array<IconButtonDefinition, 12>& IconBarButtons() {
  static const std::array<IconButtonDefinition, 12> buttons = {{
      {kAddressBook, {34362, "Address Book"}, {34362, "Address Book"}, {34433, "Addr..."}, {286, 287, 289}},
      {kContacts, {34364, "Contacts"}, {34364, "Contacts"}, {34364, "Contacts"}, {290, 291, 292}},
      {kFields, {34365, "User-Defined Fields"}, {34389, "Fields"}, {34389, "Fields"}, {293, 294, 295}},
      {kNotes, {34366, "Notes"}, {34366, "Notes"}, {34366, "Notes"}, {296, 297, 298}},
      {kDocuments, {34367, "Documents"}, {34390, "Docu..."}, {34390, "Docu..."}, {311, 312, 313}},
      {kOpportunities, {34575, "Opportunities"}, {40047, "Opps..."}, {40047, "Opps..."}, {420, 421, 422}},
      {kHotlist, {34368, "Hotlist"}, {34368, "Hotlist"}, {34368, "Hotlist"}, {299, 300, 301}},
      {kCalendar, {34369, "Calendar"}, {34369, "Calendar"}, {34369, "Calendar"}, {302, 303, 304}},
      {kEmail, {34606, "E-mail"}, {34606, "E-mail"}, {34606, "E-mail"}, {426, 427, 428}},
      {kJournal, {34357, "Journal"}, {34357, "Journal"}, {34357, "Journal"}, {305, 306, 307}},
      {kExpenses, {34372, "Expenses"}, {34391, "Expe..."}, {34391, "Expe..."}, {308, 309, 310}},
      {kPersonal, {34676, "Personal"}, {34676, "Personal"}, {34675, "Pers..."}, {462, 463, 464}},
  }};
  return buttons;
}

// Only 16-pixel buttons with titles depend on the arrangement: a row gives the title one line and
// is 36 high, a column gives it two and is 44 high. ApplyButtonSet sets the matching number of
// lines.
IconButtonMetrics IconButtonSize(int pixels, bool titles, bool horizontal) {
  switch (pixels) {
    case 16: return titles ? IconButtonMetrics{44, horizontal ? 36 : 44} : IconButtonMetrics{32, 28};
    case 24: return titles ? IconButtonMetrics{64, 52} : IconButtonMetrics{40, 36};
    default: return titles ? IconButtonMetrics{64, 60} : IconButtonMetrics{48, 44};
  }
}

QSize IconBarRowSize(int buttonWidth, int pixels, bool titles, bool splitter, bool personal) {
  const int count = !splitter ? 10 : personal ? 5 : 7;
  int height = 0;
  switch (pixels) {
    case 16: height = titles ? 40 : 32; break;
    case 24: height = titles ? 56 : 40; break;
    case 32: height = titles ? 64 : 48; break;
    default: height = titles ? 72 : 56; break;
  }
  return {count * buttonWidth + 10, height};
}

// The Address Book is left out because LayoutOrder puts it in front. Each command listed must have
// an entry in IconBarButtons, since the buttons found for them are used without a null test.
std::vector<unsigned> IconBarLayoutOrder(bool splitter, bool personal) {
  if (!splitter)
    return {kContacts, kFields, kNotes, kDocuments, kOpportunities, kHotlist, kCalendar, kEmail, kJournal, kExpenses};
  std::vector<unsigned> order = {kOpportunities, kHotlist, kCalendar, kEmail};
  if (personal) {
    order.push_back(kPersonal);
  } else {
    order.push_back(kJournal);
    order.push_back(kExpenses);
  }
  return order;
}

// The kind is the index, so the table's order is part of its meaning and differs from the bar's: 5
// gives the Calendar and 6 the Hotlist. A kind below 0 or above 11 gives -1.
int IconBarCommandOfKind(int kind) {
  static constexpr int commands[] = {kAddressBook, kContacts, kFields,        kNotes, kDocuments, kCalendar,
                                     kHotlist,     kJournal,  kExpenses,      kOpportunities,       kEmail,
                                     kRelatedEntriesCommand};
  return kind >= 0 && kind < static_cast<int>(std::size(commands)) ? commands[kind] : -1;
}

// The look of a bar with no saved section. Without the splitter, a screen 800 wide gets 24-pixel
// pictures with titles, one 640 wide gets them without titles, and one 1024 wide gets 32 pixels
// with titles.
IconBarLook IconBarFirstLook(bool splitter, int screenWidth) {
  return {splitter || screenWidth >= 1024 ? 32 : 24, splitter || screenWidth >= 800};
}

// Decides from the facts alone, so asking changes nothing. The Address Book and Contacts fall back
// to MailTest when their own rule does not match; the Journal, Expenses and Personal buttons reach
// the default and refuse every drop.
bool IconButtonAcceptsDrop(unsigned command, const IconDropFacts& f) {
  const int source = f.sourceKind;
  switch (command) {
    case kAddressBook:
      if (Has(f.addressBook, 0x3) && source == kEmailKind) return true;
      return MailTest(f, false);
    case kContacts:
      // An E-mail row needs EntryTest as well, and a related entry is not taken by this rule at
      // all; both go on to MailTest below.
      if (Has(f.addressBook, 0x3)) {
        if (source == kEmailKind && EntryTest(f)) return true;
        if (source != kEmailKind && source != kRelatedEntriesKind) return true;
      }
      return MailTest(f, true);
    case kFields: return Has(f.fields, 0x3) && (f.fieldValues & 0x1) && source != kEmailKind;
    case kNotes: return Has(f.notes, 0x3) && source != kEmailKind;
    case kDocuments: return Has(f.documents, 0x3) && (source != kEmailKind || EntryTest(f));
    case kOpportunities: return Has(f.opportunities, 0x3) && source != kEmailKind;
    case kHotlist: return true;
    case kCalendar: return source != kEmailKind;
    case kEmail:
      return (source == kAddressBookKind || source == kContactsKind || source == kRelatedEntriesKind) && f.mailStoreOpen;
    default: return false;
  }
}

// ---- CCrvIconBarButton -------------------------------------------------------------------

CCrvIconBarButton::CCrvIconBarButton(const IconButtonDefinition& definition, CCrvIconBar& bar, QWidget* parent)
    : QAbstractButton(parent), definition_(definition), bar_(bar) {
  SetDlgCtrlID(HWND(this), static_cast<int>(definition.command));
  SetTitle(definition.title);
  // Starts with the 32-pixel set; ApplyButtonSet replaces it when the bar is given a size.
  SetBitmaps(definition.bitmaps[2], kFrameBitmaps[2], kMagenta);
  const std::string tip = TipOfCommand(definition.command);
  if (!tip.empty()) setToolTip(AnsiToQString(tip));
  // A click must not take the keyboard focus from the view the user is working in.
  setFocusPolicy(Qt::NoFocus);
}

void CCrvIconBarButton::SetBitmaps(int picture, int frame, uint32_t transparent) {
  picture_ = LoadPicture(ResourceId(static_cast<uint32_t>(picture)));
  frame_ = LoadPicture(ResourceId(static_cast<uint32_t>(frame)));
  transparent_ = transparent;
  // This only schedules a paint, so the bitmap size and title lines that ApplyButtonSet sets
  // straight afterwards are already in place when the button is drawn.
  update();
}

void CCrvIconBarButton::SetTitle(const IconTitle& title) {
  // The id stands for the text: the same id with a different fallback changes nothing.
  if (title.id == titleId_) return;
  titleId_ = title.id;
  setText(TitleText(title));
}

int CCrvIconBarButton::SetBitmapSize(int pixels) { return std::exchange(bitmapSize_, pixels); }
int CCrvIconBarButton::SetTitleLines(int lines) { return std::exchange(titleLines_, lines); }

void CCrvIconBarButton::SetCurrent(bool on) {
  current_ = on;
  repaint();
}

void CCrvIconBarButton::SetShowTitle(bool on) {
  showTitle_ = on;
  update();
}

void CCrvIconBarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const long transparent = static_cast<long>(transparent_);
  const int s = bitmapSize_;
  if (!current_) {
    if (!picture_.isNull()) DrawTransparentBitmap(painter, picture_, (width() - s) / 2, 5, transparent);
  } else {
    // The frame is taken as 8 pixels wider than the picture, 4 on each side, so the picture stays
    // where it was when the button becomes current. At width 64 and size 32, the plain picture is
    // at 16; the frame is at 12 and its picture at 12 + 4 = 16.
    const int x = (width() - s - 8) / 2;
    if (!frame_.isNull()) DrawTransparentBitmap(painter, frame_, x, 1, transparent);
    if (!picture_.isNull()) DrawTransparentBitmap(painter, picture_, x + 4, 5, transparent);
  }
  if (!showTitle_) return;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(12);
  // A font whose capitals would not leave room for the lines takes a smaller face.
  if (2 * QFontMetrics(font).boundingRect(QLatin1Char('M')).height() > titleLines_ * lineHeight_)
    font.setFamily(QStringLiteral("Small Fonts"));
  // Where the face is wider than the one the titles were written for, a long
  // word ("Opportunities") still fits the button.
  for (const QString& word : text().split(QLatin1Char(' ')))
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(word) > width() - 2)
      font.setPixelSize(font.pixelSize() - 1);
  // The size was reduced word by word and never raised again, so all the title's words share the
  // size that the longest one needed, with 8 pixels as the floor.
  painter.setFont(font);
  painter.setPen(Qt::white);
  const int area = titleLines_ * lineHeight_;
  painter.drawText(QRect(0, height() - area, width(), area), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   text());
}

// The drag messages come in turn: which cursor to show, whether the row is accepted, and then the
// drop. The drop is not tested again here, so the sender has to respect the answer to the query.
LRESULT CCrvIconBarButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAG_QUERY_CURSOR:
      return reinterpret_cast<LRESULT>(LoadCursorResource(GetResourceModule(), ResourceId::Named("HAND")));
    case WM_DRAG_QUERY_DROP: {
      const HWND source = HandleFromParam(static_cast<std::intptr_t>(wParam));
      IconDropFacts facts;
      if (bar_.dropFacts) {
        facts = bar_.dropFacts(source);
      } else {
        // Without a dropFacts function only the source's kind is filled in; the other facts keep
        // their initial values.
        facts.sourceKind = GetDragSourceKind(source);
      }
      return IconButtonAcceptsDrop(definition_.command, facts) ? 1 : 0;
    }
    case WM_DRAG_DROP:
      // The window is opened before the drop is passed on, so that there is a view to receive it.
      // openWindow is called without a test and must stay set, while passDropOn may be empty.
      bar_.openWindow(definition_.command);
      if (bar_.passDropOn) bar_.passDropOn();
      return 1;
    default: return DefWindowProc(HWND(this), message, wParam, lParam);
  }
}

// ---- CCrvIconBar -------------------------------------------------------------------------

CCrvIconBar::CCrvIconBar(QWidget* owner) : CCrvToolBar(kIconBarId, owner) {
  setMovable(true);
  EnableBackgroundColor(true);
  SetBackgroundColor(kIconBarBackground);
  // Qt may ask for this size as soon as the canvas is added, before any button exists;
  // ContentHeight allows for that.
  canvas_ = new IconBarCanvas(*this, [this] {
    if (horizontal_) return IconBarRowSize(buttonWidth_, ButtonPixels(), showTitle_, Splitter(), Personal());
    return QSize(kArrowSize / 2 + leftMargin_ + buttonWidth_, ContentHeight());
  });
  addWidget(canvas_);
  upArrow_ = new ArrowButton("ARROW_UP", canvas_);
  downArrow_ = new ArrowButton("ARROW_DOWN", canvas_);
  upArrow_->setToolTip(TitleText({kIconScrollUp, "Scroll Up"}));
  downArrow_->setToolTip(TitleText({kIconScrollDown, "Scroll Down"}));
  connect(upArrow_, &QAbstractButton::clicked, this, [this] { Scroll(kIconScrollUp); });
  connect(downArrow_, &QAbstractButton::clicked, this, [this] { Scroll(kIconScrollDown); });
  buttonHeight_ = showTitle_ ? 60 : 44;
  for (const IconButtonDefinition& definition : IconBarButtons()) {
    auto* button = new CCrvIconBarButton(definition, *this, canvas_);
    // The lambda looks openWindow up at the click, so the default assigned below, or a replacement
    // set later, is the one that runs.
    connect(button, &QAbstractButton::clicked, this, [this, command = definition.command] { openWindow(command); });
    buttons_.push_back(button);
  }
  openWindow = [this](unsigned command) {
    QWidget* frame = parentWidget() ? parentWidget() : window();
    ::SendMessage(HWND(frame), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), 0), 0);
  };
  // The last button of the arrangement marks the end of the column for ContentHeight and
  // UpdateScrollArrows, and must change whenever another button takes that place.
  lastShown_ = Button(kExpenses);
  ShowWindowButtons();
  Button(kPersonal)->setHidden(true);
  LayoutButtons(leftMargin_, topMargin_, false);
  // Connected last, because ApplyOrientation lays out every button and would meet null ones if it
  // ran earlier.
  connect(this, &QToolBar::orientationChanged, this, &CCrvIconBar::ApplyOrientation);
}

// Null for a command without a button. SetCurrentButton relies on this for values that name no
// button; the callers with fixed commands do not test for it.
CCrvIconBarButton* CCrvIconBar::Button(unsigned command) const {
  for (CCrvIconBarButton* button : buttons_)
    if (button->Command() == command) return button;
  return nullptr;
}

QWidget* CCrvIconBar::ScrollArrow(unsigned command) const {
  return command == kIconScrollUp ? upArrow_ : command == kIconScrollDown ? downArrow_ : nullptr;
}

std::vector<CCrvIconBarButton*> CCrvIconBar::LayoutOrder() const {
  std::vector<CCrvIconBarButton*> order = {Button(kAddressBook)};
  for (unsigned command : IconBarLayoutOrder(Splitter(), Personal())) order.push_back(Button(command));
  return order;
}

void CCrvIconBar::ApplyButtonSet() {
  const int pixels = ButtonPixels();
  const int index = SizeIndex(pixels);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const IconButtonDefinition& definition = IconBarButtons()[i];
    CCrvIconBarButton* button = buttons_[i];
    button->SetBitmaps(definition.bitmaps[static_cast<std::size_t>(index)], kFrameBitmaps[static_cast<std::size_t>(index)],
                       kMagenta);
    button->SetBitmapSize(index == 0 ? 16 : index == 1 ? 24 : 32);
    if (index == 0) {
      button->SetTitle(horizontal_ ? definition.smallRowTitle : definition.smallTitle);
      button->SetTitleLines(horizontal_ ? 1 : 2);
    } else {
      button->SetTitle(definition.title);
      button->SetTitleLines(2);
    }
  }
}

// Stores the new button size and tells the bar's layout that the hints changed, but moves nothing:
// LayoutButtons has to follow.
void CCrvIconBar::ApplyMetrics() {
  const IconButtonMetrics metrics = IconButtonSize(ButtonPixels(), showTitle_, horizontal_);
  buttonWidth_ = metrics.width;
  buttonHeight_ = metrics.height;
  canvas_->updateGeometry();
  updateGeometry();
}

int CCrvIconBar::SetButtonSize(int pixels) {
  const int previous = CCrvToolBar::SetButtonSize(pixels);
  // Read before the steps below, because the 16-pixel titles, the metrics and the top margin all
  // depend on it.
  horizontal_ = orientation() == Qt::Horizontal;
  ApplyButtonSet();
  ApplyMetrics();
  LayoutButtons(leftMargin_, horizontal_ ? 2 : topMargin_, horizontal_);
  UpdateScrollArrows();
  repaint();
  return previous;
}

int CCrvIconBar::ApplySizeCode(int sizeCode) {
  SetSizeCode(sizeCode);
  return 0;
}

void CCrvIconBar::ApplyOrientation(Qt::Orientation orientation) {
  horizontal_ = orientation == Qt::Horizontal;
  // Only the 16-pixel titles depend on the arrangement.
  if (ButtonPixels() == 16) ApplyButtonSet();
  ApplyMetrics();
  LayoutButtons(leftMargin_, horizontal_ ? 2 : topMargin_, horizontal_);
  UpdateScrollArrows();
  update();
}

// Places the buttons from (x, y), one width or height apart, so passing the margins undoes any
// scrolling. The argument can ask for a row, but false does not force a column while the tool bar
// itself is horizontal.
void CCrvIconBar::LayoutButtons(int x, int y, bool horizontal) {
  // A bar docked at the top or bottom, or floating in a row, is the wide one.
  horizontal_ = horizontal || orientation() == Qt::Horizontal;
  const QPoint step = horizontal_ ? QPoint(buttonWidth_, 0) : QPoint(0, buttonHeight_);
  QPoint at(x, y);
  for (CCrvIconBarButton* button : LayoutOrder()) {
    button->setGeometry(QRect(at, QSize(buttonWidth_, buttonHeight_)));
    at += step;
  }
  // Buttons out of the mode keep their size, so that they are ready when shown.
  for (CCrvIconBarButton* button : buttons_) button->resize(buttonWidth_, buttonHeight_);
}

void CCrvIconBar::SetShowTitle(bool on) {
  if (on != showTitle_) {
    showTitle_ = on;
    for (CCrvIconBarButton* button : buttons_) button->SetShowTitle(on);
    const int height = IconButtonSize(ButtonPixels(), on, horizontal_).height;
    // At every picture size the height with titles differs from the height without, so this test
    // catches a change of width too.
    if (height != buttonHeight_) {
      // Laying out from the first button's present place, rather than from the margin, keeps a
      // scrolled column from jumping back to its top.
      const QPoint first = Button(kAddressBook)->pos();
      ApplyMetrics();
      LayoutButtons(first.x(), first.y(), horizontal_);
      UpdateScrollArrows();
    }
  }
  repaint();
}

int CCrvIconBar::ContentHeight() const {
  const int screen = screenWidth ? screenWidth() : QGuiApplication::primaryScreen()->size().width();
  if (screen < kNarrowScreen) return kNarrowScreenHeight;
  const CCrvIconBarButton* first = Button(kAddressBook);
  // Measured while the buttons are still being made: the margins alone.
  if (!first || !lastShown_) return topMargin_ + 10;
  // QRect's bottom() is the last row inside the button, hence the + 1. Unscrolled, eleven 60-pixel
  // buttons give 660, plus the top margin and 10.
  return lastShown_->geometry().bottom() + 1 - first->y() + topMargin_ + 10;
}

// Returns the command that was current. One without a button, such as -1, leaves no button marked.
int CCrvIconBar::SetCurrentButton(int command) {
  const int previous = current_;
  if (command == current_) return previous;
  if (CCrvIconBarButton* button = Button(static_cast<unsigned>(command))) button->SetCurrent(true);
  if (CCrvIconBarButton* button = Button(static_cast<unsigned>(current_))) button->SetCurrent(false);
  current_ = command;
  return previous;
}

void CCrvIconBar::ShowWindowButtons() {
  for (unsigned command : {kContacts, kFields, kNotes, kDocuments, kHotlist, kCalendar, kJournal, kExpenses, kEmail,
                           kOpportunities})
    Button(command)->setHidden(false);
}

// Mode 1 hides the Contacts, Fields, Notes and Documents buttons and, when Splitter() and
// Personal() both hold, shows Personal in place of the Journal and Expenses. An unchanged mode is
// not skipped, which is what lets Refresh apply it again.
int CCrvIconBar::SetMode(int mode) {
  const int previous = std::exchange(mode_, mode);
  const bool bothModes = Splitter() && Personal();
  if (mode == 1) {
    for (unsigned command : {kContacts, kFields, kNotes, kDocuments}) Button(command)->setHidden(true);
    if (bothModes) {
      Button(kJournal)->setHidden(true);
      Button(kExpenses)->setHidden(true);
      Button(kPersonal)->setHidden(false);
      lastShown_ = Button(kPersonal);
    }
  } else {
    for (unsigned command : {kContacts, kFields, kNotes, kDocuments, kJournal, kExpenses})
      Button(command)->setHidden(false);
    Button(kPersonal)->setHidden(true);
    lastShown_ = Button(kExpenses);
  }
  // The visible buttons and lastShown_ must be settled by now, since this lays out the column and
  // measures it for the arrows. It also returns a scrolled column to its margin.
  SetButtonSize(ButtonPixels());
  const QPoint first = Button(kAddressBook)->pos();
  LayoutButtons(first.x(), first.y(), horizontal_);
  UpdateScrollArrows();
  canvas_->updateGeometry();
  updateGeometry();
  return previous;
}

void CCrvIconBar::Refresh() {
  // Mode 1 hides buttons but does not bring the others back, so they are all shown first and
  // SetMode then hides those the mode leaves out.
  ShowWindowButtons();
  SetMode(mode_);
}

// Moves the buttons by one button height and checks no limit itself: the arrows are hidden and
// disabled at either end. With 60-pixel buttons, scrolling down takes the button at the margin to
// exactly -60 and the next one to the margin; scrolling up finds the one at -60 and returns it to
// the margin.
void CCrvIconBar::Scroll(unsigned command) {
  const int distance = command == kIconScrollUp ? buttonHeight_ : -buttonHeight_;
  for (CCrvIconBarButton* button : LayoutOrder()) {
    int by = distance;
    // The top button leaves the margin on the way out and regains it on the way back.
    if (distance < 0 && button->y() == topMargin_) by = distance - topMargin_;
    if (distance > 0 && button->y() == -distance) by = distance + topMargin_;
    button->move(button->x(), button->y() + by);
  }
  UpdateScrollArrows();
}

void CCrvIconBar::UpdateScrollArrows() {
  // The canvas can be resized while the bar is still under construction, before these exist.
  if (!upArrow_ || !downArrow_ || !lastShown_) return;
  const int w = upArrow_->width(), h = upArrow_->height();
  const int dockedWidth = kArrowSize / 2 + leftMargin_ + buttonWidth_;
  // Measured from the column's width, not the canvas's: a 12-pixel arrow ends 3 pixels short of
  // the right edge.
  upArrow_->move(dockedWidth - w - w / 4, 8);
  downArrow_->move(dockedWidth - w - w / 4, canvas_->height() - 2 - h);
  bool up = false, down = false;
  // A row never scrolls, so both arrows stay hidden there. In a column, up appears once the first
  // button is above the canvas, and down while the last one ends below it: an end at 665 in a
  // canvas 500 high shows it.
  if (!horizontal_) {
    up = Button(kAddressBook)->y() < 0;
    down = lastShown_->geometry().bottom() + 1 > canvas_->height();
  }
  upArrow_->setEnabled(up);
  upArrow_->setHidden(!up);
  downArrow_->setEnabled(down);
  downArrow_->setHidden(!down);
  // The arrows lie over the buttons as siblings on the same canvas, so they have to be on top to
  // be seen and clicked.
  upArrow_->raise();
  downArrow_->raise();
}

int CCrvIconBar::SaveSettings(BarProfile& profile, const std::string& prefix) {
  const int result = CCrvToolBar::SaveSettings(profile, prefix);
  // Looked up after the base has saved; when the profile has no section for this bar, the title
  // setting is not written.
  const std::string section = FindStateSection(profile, prefix);
  if (!section.empty()) profile.WriteString(section, kShowTitleValue, showTitle_ ? kYes : kNo);
  return result;
}

int CCrvIconBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const int result = CCrvToolBar::LoadSettings(profile, prefix);
  const std::string section = FindStateSection(profile, prefix);
  if (!section.empty()) {
    // Only the exact word turns titles on: a misspelt value leaves them off.
    SetShowTitle(profile.GetString(section, kShowTitleValue, "") == kYes);
    return result;
  }
  // No saved section means a first start: the look is chosen from the screen's width, the size
  // before the titles, so that the final title setting is measured with the chosen size.
  SetShowTitle(true);
  const int screen = screenWidth ? screenWidth() : QGuiApplication::primaryScreen()->size().width();
  const IconBarLook look = IconBarFirstLook(Splitter(), screen);
  if (look.pixels != ButtonPixels()) SetButtonSize(look.pixels);
  if (look.titles != showTitle_) SetShowTitle(look.titles);
  return result;
}

int CCrvIconBar::GetInfo(CToolbarInfo& info) const {
  const int result = CCrvToolBar::GetInfo(info);
  info.showTitle = showTitle_ ? 1 : 0;
  info.animation = animation_;
  return result;
}

// FrameBars::ApplyToolbarInfo applies a changed size code before calling this, so a change of
// titles is laid out after the size change.
int CCrvIconBar::SetInfo(const CToolbarInfo& info) {
  const int result = CCrvToolBar::SetInfo(info);
  SetShowTitle(info.showTitle != 0);
  animation_ = info.animation;
  return result;
}

bool CCrvIconBarButton::event(QEvent* event) {
  // Returning true ends the event here; otherwise Qt would show the button's tip by itself. The
  // bar is asked each time, so switching its tips on or off needs no change to the buttons.
  if (event->type() == QEvent::ToolTip && !bar_.HasTooltips()) return true;
  return QAbstractButton::event(event);
}
