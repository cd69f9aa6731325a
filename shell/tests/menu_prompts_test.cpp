// Menu prompts: this program's own strings first, the user entries' own help, the
// prompt table's first pair, the default text, and the submenus by position.

#include "shell/menu_prompts.h"

#include "core/text_store.h"
#include "platform/ui/menus.h"
#include "shell/menu_model.h"
#include "shell/program_state.h"
#include "shell/tests/shell_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <map>

namespace {

// Texts are named by their numbers, so a lookup shows which text it took.
MenuPromptSources FakeSources() {
  static const std::map<uint32_t, std::string> own = {
      {10063, "Searches by last name"},
      {33202, "Defines which fields you would like to view in each column\nColumn Setup"},
      {33361, "Updates the current list of Opportunities\nUpdate Opportunities"},
      {61536, "Closes the window\nClose"},
      {10099, "Ends with a line feed\n"},
  };
  MenuPromptSources s;
  s.ownString = [](uint32_t n) {
    const auto it = own.find(n);
    return it == own.end() ? std::string() : it->second;
  };
  s.moduleText = [](int n) { return "text " + std::to_string(n); };
  s.userEntryHelp = [](uint32_t command) { return command == 10187 ? std::string(300, 'h') : std::string(); };
  return s;
}

TEST(MenuPrompts, CommandPromptsComeFromTheFirstSourceThatHasOne) {
  const MenuPromptTable table;
  const struct {
    uint32_t command;
    std::string prompt;
  } cases[] = {
      {10024, "text 754"},  // named twice; the first pair wins over 782
      {10025, "text 755"},
      {10238, "text 742"},
      {10244, "text 744"},
      {10063, "Searches by last name"},  // own string, the table's pair unused
      {33202, "Defines which fields you would like to view in each column"},
      {33361, "Updates the current list of Opportunities"},  // never 3240 or 6082
      {10099, "Ends with a line feed\n"},  // nothing after the line feed: the whole string
      {61536, "text 867"},                 // a window system command never takes its own string
      {61744, "text 869"},
      {10188, ""},  // a user entry without "@HELP" never uses the table
      {10187, std::string(255, 'h')},
      {10001, "text 870"},  // named by no pair
      {0x10000 + 10024, "text 754"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandPrompt(table, c.command, FakeSources()), c.prompt) << c.command;
  EXPECT_EQ(table.pairs().front().command, 65535);
  EXPECT_EQ(table.pairs().front().text, MenuPromptTable::kDefaultText);
}

TEST(MenuPrompts, SubmenusArePromptedByTheirPositionInTheBar) {
  const struct {
    bool data;
    int position, items, text;
  } cases[] = {
      {true, 2, 10, 874}, {true, 0, 11, 871}, {true, 2, 11, 873}, {true, 0, 9, 872},
      {false, 0, 5, 892}, {false, 4, 5, 896}, {true, -1, 9, 0},   {false, -1, 5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SubmenuPromptText(c.data, c.position, c.items), c.text) << c.data << " " << c.position << " " << c.items;
}

class MenuPromptTexts : public ShellFixture {};

TEST_F(MenuPromptTexts, TheProgramsModulesHoldThePromptsOfItsMenus) {
  ASSERT_NE(Start(), nullptr);
  const MenuPromptTable table;
  const MenuPromptSources sources = DefaultMenuPromptSources();
  EXPECT_EQ(CommandPrompt(table, 10024, sources), GetText(754));
  EXPECT_EQ(CommandPrompt(table, 61536, sources), GetText(867));
  EXPECT_EQ(CommandPrompt(table, 57634, sources), "Copies the selection to the Clipboard");
  for (const int text : {870, 871, 872, 892}) EXPECT_STRNE(GetText(text), "") << text;
}

TEST_F(MenuPromptTexts, TheStatusLineShowsThePromptAndWhyAnItemIsGrayed) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QMenu* window = WindowMenuHandle;
  ASSERT_NE(window, nullptr);
  Seams().updateMenu(window);  // as the pop-up drops down
  EXPECT_EQ(frame->StatusPaneText(0), GetText(895)) << "the start menu's fourth pop-up";

  QAction* addressBook = FindMenuCommand(window, 10238);
  ASSERT_NE(addressBook, nullptr);
  ASSERT_FALSE(addressBook->isEnabled()) << "no folder";
  emit window->hovered(addressBook);
  EXPECT_EQ(frame->StatusPaneText(0), std::string(GetText(742)) + "  " + RefusalText(RefusalReason::kNoFolder));

  QAction* exit = FindMenuCommand(app_->InitMenu(), 10016);
  ASSERT_NE(exit, nullptr);
  Seams().updateMenu(app_->InitMenu()->actions()[0]->menu());
  emit app_->InitMenu()->actions()[0]->menu()->hovered(exit);
  EXPECT_EQ(frame->StatusPaneText(0), GetText(747));

  emit window->aboutToHide();
  EXPECT_EQ(frame->StatusPaneText(0), GetText(ReadyTextNumber)) << "the menu closed";
}

}  // namespace
