#pragma once
// The company library window: a frame split into the tree view (the form 469
// with the tree and its buttons) and the preview pane, its placement kept in the
// user's settings under "Company Library", and the orderly closing of the
// documents it holds open. At most one exists; while it does, the main frame
// keeps the other data windows and the icon bar disabled.

#include <QSplitter>
#include <QWidget>

#include <functional>
#include <string>

#include "oledocs/library/library_tree_ctrl.h"

class CDylFrameWnd;
class QLabel;

// The splitter: locked (no dragging) while only the tree shows; a drag that
// leaves the tree narrower than half the form snaps back.
class LibrarySplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit LibrarySplitter(QWidget* parent);
  void SetLocked(bool locked);
  bool locked() const { return locked_; }
  void setMinimumTreeWidth(int width) { minimumTree_ = width; }
  int minimumTreeWidth() const { return minimumTree_; }
  // A drag ended with column 0 at `width`: back to where it began when too narrow.
  void DragEnded(int width);
  void DragBegan() { dragStart_ = sizes().value(0); }

 private:
  bool locked_ = true;
  int minimumTree_ = 0;
  int dragStart_ = 0;
};

// The left pane: form 469 with the tree control in place of its control 1008.
class CDylTreeView : public QWidget {
  Q_OBJECT
 public:
  explicit CDylTreeView(CDylFrameWnd* frame);
  LibraryTreeCtrl* tree() const { return tree_; }
  QSize formSize() const { return formSize_; }
  QWidget* control(int id) const;
  // The form's natural size from its controls as shown.
  void MeasureForm();
  // The tree grows by (dx, dy); the controls after it move right by dx.
  void ResizeControls(int dx, int dy);
  bool UpdateSelectionInfo();
  void skipNextSize() { skipNextSize_ = true; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CDylFrameWnd* frame_;
  QWidget* form_ = nullptr;
  LibraryTreeCtrl* tree_ = nullptr;
  QSize formSize_;
  bool skipNextSize_ = false;
};

// The right pane: the selected document drawn by itself.
class CDylPreviewView : public QWidget {
  Q_OBJECT
 public:
  explicit CDylPreviewView(CDylFrameWnd* frame);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CDylFrameWnd* frame_;
};

struct LibraryPlacement {
  int left = 0, top = 0, width = 0, height = 0;
  bool minimized = false;
};

class CDylFrameWnd : public QWidget, public LibraryHost {
  Q_OBJECT
 public:
  explicit CDylFrameWnd(QWidget* parent = nullptr);
  ~CDylFrameWnd() override;

  // LibraryHost.
  std::string Caption() const override { return caption_; }
  bool Closing() const override { return closing_; }
  void CollapsePreview() override;
  void ExpandPreview() override;
  void EnableButton(int id, bool enable) override;
  void SetButtonText(int id, const std::string& text) override;
  void SelectionChanged() override;

  // Asks every open document to close: false when the user cancelled.
  bool CloseAllLibraryDocuments();
  bool treeOnly() const { return treeOnly_; }
  LibraryTreeCtrl* tree() const { return treeView_ != nullptr ? treeView_->tree() : nullptr; }
  CDylTreeView* treeView() const { return treeView_; }
  CDylPreviewView* previewView() const { return previewView_; }
  LibrarySplitter* splitter() const { return splitter_; }
  // The rectangle (in the parent) the frame opens at: the stored one, or (0, 0)
  // just large enough for the form beside the splitter's bar.
  static QRect InitialGeometry(const LibraryPlacement& stored, QSize form, QMargins frame, int splitterWidth);
  static LibraryPlacement ReadPlacement();
  // Tells the frame's outer window (the MDI child) whose geometry is stored. An
  // MDI child's own menu closes it with Ctrl+F4 and has no window to go on to:
  // the library holds the other windows disabled while it is open.
  void setOuterWindow(QWidget* outer);
  // The least size of the outer window: in tree-only state the minimum tree
  // width beside the frame, with the preview the tree's column and one frame
  // width more; as high as the minimum tree width. Empty (no limit) before the
  // panes exist, without a column or a minimum tree width.
  QSize MinimumTrackingSize() const;
  QWidget* outerWindow() const { return outer_ != nullptr ? outer_ : const_cast<CDylFrameWnd*>(this); }
  // Restores and applies the placement; called once the frame is in its window.
  void RestorePlacement();
  void WritePlacement();
  // Sets the outer window's least size to MinimumTrackingSize.
  void ApplyMinimumTrackingSize();
  // What the frame adds to the tree's width in tree-only state.
  int Overhead() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string caption_;
  LibrarySplitter* splitter_ = nullptr;
  CDylTreeView* treeView_ = nullptr;
  CDylPreviewView* previewView_ = nullptr;
  QWidget* outer_ = nullptr;
  bool treeOnly_ = true;
  bool resizing_ = false;
  bool closing_ = false;
  bool minimized_ = false;
  bool created_ = false;
  QSize lastSize_;
};

// The caption of the library: text 42075 with an installation's company name,
// else 42076.
std::string LibraryCaption();
