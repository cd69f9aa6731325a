// The frame's menus: built from the resource module, switched item by item in
// both Window menus, and grayed where nothing handles a command yet.

#include "shell/frame_menu.h"

#include "data/user_file_record.h"
#include "platform/ui/menus.h"
#include "shell/tests/shell_fixture.h"

#include <QAction>
#include <QMenuBar>

namespace {

// Builds menus from a small in-memory template or takes them from the started program, then reads
// their items back by command number. The template tests need no frame. Those on ShellFixture call
// Start() first and replace functions in Seams(), to decide which commands count as handled or to
// catch what is dispatched. The two Window menus are reached through the globals WindowMenuHandle
// and SecondWindowMenu, so the test that sets them clears both at its end and no later test finds
// them set.
MenuTemplate TwoPopups() {
  using K = MenuItem::Kind;
  MenuTemplate menu;
  menu.items = {
      {K::kPopup, 0, 0, 0, "&File", {{K::kItem, 10022, 0, 0, "&Open", {}}, {K::kSeparator, 0, MF_SEPARATOR, 0, "", {}},
                                      {K::kItem, 10016, MF_GRAYED, 0, "E&xit", {}}}},
      {K::kPopup, 0, 0, 0, "&Window", {{K::kItem, 10238, 0, 0, "&Address Book\tCtrl+1", {}},
                                        {K::kPopup, 0, 0, 0, "&More", {{K::kItem, 10420, MF_CHECKED, 0, "&Related", {}}}}}},
  };
  return menu;
}

TEST(FrameMenu, KeepsTheTemplatesItemsAndCommands) {
  const auto menu = FrameMenu::FromTemplate(TwoPopups());
  ASSERT_EQ(menu->bar()->actions().size(), 2);
  ASSERT_NE(menu->Submenu(1), nullptr);
  EXPECT_EQ(menu->Submenu(1)->title(), "&Window");
  // Two pop-ups sit at positions 0 and 1, so 2 is the first index past the end; an index outside
  // the range gives null.
  EXPECT_EQ(menu->Submenu(2), nullptr);
  EXPECT_EQ(menu->Submenu(-1), nullptr);
  const QList<QAction*> file = menu->Submenu(0)->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(CommandOfAction(file[0]), 10022u);
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_EQ(CommandOfAction(file[1]), 0u);
  EXPECT_FALSE(file[2]->isEnabled()) << "grayed in the template";
  EXPECT_EQ(menu->Submenu(1)->actions()[0]->text(), "&Address Book\tCtrl+1");
  // 10420 sits in "&More" inside "&Window", so the search from the bar has to go down two levels.
  QAction* related = FindMenuCommand(menu->bar(), 10420);
  ASSERT_NE(related, nullptr);
  EXPECT_TRUE(related->isChecked());
}

TEST(FrameMenu, EnableWindowMenuItemSwitchesBothWindowMenus) {
  const auto start = FrameMenu::FromTemplate(TwoPopups());
  const auto data = FrameMenu::FromTemplate(TwoPopups());
  WindowMenuHandle = start->Submenu(1);
  SecondWindowMenu = nullptr;
  EnableWindowMenuItem(10238, MF_GRAYED);
  EXPECT_FALSE(FindMenuCommand(start->bar(), 10238)->isEnabled());
  EXPECT_TRUE(FindMenuCommand(data->bar(), 10238)->isEnabled()) << "no second menu set yet";
  SecondWindowMenu = data->Submenu(1);
  // 0x10000 + 10420 is 75956; its low 16 bits are 10420 again, the item in the nested pop-up.
  EnableWindowMenuItem(0x10000 + 10420, MF_GRAYED);  // taken as 16 bits
  EXPECT_FALSE(FindMenuCommand(start->bar(), 10420)->isEnabled());
  EXPECT_FALSE(FindMenuCommand(data->bar(), 10420)->isEnabled());
  EnableWindowMenuItem(10238, 0);
  EXPECT_TRUE(FindMenuCommand(start->bar(), 10238)->isEnabled());
  EXPECT_TRUE(FindMenuCommand(data->bar(), 10238)->isEnabled());
  WindowMenuHandle = nullptr;
  SecondWindowMenu = nullptr;
}

class FrameMenuTest : public ShellFixture {};

TEST_F(FrameMenuTest, TheProgramsMenusLoadAndOfferOnlyWhatIsHandled) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  for (QMenu* menu : {app_->InitMenu(), app_->ClientListMenu(), app_->LibraryMenu()}) ASSERT_NE(menu, nullptr);
  EXPECT_GE(app_->ClientListMenu()->actions().size(), 7) << "user entries go to the seventh pop-up";
  for (int which = 0; which < 3; ++which) EXPECT_NE(app_->Accelerators(which), nullptr) << which;

  // With a handler for 10238 alone, Exit must come out enabled without one, and 10238 must stay
  // grayed despite having one.
  Seams().hasCommandHandler = [](UINT command) { return command == 10238; };
  QMenu* file = app_->InitMenu()->actions()[0]->menu();
  QMenu* window = WindowMenuHandle;
  Seams().updateMenu(file);
  Seams().updateMenu(window);
  EXPECT_TRUE(FindMenuCommand(file, 10016)->isEnabled()) << "Exit is the frame's own";
  EXPECT_FALSE(FindMenuCommand(file, 10022)->isEnabled()) << "opening a folder comes later";
  EXPECT_FALSE(FindMenuCommand(window, 10238)->isEnabled()) << "no folder is open";
  EXPECT_FALSE(FindMenuCommand(window, 10239)->isEnabled()) << "no folder is open";
  EXPECT_FALSE(FindMenuCommand(window, 10018)->isEnabled()) << "arranging the windows comes later";

  // The state is worked out when updateMenu runs, so folder, login and right are all set before
  // the second call.
  FolderIsOpen = 1;
  frame->SetUserLoggedIn(true);
  const int16_t rights = UserRecordBuffer.user.rights[0];
  UserRecordBuffer.user.rights[0] = 0x1;
  Seams().updateMenu(window);
  EXPECT_TRUE(FindMenuCommand(window, 10238)->isEnabled()) << "the frame's openers take the window commands";
  UserRecordBuffer.user.rights[0] = rights;
}

TEST_F(FrameMenuTest, AMenuItemReachesTheFrameAsItsCommand) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  std::vector<UINT> commands;
  // push_back returns nothing; the comma makes the lambda return true, which reports the command
  // as handled.
  Seams().dispatchCommand = [&](CMainFrame&, UINT command, LPARAM) { return commands.push_back(command), true; };
  QAction* open = FindMenuCommand(frame->menuBar(), 10022);
  ASSERT_NE(open, nullptr);
  // Emitting the bar's own signal takes the path of a chosen item without opening a menu.
  emit frame->menuBar()->triggered(open);
  EXPECT_EQ(commands, std::vector<UINT>{10022});
}

}  // namespace
