/*
 * Shows the floating bar of wizard buttons and the Wizard Options dialog, and keeps both in step
 * with the wizard files on disk. Opening the bar builds the dialog, which loads the shared list
 * and fills six buttons from the list entry at the top index onwards. Clicks arrive as dialog
 * commands and go to the bar's logic, while two event filters turn focus, hover, arrow keys and
 * main window moves into calls on the same window object. The options dialog works on a list of
 * its own, so once it ends with OK the bar reads its list again and takes the new docking.
 */
#include "integration/wizard_bar_window.h"

#include "integration/web_viewer_dialog.h"

#include "core/main_frame_seams.h"
#include "core/registry_access.h"
#include "core/error_report.h"
#include "core/fields/owner_draw_control.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QKeyEvent>
#include <QPixmap>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kNoWizardsText = 34353;
constexpr int kMoreText = 34486;
constexpr int kLessText = 34430;
constexpr int kOptionsText = 34487;
constexpr int kCloseText = 34488;
constexpr int kGeneralTitleText = 34489;
constexpr int kGeneralDescriptionText = 34429;
constexpr int kDescriptionDelay = 500;
// Registry section in the user scope. Docking is read when a bar is built; Wizard Options' OK
// writes either value only if it changed.
constexpr const char* kSettingsSection = "Wizards";
constexpr const char* kDockingValue = "Docking";
constexpr const char* kStartupValue = "Startup";

constexpr int kDefaultPicture = 370;
constexpr int kLogoBitmap = 402;
constexpr int kOptionsBitmap = 403;
// The scroll arrows' pictures by the look of the owner-drawn arrow.
struct ArrowPictures {
  int id, idle, pressed, focused, disabled;
};
constexpr ArrowPictures kArrowPictures[] = {{kWizardUpArrow, 269, 274, 270, 273},
                                            {kWizardDownArrow, 263, 272, 262, 268}};
// Colours are given with full alpha, because TransparentBitmap forces a pixel's alpha to FF before
// it compares.
constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kBlack = 0xFF000000;
// The corners of the bar's outline: quarters of a 15-pixel circle.
constexpr qreal kCornerRadius = 7.5;

// The one bar and its owner: Open fills it, CloseCurrent empties it. After Open returns it is
// either null or holds a bar whose dialog was created.
std::unique_ptr<WizardBarWindow> g_bar;

QWidget* Item(HWND dialog, int id) { return GetDlgItem(dialog, id).widget(); }

// Gives a null image when the resource can't be loaded, which callers pass on or test with isNull.
// The image is copied out before the bitmap handle is deleted.
QImage ResourceBitmap(int number) {
  HBITMAP bitmap = LoadBitmap(nullptr, ResourceId(static_cast<uint32_t>(number)));
  if (!bitmap) return {};
  QImage image = bitmap->image;
  DeleteObject(bitmap);
  return image;
}

// A bitmap of the resource module with one colour left out (see-through).
QPixmap TransparentBitmap(int number, QRgb transparent) {
  // In a 32-bit format setPixel takes a colour; in a palette format it would take an index, so the
  // conversion has to come before the loop.
  QImage image = ResourceBitmap(number).convertToFormat(QImage::Format_ARGB32);
  // A matching pixel becomes 0, which is alpha 0 as well as black. A null image has no rows, so
  // the result is then a null pixmap and nothing is drawn.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == transparent) image.setPixel(x, y, 0);
  return QPixmap::fromImage(image);
}

// What a window draws under all its controls: its rounded outline (the bar) and
// a picture at a place measured from its bottom left or top left.
class WindowFace : public QWidget {
 public:
  // The face is a child widget that covers its whole window, so it lets mouse events through and
  // watches the window to follow its size. The window owns it as its Qt parent.
  WindowFace(QWidget* window, QPixmap picture, QPoint at, bool fromBottom, bool outline)
      : QWidget(window), picture_(std::move(picture)), at_(at), fromBottom_(fromBottom), outline_(outline) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) Fit();
    // The event is only observed; returning false lets the window handle its own resize and show.
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (outline_) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(palette().color(QPalette::WindowText));
      painter.setBrush(palette().window());
      painter.drawRoundedRect(QRectF(1, 1, width() - 3, height() - 3), kCornerRadius, kCornerRadius);
    }
    // With fromBottom the y value is the distance from the window's bottom to the picture's top
    // edge: y 27 in a window 300 high draws from 273.
    painter.drawPixmap(at_.x(), fromBottom_ ? height() - at_.y() : at_.y(), picture_);
  }

 private:
  // A new child widget lies above its siblings, so the face is lowered to keep the controls
  // visible and clickable. The explicit show matters when the window is already on screen, since
  // Qt doesn't show a child added later by itself.
  void Fit() {
    setGeometry(QRect(QPoint(0, 0), parentWidget()->size()));
    lower();
    show();
  }
  QPixmap picture_;
  QPoint at_;
  bool fromBottom_;
  bool outline_;
};

// The owner-drawn buttons' text: "MS Sans Serif" of 8 points.
constexpr int kButtonFontHeight = -11;
constexpr int kButtonFontWeight = 400;
constexpr const char* kButtonFontFace = "MS Sans Serif";

}  // namespace

// Switched-off files count too, so the bar can open when every wizard is off and Wizard Options
// stays within reach. A folder name is empty while no folder is open and is skipped, because an
// empty QDir path means the current directory.
bool WizardFilesPresent() {
  for (const std::string& folder : {ProgramWizardsFolder(), OpenFolderWizardsFolder()}) {
    if (folder.empty()) continue;
    if (!QDir(QString::fromStdString(folder))
             .entryList({kWizardFilePattern, kDisabledWizardFilePattern}, QDir::Files)
             .isEmpty())
      return true;
  }
  return false;
}

namespace {

// The bar follows the main window as it moves and changes size, and Down on the
// last wizard button or Up on the first moves the list rather than the focus.
class FrameWatch : public QObject {
 public:
  // One filter serves two kinds of object: the main window for moves and resizes, and the wizard
  // buttons for keys. It has no state beyond the bar pointer, so the bar deletes it in its
  // destructor.
  FrameWatch(WizardBarWindow* bar, QObject* parent) : QObject(parent), bar_(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      // The bar's own moves are left out, since Reposition moves the bar and would be called again
      // by its own effect. A bar docked to the desktop doesn't depend on the main window.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched) != bar_->Handle().widget() &&
          bar_->Docking() == 0)
        bar_->Reposition();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int id = watched->property("controlId").toInt();
    // The ids run from 1047 to 1052, so Down counts on 1052 and Up on 1047. The main window
    // carries no controlId property, which reads as 0 and matches neither; keys on the buttons
    // between them pass through to normal focus handling.
    if ((key == Qt::Key_Down && id == kFirstWizardButton + kWizardButtonCount - 1) ||
        (key == Qt::Key_Up && id == kFirstWizardButton)) {
      bar_->Scroll(key == Qt::Key_Down ? 1 : -1);
      return true;  // the key is spent either way
    }
    return false;
  }

 private:
  WizardBarWindow* bar_;
};

// The focus a wizard button or the Wizard Options button holds for half a
// second shows its description; the mouse over one gives it the focus.
class FocusWatch : public QObject {
 public:
  // The timer is single-shot and starts again with each new focus, so moving quickly across the
  // buttons shows just the description of the one where the focus rests.
  FocusWatch(WizardBarWindow* bar, QObject* parent) : QObject(parent), bar_(bar) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDescriptionDelay);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (focused_) bar_->ShowFocusedDescription(focused_->property("controlId").toInt());
    });
  }
  // Sets the controlId property that both this filter and FrameWatch read to tell which control an
  // event belongs to.
  void Watch(QWidget* control, int id) {
    control->setProperty("controlId", id);
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
  }
  // The list moved under the focused button: its description follows.
  void Restart() {
    if (focused_) timer_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* control = static_cast<QWidget*>(watched);
    // Hover works by moving the focus, so mouse and keyboard share the one path through FocusIn
    // below. Disabled buttons are passed over.
    if (event->type() == QEvent::Enter && control->isEnabled()) control->setFocus(Qt::MouseFocusReason);
    if (event->type() == QEvent::FocusIn) {
      focused_ = control;
      timer_.start();
    }
    // The comparison keeps a late FocusOut of one control from clearing another that has already
    // taken the focus.
    if (event->type() == QEvent::FocusOut && focused_ == control) {
      focused_ = nullptr;
      timer_.stop();
    }
    return false;
  }

 private:
  WizardBarWindow* bar_;
  // Becomes null by itself if the control is destroyed, which the timer's callback and Restart
  // test for.
  QPointer<QWidget> focused_;
  QTimer timer_;
};

}  // namespace

// Returns the open bar unchanged if there is one. Otherwise the result is null when no wizard file
// exists, after a message, or when the dialog can't be created, so callers must test it.
WizardBarWindow* WizardBarWindow::Open(HWND frame) {
  if (g_bar) return g_bar.get();
  if (!WizardFilesPresent()) {
    MessageBox(frame, GetText(kNoWizardsText), "Corvantix", MB_OK);
    return nullptr;
  }
  g_bar.reset(new WizardBarWindow(frame));
  // The constructor can't return a failure, so a missing window is the sign of one and the
  // half-built bar is dropped here.
  if (!g_bar->window_) g_bar.reset();
  return g_bar.get();
}

WizardBarWindow* WizardBarWindow::Current() { return g_bar.get(); }

void WizardBarWindow::CloseCurrent() { g_bar.reset(); }

WizardBarWindow::WizardBarWindow(HWND frame) : frame_(frame) {
  docking_ = ReadRegistryDword(kUserScope, kSettingsSection, kDockingValue, 0);
  // WM_INITDIALOG arrives while CreateDialogParam is still running, so Init works before this
  // assignment takes place and must store the handle itself. The procedure holds this bar's
  // pointer, which is why the bar must not be copied or moved.
  window_ = CreateDialogParam(nullptr, ResourceId(kWizardBarDialog), frame,
                              [this](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                                if (message == WM_INITDIALOG) {
                                  Init(dialog);
                                  return 1;
                                }
                                if (message == WM_COMMAND) return Command(LOWORD(wParam));
                                return 0;
                              },
                              0);
  if (!window_) ReportDialogCreateFailure();
}

WizardBarWindow::~WizardBarWindow() {
  // Nothing may reach this bar any more while its window waits to go.
  delete frameWatch_;
  delete focusWatch_;
  QObject::disconnect(applicationState_);
  if (QWidget* window = window_.widget()) {
    // A wizard's own window may still be about: the bar goes once events are through.
    window->hide();
    window->deleteLater();
  }
}

void WizardBarWindow::Init(HWND dialog) {
  // The helpers called below find their controls through window_, so it is set first.
  window_ = dialog;
  QWidget* window = dialog.widget();
  // Changing window flags hides a widget in Qt, so this is done before the window is shown at the
  // end.
  window->setWindowFlag(Qt::Tool, true);
  window->setWindowTitle(frame_.widget() ? frame_.widget()->windowTitle() : QString());
  // The colour of the bar, lighter on screens of more than 256 colours; its
  // buttons are drawn on the same colour.
  const int depth = window->screen() ? window->screen()->depth() : 32;
  // Computed before the buttons are made, because SetLook is given the same colour.
  background_ = LitPanelColour(depth);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, ToQColor(background_));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  new WindowFace(window, TransparentBitmap(kLogoBitmap, kMagenta), QPoint(13, 8), false, true);
  SetDlgItemText(dialog, IDCANCEL, GetText(kCloseText));
  SetDlgItemText(dialog, kWizardMoreButton, GetText(kMoreText));
  SetDlgItemText(dialog, kWizardOptionsButton, GetText(kOptionsText));
  std::vector<int> drawn = {IDCANCEL, kWizardMoreButton, kWizardOptionsButton};
  for (int i = 0; i < kWizardButtonCount; ++i) drawn.push_back(kFirstWizardButton + i);
  for (int id : drawn) {
    auto button = std::make_unique<OwnerDrawControl>();
    if (!button->SetLook(dialog, id, 0, kButtonFontHeight, kButtonFontWeight, kButtonFontFace, nullptr, 0, 0,
                         background_))
      continue;
    // The map owns the drawing objects. One whose SetLook fails is dropped and has no entry, so
    // Button returns null for that id and its callers test for it.
    buttons_[id] = std::move(button);
  }
  for (const ArrowPictures& arrow : kArrowPictures) {
    auto button = std::make_unique<OwnerDrawControl>();
    if (button->Attach(dialog, arrow.id, ResourceId(static_cast<uint32_t>(arrow.idle)), arrow.pressed, arrow.focused,
                       arrow.disabled, 1))
      buttons_[arrow.id] = std::move(button);
  }
  ShowPicture({});
  if (auto* description = qobject_cast<QLabel*>(Item(dialog, kWizardDescriptionText))) description->setWordWrap(true);
  if (auto* title = qobject_cast<QLabel*>(Item(dialog, kWizardTitleText))) {
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
  }
  auto* watch = new FocusWatch(this, window);
  focusWatch_ = watch;
  auto* frameWatch = new FrameWatch(this, window);
  frameWatch_ = frameWatch;
  if (QWidget* frame = frame_.widget()) frame->installEventFilter(frameWatch);
  for (int i = 0; i < kWizardButtonCount; ++i)
    if (QWidget* button = Item(dialog, kFirstWizardButton + i)) {
      // The wizard buttons get both filters: FocusWatch for descriptions and FrameWatch for
      // scrolling at either end. Wizard Options below needs the description alone.
      watch->Watch(button, kFirstWizardButton + i);
      button->installEventFilter(frameWatch);
    }
  if (QWidget* options = Item(dialog, kWizardOptionsButton)) watch->Watch(options, kWizardOptionsButton);
  // Both widths are measured while the detail panel is still laid out. The divider's x is where
  // the collapsed window is cut off; for example, a divider at 120 in a window 400 wide gives 120
  // and 400. Without a divider the two are equal. It serves as a mark only and is then hidden.
  window->adjustSize();
  expandedWidth_ = window->width();
  const QWidget* divider = Item(dialog, kWizardDivider);
  collapsedWidth_ = divider ? divider->x() : expandedWidth_;
  if (divider) Item(dialog, kWizardDivider)->hide();

  // A bar on the desktop goes with the program: hidden while another program is
  // active, placed again and shown when this one is.
  applicationState_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window, [this](Qt::ApplicationState state) {
    QWidget* bar = window_.widget();
    // A bar docked to the workspace is left alone here, and so is one whose wizard is running,
    // since the bar is hidden for that time and must not come back early.
    if (!bar || docking_ != 1 || bar_.Running()) return;
    if (state == Qt::ApplicationActive) {
      Reposition();
      bar->show();
    } else {
      bar->hide();
    }
  });
  bar_.showWindow = [this](bool shown) {
    if (QWidget* w = window_.widget()) w->setVisible(shown);
  };
  // The list is loaded before ShowButtons reads it, and the panel is collapsed before the first
  // show. Reposition runs once more after the show, because the window's frame, which counts in
  // its size, is known only then.
  bar_.LoadWizards();
  SetExpanded(false);
  ShowButtons();
  window->show();
  Reposition();
}

// Must follow any change of the list or of the top index, as the buttons hold copies of the
// titles. Button i stands for entry top + i: with top 2, the first button shows entry 2 and the
// last entry 7. Buttons past the end of the list are emptied, disabled and hidden.
void WizardBarWindow::ShowButtons() {
  WizardList& list = MainWizardList();
  for (int i = 0; i < kWizardButtonCount; ++i) {
    const HWND button = GetDlgItem(window_, kFirstWizardButton + i);
    const std::size_t index = static_cast<std::size_t>(bar_.TopIndex() + i);
    const bool shown = index < list.Count();
    SetDlgItemText(window_, kFirstWizardButton + i, shown ? list.At(index).Title() : std::string());
    // The drawn pictures carry the title, not the window text.
    if (OwnerDrawControl* drawn = Button(kFirstWizardButton + i)) drawn->SetCaption(nullptr);
    EnableWindow(button, shown);
    ShowWindow(button, shown);
  }
  UpdateArrows();
}

void WizardBarWindow::UpdateArrows() {
  const std::size_t count = MainWizardList().Count();
  // With 8 wizards and 6 buttons the arrows appear. At top 0 only Down is enabled, as 0 + 6 < 8;
  // at top 2 only Up is, as 2 + 6 is no longer below 8.
  const bool arrows = count > static_cast<std::size_t>(kWizardButtonCount);
  const HWND up = GetDlgItem(window_, kWizardUpArrow), down = GetDlgItem(window_, kWizardDownArrow);
  ShowWindow(up, arrows);
  ShowWindow(down, arrows);
  EnableWindow(up, arrows && bar_.TopIndex() > 0);
  EnableWindow(down, arrows && static_cast<std::size_t>(bar_.TopIndex() + kWizardButtonCount) < count);
}

std::string WizardBarWindow::ButtonTitle(int button) const {
  const QWidget* w = Item(window_, kFirstWizardButton + button);
  // Qt counts a control as invisible while its window is hidden, so the title is also empty when
  // the whole bar is hidden.
  return w && w->isVisible() ? GetDlgItemText(window_, kFirstWizardButton + button) : std::string();
}

bool WizardBarWindow::Scroll(int step) {
  const int count = static_cast<int>(MainWizardList().Count());
  const int top = bar_.TopIndex() + step;
  // Keeps the six buttons full: 8 wizards allow tops 0 to 2. With fewer than six wizards, any step
  // is refused.
  if (top < 0 || top + kWizardButtonCount > count) return false;
  bar_.SetTopIndex(top);
  ShowButtons();
  if (auto* watch = static_cast<FocusWatch*>(focusWatch_.data())) watch->Restart();
  return true;
}

// Shows or hides the detail controls, then resizes, cuts the outline and places the bar, in that
// order: the mask and the position both depend on the new width. Disabling the hidden controls
// keeps them out of keyboard reach.
void WizardBarWindow::SetExpanded(bool expanded) {
  QWidget* window = window_.widget();
  if (!window) return;
  expanded_ = expanded;
  for (int id : {kWizardOptionsButton, kWizardDescriptionText, kWizardTitleText, kWizardPicture}) {
    const HWND control = GetDlgItem(window_, id);
    EnableWindow(control, expanded);
    ShowWindow(control, expanded);
  }
  window->setFixedSize(expanded ? expandedWidth_ : collapsedWidth_, window->height());
  // The corners are rounded, as the bar's outline.
  const QRect all(QPoint(0, 0), window->size());
  QPainterPath outline;
  outline.addRoundedRect(all, kCornerRadius, kCornerRadius);
  // The mask has the size of the window at this moment, so it has to be set again after each
  // change of width.
  window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
  if (expanded) ShowFocusedDescription(kWizardOptionsButton);
  Reposition();
}

void WizardBarWindow::ShowPicture(const std::string& picture) {
  auto* label = qobject_cast<QLabel*>(Item(window_, kWizardPicture));
  if (label == nullptr) return;
  QPixmap image;
  if (!picture.empty()) image.load(QString::fromStdString(picture));
  // A wizard without a picture of its own, or one that does not load, and the
  // general texts show the bar's own.
  if (image.isNull()) image = QPixmap::fromImage(ResourceBitmap(kDefaultPicture));
  label->setPixmap(image.isNull() ? QPixmap() : image.scaled(label->size(), Qt::KeepAspectRatio));
}

void WizardBarWindow::ShowDetail(const std::string& picture, const std::string& title,
                                 const std::string& description) {
  ShowPicture(picture);
  SetDlgItemText(window_, kWizardTitleText, title);
  SetDlgItemText(window_, kWizardDescriptionText, description);
}

void WizardBarWindow::ShowFocusedDescription(int control) {
  if (!expanded_) return;
  if (control == kWizardOptionsButton) {
    ShowDetail("", GetText(kGeneralTitleText), GetText(kGeneralDescriptionText));
    return;
  }
  const int button = control - kFirstWizardButton;
  WizardList& list = MainWizardList();
  // Control 1049 is button 2, which with top index 3 means entry 5. The description timer can fire
  // after the list has shrunk, so the index is checked against the current count before At is
  // called.
  const std::size_t index = static_cast<std::size_t>(bar_.TopIndex() + button);
  if (button < 0 || button >= kWizardButtonCount || index >= list.Count()) return;
  WizardPlugin& wizard = list.At(index);
  // The picture lies beside the wizard's library.
  const std::string picture =
      wizard.BitmapName().empty()
          ? std::string()
          : QFileInfo(QString::fromStdString(wizard.Path())).dir().filePath(QString::fromStdString(wizard.BitmapName())).toStdString();
  ShowDetail(picture, wizard.Title() + ":", wizard.Description());
}

void WizardBarWindow::SetDocking(int docking) {
  // Changes this bar alone; the registry value is written by the options dialog.
  docking_ = docking;
  Reposition();
}

// Uses the present docking and window size, so it is called after either changes. Docking values
// other than 0 and 1 leave the bar where it is.
void WizardBarWindow::Reposition() {
  QWidget* window = window_.widget();
  if (!window) return;
  const int margin = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize size = window->frameGeometry().size();
  QRect area;
  if (docking_ == 0) {
    // The main window's workspace, above its status line.
    QWidget* frame = frame_.widget();
    if (!frame) return;
    if (auto* main = qobject_cast<QMainWindow*>(frame); main && main->centralWidget()) frame = main->centralWidget();
    // Mapped to screen coordinates, because the bar is a top-level window and is moved in those.
    area = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  } else if (docking_ == 1) {
    // The screen beside its panels; not while a wizard runs.
    if (bar_.Running()) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    area = screen->availableGeometry();
  } else {
    return;
  }
  // QRect's right and bottom are the last pixel inside, hence the + 1. On an area from 0 to 1919,
  // a bar 200 wide with a margin of 16 goes to x = 1920 - 200 - 16 = 1704.
  window->move(area.right() + 1 - size.width() - margin, area.bottom() + 1 - size.height() - margin);
  if (docking_ == 1) window->raise();
}

// The list has to be marked first, or LoadWizards could keep what it has. The top index returns to
// 0 because the old one may lie past the end of the new list.
void WizardBarWindow::Reload() {
  InvalidateWizardList();
  bar_.SetTopIndex(0);
  bar_.LoadWizards();
  ShowButtons();
}

int WizardBarWindow::Command(int id) {
  if (id >= kFirstWizardButton && id < kFirstWizardButton + kWizardButtonCount) {
    bar_.StartSelectedWizard(id - kFirstWizardButton);
    // Starting a wizard can read the list again when a library no longer loads, so the buttons are
    // filled anew whatever the result.
    ShowButtons();
    return 1;
  }
  switch (id) {
    case kWizardUpArrow: Scroll(-1); return 1;
    case kWizardDownArrow: Scroll(1); return 1;
    case kWizardMoreButton: {
      const bool expand = !expanded_;
      SetDlgItemText(window_, kWizardMoreButton, GetText(expand ? kLessText : kMoreText));
      if (OwnerDrawControl* more = Button(kWizardMoreButton)) more->SetCaption(nullptr);
      // The panel changes before the focus moves: Wizard Options can take the focus only once it
      // is enabled, and on collapsing it is hidden, so the focus goes to the first wizard button.
      SetExpanded(expand);
      SetFocus(GetDlgItem(window_, expand ? kWizardOptionsButton : kFirstWizardButton));
      return 1;
    }
    case kWizardOptionsButton: Options(); return 1;
    case IDOK: {
      // Enter acts on the focused control, as its click.
      if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) focused->click();
      return 1;
    }
    case IDCANCEL:
      // The bar goes after this command is through.
      QTimer::singleShot(0, [] { CloseCurrent(); });
      return 1;
    default: return 0;
  }
}

OwnerDrawControl* WizardBarWindow::Button(int id) const {
  const auto found = buttons_.find(id);
  return found == buttons_.end() ? nullptr : found->second.get();
}

void WizardBarWindow::Options() {
  // The dialog works on a copy, so a cancel leaves the bar's docking as it was.
  int docking = docking_;
  if (!RunWizardOptions(window_, &docking)) return;
  Reload();
  SetDocking(docking);
}

namespace {

constexpr int kOptionsDialog = 3297;
constexpr int kWizardCheckList = 1001;
constexpr int kStartupBox = 1002;
constexpr int kDockWorkspace = 1003;
constexpr int kDockDesktop = 1004;
constexpr int kDescriptionButton = 1015;
constexpr int kDownloadButton = 1008;
constexpr int kBalloonDialog = 3298;
constexpr int kBalloonTitle = 1060;
// The same number as the options dialog's description button; control ids need to be unique only
// within one dialog.
constexpr int kBalloonDescription = 1015;
constexpr int kBalloonPath = 1263;

// The balloon goes as soon as another window is active.
class GoneWhenInactive : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowDeactivate) {
      // Destruction waits for the next turn of the event loop, since the window is still handling
      // this event. With the window as the timer's context, the call is dropped if the window was
      // destroyed in the meantime.
      QTimer::singleShot(0, static_cast<QWidget*>(watched), [watched] { DestroyWindow(HWND(static_cast<QWidget*>(watched))); });
    }
    return false;
  }
};

// A wizard's description in a balloon over the Wizard Options dialog.
HWND ShowDescriptionBalloon(HWND options, const WizardPlugin& wizard) {
  // The wizard is captured by reference and read during WM_INITDIALOG alone. Later messages must
  // not use it, because Download reloads the list it belongs to while the balloon may still be up.
  const HWND balloon = CreateDialogParam(
      nullptr, ResourceId(kBalloonDialog), options,
      [&wizard, options](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
          QWidget* window = dialog.widget();
          if (QWidget* owner = options.widget()) window->move(owner->mapToGlobal(QPoint(13, 12)));
          QPalette palette = window->palette();
          palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x80));
          window->setPalette(palette);
          window->setAutoFillBackground(true);
          QPainterPath outline;
          outline.addRoundedRect(QRectF(QPoint(0, 0), window->size()), 8, 8);
          window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
          SetDlgItemText(dialog, kBalloonTitle, wizard.Title());
          SetDlgItemText(dialog, kBalloonDescription, wizard.Description());
          SetDlgItemText(dialog, kBalloonPath, wizard.Path());
          if (auto* description = qobject_cast<QLabel*>(GetDlgItem(dialog, kBalloonDescription).widget()))
            description->setWordWrap(true);
          window->installEventFilter(new GoneWhenInactive(window));
          return 1;
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
          DestroyWindow(dialog);
          return 1;
        }
        return 0;
      },
      0);
  if (QWidget* window = balloon.widget()) {
    window->show();
    window->activateWindow();
  }
  return balloon;
}

// Space switches every selected wizard as the current one goes.
class SpaceSwitchesSelected : public QObject {
 public:
  explicit SpaceSwitchesSelected(QListWidget* list) : QObject(list), list_(list) {}

 protected:
  // Returning true spends the key, so the list's own handling of Space doesn't switch the current
  // item a second time.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
    QListWidgetItem* current = list_->currentItem();
    if (!current) return true;
    // The new state comes from the current item and goes to the whole selection: if the current
    // one is on and two others are off, all three end up off. The current item is set separately,
    // as it need not be selected.
    const Qt::CheckState state = current->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QListWidgetItem* item : list_->selectedItems()) item->setCheckState(state);
    current->setCheckState(state);
    return true;
  }

 private:
  QListWidget* list_;
};

}  // namespace

// Returns false when nobody can answer, on cancel, or when the dialog can't be created. docking is
// read on opening and changed on OK alone.
bool RunWizardOptions(HWND owner, int* docking) {
  if (BoxesUnattended()) return false;
  // Every wizard of both folders, the switched-off ones too.
  WizardList list;
  list.Load(ProgramWizardsFolder(), OpenFolderWizardsFolder(), true);
  QListWidget* items = nullptr;
  HWND balloon;
  const int startup = ReadRegistryDword(kUserScope, kSettingsSection, kStartupValue, 0) ? 1 : 0;
  const int openedDocking = *docking;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      items = qobject_cast<QListWidget*>(Item(dialog, kWizardCheckList));
      if (items) {
        items->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Row i of the control stands for entry i of the list. Description, Download and OK all
        // rely on this, so the rows must not be sorted or filtered.
        for (std::size_t i = 0; i < list.Count(); ++i) {
          auto* item = new QListWidgetItem(AnsiToQString(list.At(i).Title()), items);
          item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
          item->setCheckState(WizardSwitchedOn(list.At(i).Path()) ? Qt::Checked : Qt::Unchecked);
        }
        if (items->count() > 0) items->setCurrentRow(0);
        items->installEventFilter(new SpaceSwitchesSelected(items));
      }
      if (QWidget* window = dialog.widget())
        new WindowFace(window, TransparentBitmap(kOptionsBitmap, kBlack), QPoint(10, 27), true, false);
      CheckDlgButton(dialog, kStartupBox, startup ? BST_CHECKED : 0);
      CheckDlgButton(dialog, *docking == 1 ? kDockDesktop : kDockWorkspace, BST_CHECKED);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == kDescriptionButton) {
      const int row = items ? items->currentRow() : -1;
      // A row of -1 means no current wizard, and the button then does nothing.
      if (row < 0 || static_cast<std::size_t>(row) >= list.Count()) return 1;
      DestroyWindow(balloon);
      balloon = ShowDescriptionBalloon(dialog, list.At(static_cast<std::size_t>(row)));
      return 1;
    }
    if (LOWORD(wParam) == kDownloadButton) {
      // A wizard the viewer installed joins the list; the choices made so far stay.
      if (!RunWebViewerDialog(dialog, "") || !items) return 1;
      // Choices are remembered by path, since a new wizard can shift the rows. A path not seen
      // before takes its state from the file itself.
      std::vector<std::pair<std::string, bool>> chosen;
      for (int i = 0; i < items->count(); ++i)
        chosen.emplace_back(list.At(static_cast<std::size_t>(i)).Path(), items->item(i)->checkState() == Qt::Checked);
      list.Load(ProgramWizardsFolder(), OpenFolderWizardsFolder(), true);
      items->clear();
      for (std::size_t i = 0; i < list.Count(); ++i) {
        bool on = WizardSwitchedOn(list.At(i).Path());
        for (const auto& [path, checked] : chosen)
          if (path == list.At(i).Path()) on = checked;
        auto* item = new QListWidgetItem(AnsiToQString(list.At(i).Title()), items);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      }
      return 1;
    }
    if (LOWORD(wParam) == IDOK) {
      std::vector<bool> on;
      // Built in row order, so on[i] belongs to list entry i as ApplyWizardSwitches expects.
      for (int i = 0; items && i < items->count(); ++i) on.push_back(items->item(i)->checkState() == Qt::Checked);
      // A rename that failed is said; what the dialog chose otherwise still holds.
      ApplyWizardSwitches(list, on, dialog);
      // Only what changed is written.
      const int startupNow = IsDlgButtonChecked(dialog, kStartupBox) ? 1 : 0;
      if (startupNow != startup) WriteRegistryDword(kUserScope, kSettingsSection, kStartupValue, startupNow);
      *docking = IsDlgButtonChecked(dialog, kDockDesktop) ? 1 : 0;
      if (*docking != openedDocking) WriteRegistryDword(kUserScope, kSettingsSection, kDockingValue, *docking);
      // The dialog ends after the renames and registry writes, so it is still there to own a
      // message about a failed rename.
      EndDialog(dialog, IDOK);
      return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kOptionsDialog), owner, procedure, 0);
  // A negative result means the dialog was not created, which is reported and then returned as
  // false, the same as a cancel.
  if (result < 0) ReportDialogCreateFailure();
  return result == IDOK;
}
