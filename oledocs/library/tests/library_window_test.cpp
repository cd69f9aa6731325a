// The library window and its dialogs: the first placement, the tree-only width
// kept when the window closes with the preview shown, the buttons beside the
// tree, and the search, properties and insert dialogs of the program's module.

#include "oledocs/library/library_frame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <fstream>
#include <functional>
#include <map>

#include "core/registry_access.h"
#include "oledocs/library/tests/library_fixture.h"
#include "platform/desktop/tests/recording_handler.h"
#include "platform/ui/keyed_picture.h"
#include "platform/ui/window_messages.h"
#include "tasks/tests/task_fixture.h"

namespace {

using library_test::LibraryTest;
using tasks_test::ScreenDriver;

// Holds a plain host widget and the library frame inside it. A test that wants this pair calls
// OpenWindow itself, so one that builds another host, such as an MDI area, starts with both
// pointers empty.
class LibraryWindowTest : public LibraryTest {
 protected:
  void TearDown() override {
    // The frame has to go before its host: Qt deletes a parent's children with it, so resetting
    // area_ first would leave frame_ pointing at a widget already deleted, to be deleted a second
    // time.
    frame_.reset();
    area_.reset();
    LibraryTest::TearDown();
  }
  // The window as the main frame's client holds it.
  void OpenWindow() {
    area_ = std::make_unique<QWidget>();
    area_->resize(1200, 900);
    frame_ = std::make_unique<CDylFrameWnd>(area_.get());
    // A Qt child is visible only while its ancestors are, so the host is shown along with the
    // frame; otherwise the visibility and size checks would look at a window not yet laid out.
    area_->show();
    frame_->show();
  }
  std::unique_ptr<QWidget> area_;
  std::unique_ptr<CDylFrameWnd> frame_;
  RecordingHandler desktop_;
};

// Follows one window from its first placement to the values stored on closing. The width noted in
// tree-only state is the reference for the end, so the steps between must leave that width as they
// found it.
TEST_F(LibraryWindowTest, TheFirstOpenFitsTheFormAndClosingKeepsTheTreeOnlyWidth) {
  // With no stored placement the size comes from the form: 300 wide plus 4 plus the side margins 3
  // + 3 gives 310, and 400 high plus the margins 20 + 3 gives 423, at the origin.
  const QRect first = CDylFrameWnd::InitialGeometry({}, QSize(300, 400), QMargins(3, 20, 3, 3), 4);
  EXPECT_EQ(first, QRect(0, 0, 300 + 4 + 6, 400 + 23));
  // A stored placement comes back as it is, even at 70 by 80, which is smaller than the 300 by 400
  // form.
  EXPECT_EQ(CDylFrameWnd::InitialGeometry({5, 6, 70, 80, false}, QSize(300, 400), {}, 4), QRect(5, 6, 70, 80));

  OpenWindow();
  EXPECT_EQ(frame_->Caption(), "My Library");
  frame_->RestorePlacement();
  EXPECT_EQ(frame_->pos(), QPoint(0, 0));
  const QSize form = frame_->treeView()->formSize();
  EXPECT_EQ(frame_->width(), form.width() + frame_->Overhead());
  EXPECT_EQ(frame_->treeView()->width(), form.width());
  EXPECT_TRUE(frame_->treeOnly());
  EXPECT_TRUE(frame_->splitter()->locked());
  const int treeOnlyWidth = frame_->width();

  // Widening in tree-only state moves the buttons with the tree's right edge.
  QWidget* close = frame_->treeView()->control(kCloseButton);
  ASSERT_NE(close, nullptr);
  const int closeX = close->x();
  frame_->resize(frame_->width() + 40, frame_->height());
  EXPECT_EQ(close->x(), closeX + 40);
  // Undoes the 40 pixels, so that the tree-only width in force when the preview opens is again the
  // one noted in treeOnlyWidth.
  frame_->resize(frame_->width() - 40, frame_->height());

  frame_->ExpandPreview();
  EXPECT_FALSE(frame_->treeOnly());
  EXPECT_GT(frame_->width(), treeOnlyWidth);
  EXPECT_TRUE(frame_->close());
  // The preview has made the window wider by now, yet the narrower width must be stored. The
  // default of 0 cannot pass for a width, and the default of 1 below shows that "minimized" was
  // really written as 0.
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Company Library", "width", 0), treeOnlyWidth);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Company Library", "minimized", 1), 0);
}

// As the main frame's MDI child: its own menu closes it with Ctrl+F4 (Ctrl+W is
// the program's Wizards) and offers no next window, neither maximises nor
// minimises it, and the window cannot be made too narrow or low for its tree.
TEST_F(LibraryWindowTest, TheChildsMenuAndLeastSizeFollowTheTree) {
  QMdiArea area;
  area.resize(1200, 900);
  // Created without a parent: addSubWindow puts it inside the subwindow, which belongs to the
  // area, so the area on the stack deletes both and the test must not.
  auto* library = new CDylFrameWnd;
  QMdiSubWindow* child = area.addSubWindow(library, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The frame sits inside the subwindow here, so it is told which outer window carries its menu
  // and its least size.
  library->setOuterWindow(child);
  area.show();
  child->show();
  library->RestorePlacement();

  QMenu* menu = child->systemMenu();
  ASSERT_NE(menu, nullptr);
  std::map<QString, QAction*> actions;
  // Keys the actions by bare caption: the mnemonic mark and whatever follows a tab are cut, so
  // "&Close\tCtrl+W" is found as "Close". Separators share the empty key, which no check looks up.
  for (QAction* action : menu->actions()) actions[action->text().remove('&').section('\t', 0, 0)] = action;
  ASSERT_TRUE(actions.count("Close"));
  // Compares the whole list, so a second shortcut left beside Ctrl+F4 fails as well.
  EXPECT_EQ(actions["Close"]->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4)});
  ASSERT_TRUE(actions.count("Next"));
  EXPECT_FALSE(actions["Next"]->isEnabled());
  // Each of the two may be absent, hidden or disabled; only an action that is both visible and
  // enabled fails.
  for (const char* size : {"Minimize", "Maximize"})
    if (actions.count(size)) EXPECT_FALSE(actions[size]->isVisible() && actions[size]->isEnabled()) << size;

  const int minimumTree = library->treeView()->formSize().width() / 2;
  ASSERT_GT(minimumTree, 0);
  // Asks for far less than the minimum, so the size that results is the limit itself. With a form
  // 300 wide, the tree would keep at least 150 plus the overhead.
  child->resize(10, 10);
  EXPECT_GE(library->width(), minimumTree + library->Overhead()) << "tree only: room for half the form";
  EXPECT_GE(child->height(), minimumTree);

  library->ExpandPreview();
  // Read before shrinking, because the check needs the column's width as the preview left it.
  const int column = library->splitter()->sizes().value(0);
  child->resize(10, 10);
  EXPECT_GE(library->width(), column + library->Overhead()) << "with the preview the whole tree column stays";
  answers_ = {IDYES};
  EXPECT_TRUE(child->close());
}

// Needs a document that is open and changed on disk. The same change is met by two closes: the
// first is cancelled and must leave the window standing, the second is answered yes and must go
// through.
TEST_F(LibraryWindowTest, ACancelledSaveKeepsTheWindowOpen) {
  OpenWindow();
  LibraryTreeCtrl* tree = frame_->tree();
  tree->setCurrentItem(tree->rootItem());
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(QString::fromStdString(desktop_.MakeFile("draft.crvsample").string()))});
  ASSERT_EQ(tree->PasteData(&file, false), 1);
  tree->CancelLabelEdit();
  LibraryTreeNode* node = tree->NodeOf(tree->currentItem());
  ASSERT_EQ(node->document->Open(), 0);
  // Changes the opened file behind the library's back. The stream is a temporary, so it is flushed
  // and closed at the end of this statement, before the frame looks for changes.
  std::ofstream(node->document->OpenedPath(), std::ios::binary | std::ios::trunc) << "changed";
  answers_ = {IDCANCEL};
  EXPECT_FALSE(frame_->close());
  // Checked as fatal because the next line indexes the list, which would be out of bounds if no
  // question had been asked.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "save changes in " + node->name() + "?");
  answers_ = {IDYES};
  EXPECT_TRUE(frame_->close());
}

TEST_F(LibraryWindowTest, TheSearchDialogOffersTheLastPatternAndStartsWithTheWholeLibrary) {
  OpenWindow();
  // Seeds the remembered pattern through the returned reference; the dialog must offer it on
  // opening and replace it once a new pattern is accepted.
  LastLibrarySearch() = "Off*";
  std::string shown;
  bool entire = false;
  {
    // The dialog call below does not return until the dialog ends, so the driver is set up first
    // and runs this function while it is open. The inner scope ends the driver with the dialog.
    ScreenDriver driver({[&](HWND dialog) {
      shown = GetDlgItemText(dialog, 1304);
      entire = IsDlgButtonChecked(dialog, 1305) == BST_CHECKED;
      // The empty pattern is refused with one message, which uses up the single queued IDOK. The
      // dialog stays open, so the second click can accept "?ew*".
      SetDlgItemText(dialog, 1304, "");
      ScreenDriver::Click(dialog, IDOK);
      SetDlgItemText(dialog, 1304, "?ew*");
      ScreenDriver::Click(dialog, IDOK);
    }});
    std::string pattern;
    // Starts as the opposite of the expected result, so the false afterwards can only have been
    // written by the dialog.
    bool current = true;
    answers_ = {IDOK};
    EXPECT_TRUE(RunLibrarySearchDialog(HWND(frame_.get()), &pattern, &current));
    EXPECT_EQ(pattern, "?ew*");
    EXPECT_FALSE(current);
  }
  EXPECT_EQ(shown, "Off*");
  EXPECT_TRUE(entire);
  EXPECT_EQ(LastLibrarySearch(), "?ew*");
}

TEST_F(LibraryWindowTest, TheInsertDialogsResultPictureFollowsItsChoice) {
  OpenWindow();
  struct Shown {
    QImage picture;
    QPoint at;
    bool visible = false;
  };
  std::vector<Shown> shown;
  QPoint marked;
  // Records picture, position and visibility of the label at one moment. A failed ASSERT leaves
  // only this lambda, adding no entry, so the count is checked before the entries are compared.
  auto look = [&](HWND dialog) {
    auto* place = qobject_cast<QLabel*>(GetDlgItem(dialog, 1021).widget());
    ASSERT_NE(place, nullptr);
    shown.push_back({place->pixmap().toImage(), place->pos(), place->isVisible()});
  };
  {
    ScreenDriver driver({[&](HWND dialog) {
      // Taken before any click, as the position that each later picture has to keep.
      marked = GetDlgItem(dialog, 1021).widget()->pos();
      look(dialog);  // from a file, as it opens
      // The test's desktop has no templates, which leaves a new document unoffered.
      EnableWindow(GetDlgItem(dialog, 2100), true);
      ScreenDriver::Click(dialog, 2100);
      look(dialog);
      ScreenDriver::Click(dialog, 2101);
      ScreenDriver::Click(dialog, 2102);
      look(dialog);
      ScreenDriver::Click(dialog, 2102);
      look(dialog);
      ScreenDriver::Click(dialog, IDCANCEL);
    }});
    LibraryInsertChoice choice;
    EXPECT_FALSE(RunLibraryInsertDialog(HWND(frame_.get()), &choice, false));
  }
  // In the order of the looks: 140 for a file as the dialog opens, 138 for a new document, 141 for
  // a file with the link box ticked, and 140 again once it is unticked.
  const int expected[] = {140, 138, 141, 140};
  ASSERT_EQ(shown.size(), std::size(expected));
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const QImage picture = LoadKeyedPicture(LibraryModule(), ResourceId(static_cast<uint32_t>(expected[i]))).toImage();
    EXPECT_EQ(picture.size(), QSize(45, 55));
    EXPECT_EQ(shown[i].picture, picture);
    EXPECT_TRUE(shown[i].visible);
    EXPECT_EQ(shown[i].at, marked) << "drawn where the hidden field marks";
  }
  // Guards the comparison above, which would also hold if the different ids all loaded the same
  // picture.
  EXPECT_NE(shown[0].picture, shown[1].picture);
  EXPECT_NE(shown[1].picture, shown[2].picture);
}

TEST_F(LibraryWindowTest, InsertingAFileWithoutAProgramIsRefused) {
  OpenWindow();
  const std::string none = desktop_.MakeFile("plan.unknownkind").string();
  const std::string sample = desktop_.MakeFile("plan.crvsample").string();
  LibraryInsertChoice choice;
  {
    // Three attempts in one dialog: a name of blanks, then a good name with a file of unknown
    // kind, then a file that has a program. The first two each bring a message and leave the
    // dialog open, hence two queued answers.
    ScreenDriver driver({[&](HWND dialog) {
      SetDlgItemText(dialog, 103, "   ");
      ScreenDriver::Click(dialog, IDOK);
      SetDlgItemText(dialog, 103, "Plan");
      SetDlgItemText(dialog, 2107, none);
      ScreenDriver::Click(dialog, IDOK);
      SetDlgItemText(dialog, 2107, sample);
      // Sets the tick without a click; choice.link below shows that the box's state still reaches
      // the result.
      CheckDlgButton(dialog, 2102, BST_CHECKED);
      ScreenDriver::Click(dialog, IDOK);
    }});
    answers_ = {IDOK, IDOK};
    EXPECT_TRUE(RunLibraryInsertDialog(HWND(frame_.get()), &choice, false));
  }
  ASSERT_EQ(asked_.size(), 2u) << testing::PrintToString(asked_);
  EXPECT_EQ(asked_[0], "name required");
  EXPECT_EQ(asked_[1], "no program for plan.unknownkind");
  EXPECT_EQ(choice.name, "Plan");
  EXPECT_TRUE(choice.fromFile);
  EXPECT_TRUE(choice.link);
  EXPECT_EQ(choice.owner, "Public");

  frame_->tree()->setCurrentItem(frame_->tree()->rootItem());
  // Carries the dialog's choice into the tree, which makes the new document current, so
  // currentItem below is the inserted one.
  ASSERT_NE(frame_->tree()->CreateDocument(choice), 0);
  LibraryTreeNode* node = frame_->tree()->NodeOf(frame_->tree()->currentItem());
  EXPECT_EQ(node->name(), "Plan");
  EXPECT_TRUE(node->document->linkFlag());
  // Equal cache keys mean that the item uses the tree's own image 4, not merely a picture that
  // looks like it.
  EXPECT_EQ(frame_->tree()->currentItem()->icon(0).cacheKey(), frame_->tree()->Image(4).cacheKey());
}

}  // namespace

namespace {

TEST_F(LibraryWindowTest, PropertiesWithoutGroupModeNeverChangeTheOwner) {
  OpenWindow();
  LibraryTreeCtrl* tree = frame_->tree();
  tree->setCurrentItem(tree->rootItem());
  QMimeData text;
  text.setText("minutes");
  ASSERT_EQ(tree->PasteData(&text, false), 1);
  tree->CancelLabelEdit();
  QMimeData other;
  other.setText("agenda");
  // The paste made the new document current; going back to the root makes the second one its
  // sibling, which the check for a taken name needs.
  tree->setCurrentItem(tree->rootItem());
  ASSERT_EQ(tree->PasteData(&other, false), 1);
  tree->CancelLabelEdit();
  QTreeWidgetItem* item = tree->currentItem();
  // The order of the two children is not assumed: whichever is not the current item lends its
  // name.
  const std::string sibling = tree->rootItem()->child(0) == item ? tree->rootItem()->child(1)->text(0).toStdString()
                                                                 : tree->rootItem()->child(0)->text(0).toStdString();
  // Both start with values the checks reject, so a callback that never ran cannot pass for an
  // empty date and a disabled owner field.
  std::string accessed = "x";
  bool ownerEnabled = true;
  LibraryPropertiesResult result;
  {
    // Blanks are refused first, then the sibling's name, and each refusal takes one of the two
    // queued answers. The third name is accepted and ends the dialog.
    ScreenDriver driver({[&](HWND dialog) {
      accessed = GetDlgItemText(dialog, 1025);
      ownerEnabled = GetDlgItem(dialog, 1027).widget()->isEnabled();
      SetDlgItemText(dialog, 1026, "  ");
      ScreenDriver::Click(dialog, IDOK);
      SetDlgItemText(dialog, 1026, sibling);
      ScreenDriver::Click(dialog, IDOK);
      SetDlgItemText(dialog, 1026, "Agenda 2027");
      ScreenDriver::Click(dialog, IDOK);
    }});
    answers_ = {IDOK, IDOK};
    EXPECT_TRUE(RunLibraryPropertiesDialog(HWND(frame_.get()), *tree, item, &result));
  }
  EXPECT_EQ(accessed, "") << "never opened";
  EXPECT_FALSE(ownerEnabled);
  ASSERT_EQ(asked_.size(), 2u) << testing::PrintToString(asked_);
  EXPECT_EQ(asked_[0], "name required");
  EXPECT_EQ(asked_[1], "document name taken");
  EXPECT_TRUE(result.nameChanged);
  EXPECT_EQ(result.name, "Agenda 2027");
  EXPECT_FALSE(result.ownerChanged);
}

// The pixels of a pane of 300 by 200 the current document's preview was drawn
// into, over a blue ground.
QImage PreviewOfCurrent(LibraryTreeCtrl* tree) {
  QImage pane(300, 200, QImage::Format_RGB32);
  pane.fill(Qt::blue);
  LibraryTreeNode* node = tree->NodeOf(tree->currentItem());
  // Without a document the pane stays plain blue, so the caller's pixel checks fail instead of the
  // test crashing.
  if (node == nullptr || node->document == nullptr) return pane;
  QPainter painter(&pane);
  EXPECT_EQ(node->document->DrawPreview(painter, pane.rect(), 0), 1);
  return pane;
}

// Counts the pixels of the area for which the predicate holds. The area must lie inside the image,
// as pixel() has no valid answer beyond it.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& which) {
  int count = 0;
  // QRect's bottom() and right() are the last row and column inside, hence <=. QRect(10, 10, 280,
  // 40) covers x 10 to 289 and y 10 to 49.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += which(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// A text document previews as its first lines on a white page, and its type's
// icon shows beside the tree; a PDF as its first page where poppler's pdftoppm
// draws it, else as its type's icon.
TEST_F(LibraryWindowTest, TextAndPdfDocumentsArePreviewedAndShowTheirIcon) {
  OpenWindow();
  LibraryTreeCtrl* tree = frame_->tree();
  tree->setCurrentItem(tree->rootItem());
  QMimeData text;
  text.setText("Minutes of the meeting\nAgenda for 2027\n");
  ASSERT_EQ(tree->PasteData(&text, false), 1);
  tree->CancelLabelEdit();
  frame_->SelectionChanged();
  auto* icon = qobject_cast<QLabel*>(frame_->treeView()->control(kIconField));
  ASSERT_NE(icon, nullptr);
  const QImage shownIcon = icon->pixmap().toImage();
  // The corner pixel is taken as background, so the check does not depend on the theme's colour.
  const QRgb ground = shownIcon.pixel(0, 0);
  EXPECT_GT(CountPixels(shownIcon, shownIcon.rect(), [ground](QRgb p) { return p != ground; }), 20)
      << "no icon beside the tree";
  const QImage textPane = PreviewOfCurrent(tree);
  // Near the lower right corner, beyond the reach of two short lines: white there means the page
  // fills the pane, where blue would mean nothing was drawn.
  EXPECT_EQ(textPane.pixel(280, 180), qRgb(255, 255, 255)) << "no page";
  EXPECT_GT(CountPixels(textPane, QRect(10, 10, 280, 40), [](QRgb p) { return qGray(p) < 128; }), 30)
      << "no lines of text on the page";

  const std::string path = (desktop_.folder() / "offer.pdf").string();
  {
    // The painter and then the writer end with this scope, which completes the PDF on disk before
    // it is pasted.
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter page(&writer);
    page.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
  }
  tree->setCurrentItem(tree->rootItem());
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  ASSERT_EQ(tree->PasteData(&file, false), 1);
  tree->CancelLabelEdit();
  const QImage pdfPane = PreviewOfCurrent(tree);
  // Accepts near-red too, since rendering and scaling may shift the colour slightly.
  const int red = CountPixels(pdfPane, pdfPane.rect(), [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; });
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
    EXPECT_EQ(red, 0);
    EXPECT_GT(CountPixels(pdfPane, pdfPane.rect(), [](QRgb p) { return p != qRgb(0, 0, 255); }), 100)
        << "neither the page nor the type's icon";
  } else {
    // A5 upright in a pane of 300 by 200: the page's height is the pane's.
    EXPECT_GT(red, 130 * 190) << "the first page is not drawn";
  }
}

TEST_F(LibraryWindowTest, APictureIsPreviewedCentredAtItsSize) {
  OpenWindow();
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  const std::string path = (desktop_.folder() / "dot.png").string();
  ASSERT_TRUE(red.save(QString::fromStdString(path)));
  LibraryTreeCtrl* tree = frame_->tree();
  tree->setCurrentItem(tree->rootItem());
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  ASSERT_EQ(tree->PasteData(&file, false), 1);
  tree->CancelLabelEdit();
  LibraryTreeNode* node = tree->NodeOf(tree->currentItem());
  QImage pane(100, 50, QImage::Format_RGB32);
  pane.fill(Qt::blue);
  {
    // The painter ends with this scope, before the pixels are read.
    QPainter painter(&pane);
    EXPECT_EQ(node->document->DrawPreview(painter, pane.rect(), 0), 1);
  }
  // Centred, the 20 by 10 picture starts at (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20 and covers
  // x 40 to 59. So its corner at (40, 20) is red, while columns 39 and 60 are not, which also
  // rules out scaling.
  EXPECT_EQ(pane.pixel(50, 25), qRgb(255, 0, 0));
  EXPECT_EQ(pane.pixel(40, 20), qRgb(255, 0, 0));
  EXPECT_NE(pane.pixel(39, 25), qRgb(255, 0, 0));
  EXPECT_NE(pane.pixel(60, 25), qRgb(255, 0, 0));
}

}  // namespace
