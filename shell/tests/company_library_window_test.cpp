// Command 10423 on a folder: the company library window, one at a time, with its
// own menu and the empty accelerators while it is open, and the closing of its
// documents before the main window closes.

#include "shell/tests/shell_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "oledocs/library/library_frame.h"
#include "shell/command_dispatcher.h"
#include "shell/command_permission.h"
#include "shell/company_library_window.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"

namespace {

class CompanyLibraryWindowTest : public FolderShellFixture {
 protected:
  // The program on a folder with the library opened by its command.
  CMainFrame* StartWithLibrary() {
    CMainFrame* frame = Start("/P:" + FolderPath("folder"));
    EXPECT_NE(frame, nullptr) << BoxTexts();
    if (frame == nullptr) return nullptr;
    Pump();
    EXPECT_TRUE(DispatchCoreCommand(*frame, 10423, 0));
    Pump();
    return frame;
  }
  static std::vector<CDylFrameWnd*> Libraries(CMainFrame* frame) {
    std::vector<CDylFrameWnd*> found;
    for (QMdiSubWindow* child : frame->MdiClient()->subWindowList())
      if (auto* library = qobject_cast<CDylFrameWnd*>(child->widget())) found.push_back(library);
    return found;
  }
};

TEST_F(CompanyLibraryWindowTest, TheCommandOpensOneLibraryWithItsOwnMenu) {
  CMainFrame* frame = StartWithLibrary();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(Libraries(frame).size(), 1u);
  EXPECT_TRUE(frame->IsLibraryOpen());
  EXPECT_EQ(frame->ChooseAcceleratorTable(), AcceleratorChoice::kEmptyAccTable);
  EXPECT_EQ(frame->frameMenu(), app_->LibraryMenu());
  CDylFrameWnd* library = Libraries(frame).front();
  ASSERT_NE(library->tree(), nullptr);
  EXPECT_NE(library->tree()->rootItem(), nullptr) << "the library's root is made on first use";

  // Once more: the open one comes forward, no second one opens.
  EXPECT_TRUE(DispatchCoreCommand(*frame, 10423, 0));
  Pump();
  EXPECT_EQ(Libraries(frame).size(), 1u);
  EXPECT_TRUE(CloseCompanyLibraryDocuments());

  library->parentWidget()->close();
  Pump();
  EXPECT_TRUE(Libraries(frame).empty());
  EXPECT_FALSE(frame->IsLibraryOpen());
  EXPECT_NE(frame->ChooseAcceleratorTable(), AcceleratorChoice::kEmptyAccTable);
  // The frame's own menu comes back, the one for the windows still open.
  EXPECT_NE(frame->frameMenu(), app_->LibraryMenu());
  ASSERT_FALSE(frame->MdiClient()->subWindowList().isEmpty()) << "the folder's windows are gone";
  EXPECT_EQ(frame->frameMenu(),
            frame->MdiClient()->subWindowList().isEmpty() ? app_->InitMenu() : app_->ClientListMenu());
}

// Edit > Paste of the library's menu is offered exactly when its Paste button
// is, and pastes into the tree as the button does.
TEST_F(CompanyLibraryWindowTest, EditPasteFollowsThePasteButton) {
  CMainFrame* frame = StartWithLibrary();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(Libraries(frame).size(), 1u);
  CDylFrameWnd* library = Libraries(frame).front();
  LibraryTreeCtrl* tree = library->tree();
  QWidget* button = library->treeView()->control(kPasteButton);
  ASSERT_NE(button, nullptr);
  QApplication::clipboard()->clear();
  Pump();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(CommandPermission(57637, CurrentCommandState()).allowed);

  QApplication::clipboard()->setText("Minutes of the meeting");
  Pump();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(CommandPermission(57637, CurrentCommandState()).allowed);
  tree->setCurrentItem(tree->rootItem());
  const int before = tree->rootItem()->childCount();
  SendMessage(HWND(frame), WM_COMMAND, 57637, 0);
  Pump();
  EXPECT_EQ(tree->rootItem()->childCount(), before + 1);
  tree->CancelLabelEdit();
  EXPECT_TRUE(CloseCompanyLibraryDocuments());
  library->parentWidget()->close();
  Pump();
}

}  // namespace
