/*
 * Builds the library window and keeps its panes, placement and closing in step. The frame creates
 * the splitter, then the tree pane and the preview, and only afterwards fills the tree, because
 * the tree calls back into the frame to enable buttons and report selections. Button clicks travel
 * from the form's callback to the tree's RunCommand, and the tree answers through the frame's host
 * methods. Resizes reach the form as differences from lastSize_, and resizing_ keeps the frame's
 * own size changes out of that path. An outer window must be set before RestorePlacement, which
 * otherwise places the frame itself.
 */
#include "oledocs/library/library_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitterHandle>

#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kCompanyLibraryText = 42075;
constexpr int kMyLibraryText = 42076;
constexpr char kPlacementKey[] = "Company Library";
constexpr int kTreeControl = 1008;
constexpr int kFormWidth = 228;  // form 469, dialog units
constexpr int kFormHeight = 237;
// The tree window's size in the same units; its pixel size gives the scale for the whole form. A
// tree window 243 pixels wide makes the form 243 * 228 / 162 = 342 pixels wide.
constexpr int kTreeWidth = 162;
constexpr int kTreeHeight = 234;

}  // namespace

std::string LibraryCaption() {
  char company[256] = {};
  // The limit of 255 leaves the last byte of the zeroed buffer as a terminator, and a value that
  // is absent or empty selects the second text.
  ReadRegistryString(kMachineScope, nullptr, "Company", "", company, 255);
  return GetText(company[0] != '\0' ? kCompanyLibraryText : kMyLibraryText);
}

// ---- Splitter ---------------------------------------------------------------------

LibrarySplitter::LibrarySplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
  // splitterMoved arrives for moves by the user and not for setSizes, so the correction made in
  // DragEnded does not call itself again.
  connect(this, &QSplitter::splitterMoved, this, [this](int position, int) { DragEnded(position); });
}

// The lock is the enabled state of each existing handle, so it has to be applied after the panes
// are added; a handle created later would start out enabled.
void LibrarySplitter::SetLocked(bool locked) {
  locked_ = locked;
  for (int i = 0; i < count(); ++i)
    if (QSplitterHandle* h = handle(i)) h->setEnabled(!locked);
}

// Accepts a width that is large enough and remembers it; a narrower one is replaced by the last
// remembered width. Until a width has been remembered, any width is accepted.
void LibrarySplitter::DragEnded(int width) {
  if (width >= minimumTree_ || dragStart_ <= 0) {
    dragStart_ = width;
    return;
  }
  QList<int> s = sizes();
  const int total = s.value(0) + s.value(1);
  // The total is kept, so the preview gives back what the tree regains: with a minimum of 171, a
  // remembered 342 and sizes of 150 and 400, the panes become 342 and 208.
  setSizes({dragStart_, std::max(0, total - dragStart_)});
  if (auto* frame = qobject_cast<CDylFrameWnd*>(parentWidget()))
    if (frame->treeView() != nullptr) frame->treeView()->skipNextSize();
}

// ---- Tree view --------------------------------------------------------------------

CDylTreeView::CDylTreeView(CDylFrameWnd* frame) : QWidget(frame), frame_(frame) {
  const HWND form = CreateDialogParam(LibraryModule(), kLibraryForm, HWND(this),
                                      [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                                        // Messages can arrive while the dialog is still being
                                        // created, before tree_ is set; those are left unhandled.
                                        // A result of 1 means the command was taken, 0 that it was
                                        // not.
                                        if (message != WM_COMMAND || tree_ == nullptr) return 0;
                                        const int id = LOWORD(wParam);
                                        static const std::pair<int, int> commands[] = {
                                            {kInsertButton, kLibraryInsertDocument},
                                            {kPasteButton, kLibraryPasteDocument},
                                            {kPasteLinkButton, kLibraryPasteLink},
                                            {kOpenButton, kLibraryOpenDocument},
                                            {kPropertiesButton, kLibraryProperties},
                                            {kPreviewButton, kLibraryPreview},
                                            {kSearchButton, kLibrarySearch},
                                            {kSearchNextButton, kLibrarySearchNext},
                                            {kAddFolderButton, kLibraryAddFolder},
                                            {kDeleteButton, kLibraryDelete},
                                            {kRenameButton, kLibraryRename}};
                                        if (id == kCloseButton) {
                                          QWidget* outer = frame_->outerWindow();
                                          // Closing is queued because the click is still being
                                          // handled by a button inside the window that is to
                                          // close. With outer as the context object, the call is
                                          // dropped if that window is destroyed first.
                                          QMetaObject::invokeMethod(outer, [outer] { outer->close(); },
                                                                    Qt::QueuedConnection);
                                          return 1;
                                        }
                                        for (const auto& [button, command] : commands)
                                          if (button == id) {
                                            tree_->RunCommand(command);
                                            return 1;
                                          }
                                        return 0;
                                      },
                                      0);
  form_ = form.widget();
  // The form is a child of the pane, as a form view's is, not a window of its own.
  if (form_ != nullptr) form_->setParent(this, Qt::Widget);
  // Without a form the tree sits directly in the pane; control() then returns null for every id,
  // so code that looks up a button or label must allow for that.
  tree_ = new LibraryTreeCtrl(form_ != nullptr ? form_ : this, frame);
  if (form_ != nullptr) {
    form_->move(0, 0);
    form_->show();
    // The tree control takes the place of the form's tree window.
    if (QWidget* placeholder = control(kTreeControl)) {
      // The form's natural size is its template's, in the units its controls
      // were laid out in (the tree window's: 162 by 234 of them).
      formSize_ = QSize(placeholder->width() * kFormWidth / kTreeWidth,
                        placeholder->height() * kFormHeight / kTreeHeight);
      form_->resize(formSize_);
      tree_->setGeometry(placeholder->geometry());
      placeholder->hide();
      // The hidden window gives up its id so that a lookup of 1008 finds the tree, which receives
      // that id below.
      SetDlgCtrlID(HWND(placeholder), 0);
      tree_->stackUnder(placeholder);
    }
    SetDlgCtrlID(HWND(tree_), kTreeControl);
  } else {
    formSize_ = QSize(340, 380);
    tree_->setGeometry(2, 2, 250, 376);
  }
  tree_->show();
  setMinimumSize(0, 0);
}

// Takes the bounding box of the form's child widgets, hidden ones included, and leaves out the
// tree because its old window already marks the place.
void CDylTreeView::MeasureForm() {
  if (form_ == nullptr) return;
  // The controls as the form shows them now, the tree in its window's place.
  QRect controls;
  for (QObject* child : form_->children())
    if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && w != tree_ && !w->isWindow())
      controls = controls.united(w->geometry());
  if (controls.isEmpty()) return;
  // The right and bottom margins are made equal to the left and top ones. QRect::right() is the
  // last column inside, hence the + 1: controls from 4 to 303 give 303 + 1 + 4 = 308.
  formSize_ = QSize(controls.right() + 1 + controls.left(), controls.bottom() + 1 + controls.top());
  form_->resize(formSize_);
}

QWidget* CDylTreeView::control(int id) const {
  if (form_ == nullptr) return nullptr;
  const HWND item = GetDlgItem(HWND(form_), id);
  return item.widget();
}

// Works on differences, so the caller must pass each size change exactly once; a repeated one
// would shift the controls again.
void CDylTreeView::ResizeControls(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // The skip requested by the splitter's snap-back is used up by the next real change; a call with
  // no change returns above and leaves it pending.
  if (skipNextSize_) {
    skipNextSize_ = false;
    return;
  }
  if (form_ != nullptr) form_->resize(form_->width() + dx, form_->height() + dy);
  tree_->resize(tree_->width() + dx, tree_->height() + dy);
  if (dx == 0 || form_ == nullptr) return;
  // Every window after the tree in the form's order keeps its size and moves right.
  const int treeRight = tree_->geometry().left();
  for (QObject* child : form_->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w == nullptr || w == tree_ || w->geometry().left() <= treeRight) continue;
    w->move(w->x() + dx, w->y());
  }
}

bool CDylTreeView::UpdateSelectionInfo() {
  auto* icon = qobject_cast<QLabel*>(control(kIconField));
  auto* type = qobject_cast<QLabel*>(control(kTypeText));
  if (icon == nullptr) return false;
  QPixmap picture(33, 33);
  picture.fill(palette().button().color());
  bool drawn = false;
  {
    // The painter's block ends before the pixmap is handed to the label, since a pixmap must not
    // be shared or copied while it is being painted on.
    QPainter painter(&picture);
    drawn = tree_->DrawSelectionInfo(painter, 0, 0, type);
  }
  icon->setPixmap(picture);
  if (!drawn && type != nullptr) type->clear();
  return drawn;
}

void CDylTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget* icon = control(kIconField);
  // The icon's geometry is in form coordinates, so the click is mapped from the pane first. A
  // non-null icon also proves that form_ exists, as control() finds nothing without it.
  if (icon != nullptr && icon->geometry().contains(form_->mapFrom(this, event->position().toPoint())))
    tree_->OpenDocument();
  QWidget::mouseDoubleClickEvent(event);
}

// ---- Preview ----------------------------------------------------------------------

CDylPreviewView::CDylPreviewView(CDylFrameWnd* frame) : QWidget(frame), frame_(frame) {
  setAutoFillBackground(false);
}

void CDylPreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  // While documents are being closed only the background is painted, so a repaint in the middle of
  // closing does not reach into a document that may be going away.
  if (frame_->treeOnly() || frame_->Closing() || frame_->tree() == nullptr) return;
  LibraryTreeNode* node = frame_->tree()->NodeOf(frame_->tree()->currentItem());
  if (node != nullptr && node->document != nullptr) node->document->DrawPreview(painter, rect(), 0);
}

// ---- Frame ------------------------------------------------------------------------

CDylFrameWnd::CDylFrameWnd(QWidget* parent) : QWidget(parent), caption_(LibraryCaption()) {
  setObjectName("CompanyLibrary");
  setWindowTitle(QString::fromLocal8Bit(caption_));
  splitter_ = new LibrarySplitter(this);
  treeView_ = new CDylTreeView(this);
  previewView_ = new CDylPreviewView(this);
  splitter_->addWidget(treeView_);
  splitter_->addWidget(previewView_);
  splitter_->setMinimumTreeWidth(treeView_->formSize().width() / 2);
  // The window starts in tree-only state, matching the initial treeOnly_. The call follows both
  // addWidget calls because it needs the handle between the panes.
  splitter_->SetLocked(true);
  // A dragged column changes how narrow the window may become.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { ApplyMinimumTrackingSize(); });
  // treeView_ must be assigned by now: EnableButton and SetButtonText look up controls through it
  // and do nothing while it is null.
  tree()->Create();
  tree()->UpdatePasteCommand();
  tree()->UpdatePasteLinkCommand();
  // The Paste buttons follow what the clipboard offers.
  if (QClipboard* clipboard = QApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] {
      if (tree() == nullptr) return;
      tree()->UpdatePasteCommand();
      tree()->UpdatePasteLinkCommand();
    });
  treeView_->UpdateSelectionInfo();
  // Set last, so that resize events during construction merely record the size and
  // MinimumTrackingSize gives no limit until the panes are ready.
  created_ = true;
}

CDylFrameWnd::~CDylFrameWnd() {
  // The tree is a descendant widget and is destroyed by the QWidget base after this class's part
  // is gone, so its pointer back to the frame is cleared first.
  if (tree() != nullptr) tree()->setHost(nullptr);
}

QRect CDylFrameWnd::InitialGeometry(const LibraryPlacement& stored, QSize form, QMargins frame, int splitterWidth) {
  // A zero width or height means no usable stored placement. A form of 342 by 355, a bar of 5 and
  // margins of 8, 30, 8 and 0 then give 363 by 385 at (0, 0).
  if (stored.width != 0 && stored.height != 0) return QRect(stored.left, stored.top, stored.width, stored.height);
  return QRect(0, 0, form.width() + splitterWidth + frame.left() + frame.right(),
               form.height() + frame.top() + frame.bottom());
}

LibraryPlacement CDylFrameWnd::ReadPlacement() {
  LibraryPlacement p;
  p.left = ReadRegistryDword(kUserScope, kPlacementKey, "left", 0);
  p.top = ReadRegistryDword(kUserScope, kPlacementKey, "top", 0);
  p.width = ReadRegistryDword(kUserScope, kPlacementKey, "width", 0);
  p.height = ReadRegistryDword(kUserScope, kPlacementKey, "height", 0);
  p.minimized = ReadRegistryDword(kUserScope, kPlacementKey, "minimized", 0) != 0;
  return p;
}

void CDylFrameWnd::RestorePlacement() {
  treeView_->MeasureForm();
  splitter_->setMinimumTreeWidth(treeView_->formSize().width() / 2);
  const LibraryPlacement stored = ReadPlacement();
  minimized_ = stored.minimized;
  QWidget* outer = outerWindow();
  // The whole difference in width is held in the left margin here and split in half between left
  // and right when it is passed on.
  const QMargins margins = outer != this ? QMargins(outer->width() - width(), outer->height() - height(), 0, 0)
                                         : QMargins();
  const QRect r = InitialGeometry(stored, treeView_->formSize(),
                                  QMargins(margins.left() / 2, margins.top(), margins.left() / 2, 0), Overhead());
  // From here to the reset below, resizeEvent only records sizes; otherwise it would move the
  // controls as well and the change would count twice.
  resizing_ = true;
  outer->setGeometry(r);
  // Activating the layout gives the frame its new size at once, so that width() and height() below
  // are current.
  if (outer->layout() != nullptr) outer->layout()->activate();
  if (stored.width == 0 || stored.height == 0) {
    // The window's own frame is known only once it holds the frame: the inner
    // size is made the form's exactly.
    const QSize want(treeView_->formSize().width() + Overhead(), treeView_->formSize().height());
    // Adds what the inner frame lacks to the outer window: if 347 by 355 is wanted and it came out
    // 343 by 350, the outer window grows by 4 and 5.
    outer->resize(outer->size() + (want - size()));
    if (outer->layout() != nullptr) outer->layout()->activate();
  }
  const int treeWidth = width() - Overhead();
  splitter_->setSizes({treeWidth, 0});
  // MeasureForm left the form at formSize_, so the difference from that size is what brings the
  // form and tree to the space available.
  treeView_->ResizeControls(treeWidth - treeView_->formSize().width(), height() - treeView_->formSize().height());
  resizing_ = false;
  lastSize_ = size();
  ApplyMinimumTrackingSize();
}

int CDylFrameWnd::Overhead() const { return splitter_->handleWidth(); }

void CDylFrameWnd::setOuterWindow(QWidget* outer) {
  outer_ = outer;
  auto* child = qobject_cast<QMdiSubWindow*>(outer);
  QMenu* menu = child != nullptr ? child->systemMenu() : nullptr;
  // A plain window has no such menu; it is still recorded as the outer window, but nothing else is
  // changed.
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    const QList<QKeySequence> keys = action->shortcuts();
    // The desktop's Ctrl+W is the program's own command (the Wizards).
    if (keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)) || keys.contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
      action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  }
  menu->addSeparator();
  QAction* next = menu->addAction(QStringLiteral("Nex&t\tCtrl+F6"));
  next->setObjectName("NextWindow");
  next->setEnabled(false);
}

QSize CDylFrameWnd::MinimumTrackingSize() const {
  const int minimumTree = splitter_->minimumTreeWidth();
  const int column = splitter_->sizes().value(0);
  // The default QSize is invalid, and ApplyMinimumTrackingSize then leaves the window's present
  // minimum as it is.
  if (!created_ || column <= 0 || minimumTree <= 0) return {};
  const QWidget* outer = outerWindow();
  const int frameWidth = (outer->width() - width()) / 2;
  // With side frames of 8, a minimum tree of 171, a column of 342 and a bar of 5, this gives 16 +
  // 171 + 5 = 192 for the tree alone and 24 + 342 + 5 = 371 with the preview.
  const int wide = treeOnly_ ? 2 * frameWidth + minimumTree + Overhead() : 3 * frameWidth + column + Overhead();
  return QSize(wide, minimumTree);
}

void CDylFrameWnd::ApplyMinimumTrackingSize() {
  const QSize least = MinimumTrackingSize();
  if (least.isValid()) outerWindow()->setMinimumSize(least);
}

void CDylFrameWnd::WritePlacement() {
  QWidget* outer = outerWindow();
  // Qt keeps a normal geometry for top-level windows; for a child widget, such as an MDI child, it
  // is empty and the current geometry is used.
  const QRect r = outer->normalGeometry().isValid() ? outer->normalGeometry() : outer->geometry();
  // A minimized window's rectangle is not written, so the one stored earlier survives and only the
  // flag changes.
  if (!minimized_) {
    WriteRegistryDword(kUserScope, kPlacementKey, "left", r.left());
    WriteRegistryDword(kUserScope, kPlacementKey, "top", r.top());
    WriteRegistryDword(kUserScope, kPlacementKey, "width", r.width());
    WriteRegistryDword(kUserScope, kPlacementKey, "height", r.height());
  }
  WriteRegistryDword(kUserScope, kPlacementKey, "minimized", minimized_ ? 1 : 0);
}

void CDylFrameWnd::CollapsePreview() {
  resizing_ = true;
  treeOnly_ = true;
  splitter_->SetLocked(true);
  const int column = splitter_->sizes().value(0);
  QWidget* outer = outerWindow();
  outer->resize(outer->width() - width() + column + Overhead(), outer->height());
  splitter_->setSizes({column, 0});
  resizing_ = false;
  lastSize_ = size();
  ApplyMinimumTrackingSize();
}

void CDylFrameWnd::ExpandPreview() {
  resizing_ = true;
  treeOnly_ = false;
  splitter_->SetLocked(false);
  const int column = splitter_->sizes().value(0);
  QWidget* outer = outerWindow();
  // The window doubles in width but becomes at least as wide as it is high: 363 by 385 becomes 726
  // wide, while 150 by 400 becomes 400. The tree keeps its column and the preview takes the rest.
  outer->resize(std::max(2 * outer->width(), outer->height()), outer->height());
  splitter_->setSizes({column, std::max(0, width() - column - Overhead())});
  resizing_ = false;
  lastSize_ = size();
  ApplyMinimumTrackingSize();
  previewView_->update();
}

void CDylFrameWnd::EnableButton(int id, bool enable) {
  if (QWidget* w = treeView_ != nullptr ? treeView_->control(id) : nullptr) w->setEnabled(enable);
}

void CDylFrameWnd::SetButtonText(int id, const std::string& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(treeView_ != nullptr ? treeView_->control(id) : nullptr))
    SetWindowText(HWND(b), text);
}

void CDylFrameWnd::SelectionChanged() {
  if (treeView_ != nullptr && treeView_->tree() != nullptr) treeView_->UpdateSelectionInfo();
  if (previewView_ != nullptr) previewView_->update();
}

bool CDylFrameWnd::CloseAllLibraryDocuments() {
  // Closing() is true just for the duration of this call. The tree then ignores server-closed
  // messages and the preview stops drawing documents.
  closing_ = true;
  const bool closed = tree() == nullptr || tree()->CloseAllDocuments();
  closing_ = false;
  return closed;
}

void CDylFrameWnd::closeEvent(QCloseEvent* event) {
  // The documents are asked first, so a refusal leaves the window, its preview and the stored
  // placement untouched.
  if (!CloseAllLibraryDocuments()) {
    event->ignore();
    return;
  }
  // The stored width is the tree-only width.
  if (!treeOnly_) {
    CollapsePreview();
    // Lets the pending layout and resize events run, so that the geometry read by WritePlacement
    // is the collapsed one.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  minimized_ = outerWindow()->isMinimized();
  WritePlacement();
  event->accept();
}

void CDylFrameWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  splitter_->setGeometry(rect().adjusted(0, 0, 0, 0));
  if (!created_ || resizing_) {
    // The size is recorded even when nothing is adjusted; otherwise the next ordinary resize would
    // include this change in its difference.
    lastSize_ = size();
    return;
  }
  const int dx = width() - lastSize_.width();
  const int dy = height() - lastSize_.height();
  if (treeOnly_) {
    const int column = splitter_->sizes().value(0);
    if (column > 0) splitter_->setSizes({column + dx, 0});
    treeView_->ResizeControls(dx, dy);
  } else {
    // With the preview shown, the tree pane's controls follow the height alone; a change in width
    // is left to the splitter.
    treeView_->ResizeControls(0, dy);
  }
  lastSize_ = size();
}
