// Command 10423 on a folder: the company library window, one at a time, with its
// own menu and the empty accelerators while it is open, and the closing of its
// documents before the main window closes.

#include "shell/tests/shell_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "oledocs/library/library_frame.h"
#include "shell/command_dispatcher.h"
#include "shell/company_library_window.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"

namespace {

class CompanyLibraryWindowTest : public FolderShellFixture {
 protected:
  static std::vector<CDylFrameWnd*> Libraries(CMainFrame* frame) {
    std::vector<CDylFrameWnd*> found;
    for (QMdiSubWindow* child : frame->MdiClient()->subWindowList())
      if (auto* library = qobject_cast<CDylFrameWnd*>(child->widget())) found.push_back(library);
    return found;
  }
};

TEST_F(CompanyLibraryWindowTest, TheCommandOpensOneLibraryWithItsOwnMenu) {
  CMainFrame* frame = Start("/P:" + FolderPath("folder"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Pump();
  EXPECT_TRUE(DispatchCoreCommand(*frame, 10423, 0));
  Pump();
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
}

}  // namespace
